#pragma once

#include <optional>
#include <string>
#include <utility>

namespace qst {

// The keychain store as the account code holds it. Operations complete at once and never fail
// towards the caller: a failed write or delete leaves the previous state, a failed read looks like
// a missing item.
class KeychainRepositoryProtocol {
public:
    // The stored access token as read just now, telling a keychain that holds none from one that
    // could not be read (locked, or no secret service answering in time).
    struct AccessTokenRead {
        enum class Status { found, missing, unreadable };
        Status status = Status::missing;
        // Set when found.
        std::optional<std::string> token;
    };

    virtual ~KeychainRepositoryProtocol() = default;

    virtual void saveAccessToken(const std::string& token) = 0;
    virtual std::optional<std::string> getAccessToken() = 0;
    virtual void saveDeviceId(const std::string& deviceId) = 0;
    // The empty text when there is none.
    virtual std::string getDeviceId() = 0;
    virtual std::optional<bool> getFirstLaunch() = 0;
    virtual void setFirstLaunch(bool value) = 0;
    virtual void deleteAccessToken() = 0;

    // Reads the access token like getAccessToken, but says when the keychain could not be read.
    // A store that cannot tell reports a failed read as missing. May be called from a worker
    // thread.
    virtual AccessTokenRead readAccessToken()
    {
        std::optional<std::string> token = getAccessToken();
        if (!token) {
            return {};
        }
        return { AccessTokenRead::Status::found, std::move(token) };
    }
};

} // namespace qst
