#pragma once

// A scheduler whose time only moves when a test says so:
//
//   test::ManualScheduler scheduler;
//   presenter.didAppear();                       // schedules on `scheduler`
//   scheduler.advance(std::chrono::seconds(5));  // runs what fell due, in order

#include "QSTShared/Scheduler.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace qst::test {

class ManualScheduler final : public Scheduler {
public:
    Token schedule(std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        const Token token = ++lastToken_;
        pending_.push_back({ now_ + delay, token, std::move(callback) });
        return token;
    }

    void cancel(Token token) override
    {
        std::erase_if(pending_, [token](const Entry& entry) { return entry.token == token; });
    }

    // Moves time on by `by`, running each callback as it falls due: earliest first, and in the
    // order of scheduling when two fall due together. A callback may schedule or cancel others.
    void advance(std::chrono::milliseconds by)
    {
        const auto target = now_ + by;
        for (;;) {
            const auto next = std::min_element(pending_.begin(), pending_.end(),
                [](const Entry& a, const Entry& b) { return a.due != b.due ? a.due < b.due : a.token < b.token; });
            if (next == pending_.end() || next->due > target) {
                break;
            }
            Entry entry = std::move(*next);
            pending_.erase(next);
            now_ = entry.due;
            entry.callback();
        }
        now_ = target;
    }

    // How many callbacks wait to run.
    std::size_t pendingCount() const { return pending_.size(); }

    // How long from now each waiting callback falls due, soonest first.
    std::vector<std::chrono::milliseconds> pendingDelays() const
    {
        std::vector<std::chrono::milliseconds> delays;
        for (const Entry& entry : pending_) {
            delays.push_back(entry.due - now_);
        }
        std::sort(delays.begin(), delays.end());
        return delays;
    }

    // Time moved on since the scheduler was made.
    std::chrono::milliseconds elapsed() const { return now_; }

private:
    struct Entry {
        std::chrono::milliseconds due;
        Token token;
        std::function<void()> callback;
    };

    std::chrono::milliseconds now_ { 0 };
    std::vector<Entry> pending_;
    Token lastToken_ = 0;
};

} // namespace qst::test
