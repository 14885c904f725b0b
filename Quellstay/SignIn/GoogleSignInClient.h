#pragma once

#include "Quellstay/SignIn/GoogleUser.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace qst {

// An interactive Google sign-in. Main thread only.
class GoogleSignInClient {
public:
    virtual ~GoogleSignInClient() = default;

    // Lets the user sign in with a Google account. Yields the user, or none when the sign-in
    // gave no result; fails with a SessionError whose message the user can read (not set up,
    // refused, timed out, an answer that cannot be trusted).
    virtual QCoro::Task<std::optional<GoogleUser>> signIn() = 0;
};

} // namespace qst
