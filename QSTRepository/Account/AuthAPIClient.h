#pragma once

#include "QSTNetwork/NetworkClientProtocol.h"
#include "QSTRepository/Account/AuthAPIClientProtocol.h"
#include "QSTRepository/Account/HostDescription.h"
#include "QSTRepository/Account/Platform.h"

namespace qst {

// The HTTP client of sign-in, sign-up, the e-mail check, the password-reset mail, social sign-in,
// the push-token registration and the user-information fetch. One request per operation through
// the shared network client; failures reach the caller unchanged (but for the e-mail check's one
// service message). Holds no state of its own.
class AuthAPIClient final : public AuthAPIClientProtocol {
public:
    static constexpr std::string_view kUserAlreadyExists = "The user already exists!";

    explicit AuthAPIClient(NetworkClientProtocol& client, HostDescription host = {});

    // POST "/user/sign-in" with the device id header; body {email, password, isGoogle, idToken,
    // platform}. "idToken", the Google ID token of a Google sign-in, is left out when absent: the
    // service verifies it, as the Google user identifier in "password" proves nothing.
    QCoro::Task<UserResponse> signIn(std::string email, std::string password, bool isGoogle,
        std::optional<std::string> googleIdToken = std::nullopt) override;
    // POST "/user/sing-up"; body {email, firstName, lastName, timeZone, password, isGoogle,
    // idToken, device: {deviceId, platform}}; "idToken" as for signIn.
    QCoro::Task<UserResponse> signUp(std::string email, std::string password, bool isGoogle, std::string firstName,
        std::string lastName, std::string deviceId, std::optional<std::string> googleIdToken = std::nullopt) override;
    // POST "/user/uniq-email"; body {email}.
    QCoro::Task<bool> checkUniqueEmail(std::string email) override;
    // POST "/user/sendResetPasswordEmail/<email>" without a body.
    QCoro::Task<void> sendResetPasswordEmail(std::string email) override;
    // POST "/v1/auth/social-media" with the device id header; body {token, provider: "apple",
    // timeZone, device: {deviceId, platform}}.
    QCoro::Task<UserResponse> socialSignIn(std::string token, std::string deviceId) override;
    void setAuthToken(std::string token) override;
    // PUT "/v1/devices/<the network client's device id>/notification-token", authorised; body
    // {notificationToken}. Fails with badURL, sending nothing, while the device id is empty.
    QCoro::Task<void> sendNotificationToken(std::string notificationToken) override;
    // GET "/user/info", authorised.
    QCoro::Task<User> fetchUserInfo() override;

    // This machine's description as the bodies send it, read now.
    Platform thisDevice() const;

private:
    NetworkClientProtocol& client_;
    HostDescription host_;
};

} // namespace qst
