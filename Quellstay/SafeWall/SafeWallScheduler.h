#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace qst {

// Runs a callback once after a delay, on the thread's event loop, unless cancelled first. The
// Safe Wall's countdowns take one so that tests drive them with a manual clock instead of
// sleeping.
class SafeWallScheduler {
public:
    using Callback = std::function<void()>;
    using Handle = std::uint64_t;

    virtual ~SafeWallScheduler() = default;

    // Schedules `callback` once, `delay` from now (a negative delay counts as none). The handle
    // is never 0.
    virtual Handle scheduleAfter(std::chrono::milliseconds delay, Callback callback) = 0;
    // Forgets a callback that has not run; a handle that already ran or is unknown is ignored.
    virtual void cancel(Handle handle) = 0;

    // The scheduler of the main thread's event loop (Qt timers).
    static SafeWallScheduler& main();
};

} // namespace qst
