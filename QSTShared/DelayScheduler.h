#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace qst {

// An action waiting to run; destroying it cancels it.
class ScheduledAction {
public:
    virtual ~ScheduledAction() = default;
    // True until it has run.
    virtual bool isPending() const = 0;
};

// Runs actions later on the thread that schedules them, through its event loop. Code that waits
// takes a scheduler so that tests can move time by hand instead of sleeping.
class DelayScheduler {
public:
    virtual ~DelayScheduler() = default;

    // Runs `action` once, `delay` from now, unless the returned handle is destroyed first.
    virtual std::unique_ptr<ScheduledAction> schedule(std::chrono::milliseconds delay, std::function<void()> action)
        = 0;

    // The scheduler over the event loop's timers.
    static DelayScheduler& eventLoop();
};

} // namespace qst
