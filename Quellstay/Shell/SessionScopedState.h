#pragma once

namespace qst {

// State that belongs to one signed-in session and must not act in the next, such as the main
// window's queue of partners' decisions or the push router's processed messages. Log-out clears
// every piece that is registered with the start-up coordinator.
class SessionScopedState {
public:
    virtual ~SessionScopedState() = default;

    virtual void clearSessionState() = 0;
};

} // namespace qst
