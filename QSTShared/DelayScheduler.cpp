#include "QSTShared/DelayScheduler.h"

#include <QTimer>

namespace qst {

namespace {

class TimerAction final : public ScheduledAction {
public:
    TimerAction(std::chrono::milliseconds delay, std::function<void()> action) : action_(std::move(action))
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            pending_ = false;
            // A copy: the action may destroy this handle.
            const auto action = action_;
            action();
        });
        timer_.start(delay);
    }

    bool isPending() const override { return pending_; }

private:
    std::function<void()> action_;
    QTimer timer_;
    bool pending_ = true;
};

class EventLoopScheduler final : public DelayScheduler {
public:
    std::unique_ptr<ScheduledAction> schedule(std::chrono::milliseconds delay, std::function<void()> action) override
    {
        return std::make_unique<TimerAction>(delay, std::move(action));
    }
};

} // namespace

DelayScheduler& DelayScheduler::eventLoop()
{
    static EventLoopScheduler scheduler;
    return scheduler;
}

} // namespace qst
