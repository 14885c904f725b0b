#pragma once

#include "QSTRepository/Account/User.h"
#include "QSTRepository/Account/UserResponse.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

namespace qst {

// The account's authentication endpoints.
class AuthAPIClientProtocol {
public:
    virtual ~AuthAPIClientProtocol() = default;

    virtual QCoro::Task<UserResponse> signIn(
        std::string email, std::string password, bool isGoogle, std::optional<std::string> googleIdToken = std::nullopt)
        = 0;
    virtual QCoro::Task<UserResponse> signUp(std::string email, std::string password, bool isGoogle,
        std::string firstName, std::string lastName, std::string deviceId,
        std::optional<std::string> googleIdToken = std::nullopt)
        = 0;
    // True when the address is still free; false when the service answers "The user already exists!".
    virtual QCoro::Task<bool> checkUniqueEmail(std::string email) = 0;
    virtual QCoro::Task<void> sendResetPasswordEmail(std::string email) = 0;
    virtual QCoro::Task<UserResponse> socialSignIn(std::string token, std::string deviceId) = 0;
    virtual void setAuthToken(std::string token) = 0;
    virtual QCoro::Task<void> sendNotificationToken(std::string notificationToken) = 0;
    virtual QCoro::Task<User> fetchUserInfo() = 0;
};

} // namespace qst
