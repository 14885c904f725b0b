#include "QSTShared/QtTimerScheduler.h"

#include <QTimer>

namespace qst {

Scheduler& Scheduler::main()
{
    // Never destroyed: timers must not be torn down after the application object has gone.
    static QtTimerScheduler* const scheduler = new QtTimerScheduler;
    return *scheduler;
}

QtTimerScheduler::QtTimerScheduler() = default;

QtTimerScheduler::~QtTimerScheduler() = default;

Scheduler::Token QtTimerScheduler::schedule(std::chrono::milliseconds delay, std::function<void()> callback)
{
    const Token token = ++lastToken_;
    auto* timer = new QTimer(&context_);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, &context_, [this, token, timer, callback = std::move(callback)] {
        timers_.erase(token);
        timer->deleteLater();
        callback();
    });
    timers_.emplace(token, timer);
    timer->start(delay);
    return token;
}

void QtTimerScheduler::cancel(Token token)
{
    const auto it = timers_.find(token);
    if (it == timers_.end()) {
        return;
    }
    QTimer* timer = it->second;
    timers_.erase(it);
    timer->stop();
    timer->deleteLater();
}

} // namespace qst
