#pragma once

#include <optional>
#include <string>

namespace qst {

// What a Google sign-in yields: the account's stable identifier ("sub"), its profile and the two
// tokens. The tokens are secrets: never logged, printed or stored.
struct GoogleUser {
    std::string userId;
    std::string email;
    std::optional<std::string> givenName;
    std::optional<std::string> familyName;
    std::string idToken;
    std::string accessToken;
};

} // namespace qst
