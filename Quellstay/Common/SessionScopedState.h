#pragma once

namespace qst {

// State that belongs to one signed-in session and must not act in the next, such as the main
// window's queue of partners' decisions. Log-out clears every piece that is registered with the
// start-up coordinator (and the push router's processed messages).
class SessionScopedState {
public:
    virtual ~SessionScopedState() = default;

    virtual void clearSessionState() = 0;
};

} // namespace qst
