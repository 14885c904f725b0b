#pragma once

#include "FakeService.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace qst::test {

// Keeps back the fake service's answer to every request without a scripted one until release(),
// so that a test can see what a caller does while it waits (and what is left when its owner goes
// away first). Released on destruction, so that the service can stop.
class HeldAnswer {
public:
    explicit HeldAnswer(FakeService& service, FakeService::Response response = { 200, "{}" })
        : state_(std::make_shared<State>())
    {
        state_->response = std::move(response);
        service.setHandler([state = state_](const FakeService::Request&) {
            std::unique_lock lock(state->mutex);
            ++state->arrived;
            state->changed.wait(lock, [&state] { return state->released; });
            return state->response;
        });
    }
    ~HeldAnswer() { release(); }

    HeldAnswer(const HeldAnswer&) = delete;
    HeldAnswer& operator=(const HeldAnswer&) = delete;

    // The requests that reached the service and wait for their answer (or got it since).
    int arrived() const
    {
        const std::lock_guard lock(state_->mutex);
        return state_->arrived;
    }

    void release()
    {
        {
            const std::lock_guard lock(state_->mutex);
            state_->released = true;
        }
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        int arrived = 0;
        FakeService::Response response;
    };
    std::shared_ptr<State> state_;
};

} // namespace qst::test
