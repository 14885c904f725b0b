#pragma once

#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <stop_token>

namespace qst::test {

// A gate that code under test passes on its own threads (a fake service's handler, a fake
// keyring's save, a read of the desktop entries), held there until the test lets it through:
// each caller in the order it came (letOneThrough()), or every caller from now on (open()).
// Only the first `held` callers are held; later ones pass at once. A copy is the same gate, so
// that code under test can keep it beyond the test's own share.
class Gate {
public:
    explicit Gate(int held = std::numeric_limits<int>::max()) { state_->held = held; }

    // Waits until this caller is let through, the gate is open, or `stop` is requested (false
    // then: not let through).
    bool pass(std::stop_token stop = {}) const
    {
        std::unique_lock lock(state_->mutex);
        const int turn = state_->arrived++;
        state_->changed.notify_all();
        return state_->changed.wait(
            lock, stop, [this, turn] { return state_->opened || turn >= state_->held || turn < state_->letThrough; });
    }

    // How many callers came to the gate (held, or let through since).
    int arrived() const
    {
        const std::lock_guard lock(state_->mutex);
        return state_->arrived;
    }

    // Lets the oldest caller not let through yet go on: the one waiting, or the next to come.
    void letOneThrough() const
    {
        {
            const std::lock_guard lock(state_->mutex);
            ++state_->letThrough;
        }
        state_->changed.notify_all();
    }

    // Lets every caller through, now and from now on.
    void open() const
    {
        {
            const std::lock_guard lock(state_->mutex);
            state_->opened = true;
        }
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable_any changed;
        int held = 0;
        int arrived = 0;
        int letThrough = 0;
        bool opened = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace qst::test
