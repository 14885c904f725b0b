#pragma once

#include "QSTShared/Scheduler.h"

#include <QObject>

#include <unordered_map>

class QTimer;

namespace qst {

// The scheduler of the event loop: one single-shot QTimer per scheduled callback, run on the
// thread that made the scheduler. Callbacks still pending when the scheduler goes are dropped.
class QtTimerScheduler final : public Scheduler {
public:
    QtTimerScheduler();
    ~QtTimerScheduler() override;

    QtTimerScheduler(const QtTimerScheduler&) = delete;
    QtTimerScheduler& operator=(const QtTimerScheduler&) = delete;

    Token schedule(std::chrono::milliseconds delay, std::function<void()> callback) override;
    void cancel(Token token) override;

private:
    // Owns the timers; its thread runs them.
    QObject context_;
    std::unordered_map<Token, QTimer*> timers_;
    Token lastToken_ = 0;
};

} // namespace qst
