#pragma once

// A scheduler whose time only moves when the test says so: advance() runs the actions that come
// due, in the order of their due time (then of scheduling).

#include "QSTShared/DelayScheduler.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace qst::test {

class ManualDelayScheduler final : public DelayScheduler {
public:
    std::unique_ptr<ScheduledAction> schedule(std::chrono::milliseconds delay, std::function<void()> action) override
    {
        auto entry = std::make_shared<Entry>(Entry { now_ + delay, sequence_++, std::move(action) });
        entries_.push_back(entry);
        return std::make_unique<Handle>(entry);
    }

    // Moves time on by `by`, running every action that comes due on the way.
    void advance(std::chrono::milliseconds by)
    {
        const std::chrono::milliseconds until = now_ + by;
        while (const auto next = nextDue(until)) {
            now_ = next->due;
            next->pending = false;
            const auto action = next->action;
            action();
        }
        now_ = until;
    }

    // How far time has moved.
    std::chrono::milliseconds now() const { return now_; }

    // The delays, from now, of the actions still waiting, soonest first.
    std::vector<std::chrono::milliseconds> pendingDelays()
    {
        prune();
        std::vector<std::chrono::milliseconds> delays;
        for (const auto& entry : entries_) {
            delays.push_back(entry->due - now_);
        }
        std::sort(delays.begin(), delays.end());
        return delays;
    }

    std::size_t pendingCount() { return pendingDelays().size(); }

private:
    struct Entry {
        std::chrono::milliseconds due;
        long sequence;
        std::function<void()> action;
        bool pending = true;
        bool cancelled = false;
    };

    class Handle final : public ScheduledAction {
    public:
        explicit Handle(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) { }
        ~Handle() override { entry_->cancelled = true; }
        bool isPending() const override { return entry_->pending && !entry_->cancelled; }

    private:
        std::shared_ptr<Entry> entry_;
    };

    void prune()
    {
        std::erase_if(entries_, [](const auto& entry) { return entry->cancelled || !entry->pending; });
    }

    std::shared_ptr<Entry> nextDue(std::chrono::milliseconds until)
    {
        prune();
        std::shared_ptr<Entry> next;
        for (const auto& entry : entries_) {
            if (entry->due <= until
                && (!next || entry->due < next->due || (entry->due == next->due && entry->sequence < next->sequence))) {
                next = entry;
            }
        }
        return next;
    }

    std::vector<std::shared_ptr<Entry>> entries_;
    std::chrono::milliseconds now_ { 0 };
    long sequence_ = 0;
};

} // namespace qst::test
