#pragma once

#include "FakeKeychainRepository.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace qst::test {

// Keeps the fake keychain's answer to each save of an access token back until it is let through
// (releaseOne(), in the order the saves came, or release() for all), as a keyring that asks to be
// unlocked first does: the token is stored, but the writer that saved it waits for the answer.
// Released on destruction, so that the writer can end.
class HeldKeychainSave {
public:
    explicit HeldKeychainSave(FakeKeychainRepository& keychain) : state_(std::make_shared<State>())
    {
        keychain.onSaveAccessToken = [state = state_] {
            std::unique_lock lock(state->mutex);
            const int turn = state->arrived++;
            state->changed.notify_all();
            state->changed.wait(lock, [&state, turn] { return state->released || turn < state->letThrough; });
        };
    }
    ~HeldKeychainSave() { release(); }

    HeldKeychainSave(const HeldKeychainSave&) = delete;
    HeldKeychainSave& operator=(const HeldKeychainSave&) = delete;

    // The saves that reached the keychain (held, or answered since).
    int arrived() const
    {
        const std::lock_guard lock(state_->mutex);
        return state_->arrived;
    }

    void releaseOne()
    {
        {
            const std::lock_guard lock(state_->mutex);
            ++state_->letThrough;
        }
        state_->changed.notify_all();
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
        int letThrough = 0;
    };
    std::shared_ptr<State> state_;
};

} // namespace qst::test
