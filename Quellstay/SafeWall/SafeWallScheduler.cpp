#include "Quellstay/SafeWall/SafeWallScheduler.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <utility>

namespace qst {

namespace {

// One single-shot QTimer per callback. A callback may schedule or cancel others, itself included.
class TimerScheduler final : public SafeWallScheduler {
public:
    Handle scheduleAfter(std::chrono::milliseconds delay, Callback callback) override
    {
        const Handle handle = ++lastHandle_;
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        const auto clamped
            = std::clamp<std::chrono::milliseconds::rep>(delay.count(), 0, std::numeric_limits<int>::max());
        timer->setInterval(static_cast<int>(clamped));
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this, handle, callback = std::move(callback)] {
            const auto found = timers_.find(handle);
            if (found == timers_.end()) {
                return;
            }
            // The timer goes only after its own signal has returned.
            found->second.release()->deleteLater();
            timers_.erase(found);
            callback();
        });
        timer->start();
        timers_.emplace(handle, std::move(timer));
        return handle;
    }

    void cancel(Handle handle) override
    {
        const auto found = timers_.find(handle);
        if (found == timers_.end()) {
            return;
        }
        found->second->stop();
        found->second.release()->deleteLater();
        timers_.erase(found);
    }

private:
    Handle lastHandle_ = 0;
    std::map<Handle, std::unique_ptr<QTimer>> timers_;
};

} // namespace

SafeWallScheduler& SafeWallScheduler::main()
{
    static TimerScheduler scheduler;
    return scheduler;
}

} // namespace qst
