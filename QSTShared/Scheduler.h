#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace qst {

// Runs a callback once after a delay, on the thread that uses the scheduler (the main thread).
// Code that waits (a banner's self-dismissal, a countdown, a deferred clean-up) takes a Scheduler
// so that tests can move time by hand (tests/support/ManualScheduler.h) instead of sleeping.
class Scheduler {
public:
    // Names one scheduled callback. 0 names none.
    using Token = std::uint64_t;

    virtual ~Scheduler() = default;

    // Runs `callback` once, `delay` from now; the token cancels it.
    virtual Token schedule(std::chrono::milliseconds delay, std::function<void()> callback) = 0;

    // Drops the callback of `token` unless it has already run. A token that has run, was cancelled
    // before, or is 0 is ignored.
    virtual void cancel(Token token) = 0;

    // The main thread's scheduler, on Qt timers (QtTimerScheduler).
    static Scheduler& main();
};

} // namespace qst
