#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qst {

// Endpoints of sign-in and sign-up. Fixed ones are made once, on first read; those with a value
// anew at each call, the value as one percent-encoded path segment (no value when it cannot stand
// as one: empty, "." or ".."). The user-information address is the user table's.
struct AuthURLs {
    static std::string signIn(); // "/user/sign-in"
    static std::string signUp(); // "/user/sing-up", the service's spelling
    static std::string checkUniqueEmail(); // "/user/uniq-email"
    static std::string socialSignIn(); // "/v1/auth/social-media"
    static std::optional<std::string> sendResetPasswordEmail(std::string_view email);
    static std::optional<std::string> notificationToken(std::string_view deviceId);
    static std::string userInfo();
};

} // namespace qst
