#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace qst::test {

// Keeps back the service's answer to the first request that passes it until open() (or its own
// end), as a slow service does; later ones are answered at once. The service's handler lets the
// requests to hold pass it.
class FirstRequestHeld {
public:
    FirstRequestHeld() : state_(std::make_shared<State>()) { }
    ~FirstRequestHeld() { open(); }

    FirstRequestHeld(const FirstRequestHeld&) = delete;
    FirstRequestHeld& operator=(const FirstRequestHeld&) = delete;

    // For the service's handler, on its worker thread: waits while this is the first request and
    // it is held.
    std::function<void()> passage() const
    {
        return [state = state_] {
            std::unique_lock lock(state->mutex);
            const int turn = state->arrived++;
            state->changed.wait(lock, [&state, turn] { return state->opened || turn > 0; });
        };
    }
    int arrived() const
    {
        const std::lock_guard lock(state_->mutex);
        return state_->arrived;
    }
    void open()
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
        std::condition_variable changed;
        int arrived = 0;
        bool opened = false;
    };
    std::shared_ptr<State> state_;
};

} // namespace qst::test
