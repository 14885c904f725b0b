#pragma once

#include "Quellstay/SafeWall/SafeWallScheduler.h"

#include "QSTShared/ManualClock.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <utility>

namespace qst::test {

// A scheduler on a manual clock: callbacks run only while a test moves the clock with advance(),
// each at its own moment (the clock set to it), in the order of their moments.
class ManualSafeWallScheduler final : public SafeWallScheduler {
public:
    explicit ManualSafeWallScheduler(ManualClock& clock) : clock_(clock) { }

    Handle scheduleAfter(std::chrono::milliseconds delay, Callback callback) override
    {
        const Handle handle = ++lastHandle_;
        entries_.emplace(
            handle, Entry { clock_.now() + std::max(delay, std::chrono::milliseconds(0)), std::move(callback) });
        return handle;
    }

    void cancel(Handle handle) override { entries_.erase(handle); }

    // Moves the clock forward by `by`, running every callback that falls due on the way.
    template <typename Rep, typename Period> void advance(std::chrono::duration<Rep, Period> by)
    {
        const Clock::TimePoint target = clock_.now() + std::chrono::duration_cast<Clock::TimePoint::duration>(by);
        runDueUntil(target);
        clock_.set(target);
    }

    // Runs what is due now without moving the clock.
    void runDue() { runDueUntil(clock_.now()); }

    std::size_t pending() const { return entries_.size(); }

private:
    struct Entry {
        Clock::TimePoint due;
        Callback callback;
    };

    void runDueUntil(Clock::TimePoint target)
    {
        for (;;) {
            auto next = entries_.end();
            for (auto it = entries_.begin(); it != entries_.end(); ++it) {
                if (it->second.due <= target && (next == entries_.end() || it->second.due < next->second.due)) {
                    next = it;
                }
            }
            if (next == entries_.end()) {
                return;
            }
            if (next->second.due > clock_.now()) {
                clock_.set(next->second.due);
            }
            Callback callback = std::move(next->second.callback);
            entries_.erase(next);
            callback();
        }
    }

    ManualClock& clock_;
    Handle lastHandle_ = 0;
    std::map<Handle, Entry> entries_;
};

} // namespace qst::test
