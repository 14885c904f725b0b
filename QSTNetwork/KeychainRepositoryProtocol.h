#pragma once

#include <optional>
#include <string>

namespace qst {

// The keychain store as the account code holds it. Operations complete at once and never fail
// towards the caller: a failed write or delete leaves the previous state, a failed read looks like
// a missing item.
class KeychainRepositoryProtocol {
public:
    virtual ~KeychainRepositoryProtocol() = default;

    virtual void saveAccessToken(const std::string& token) = 0;
    virtual std::optional<std::string> getAccessToken() = 0;
    virtual void saveDeviceId(const std::string& deviceId) = 0;
    // The empty text when there is none.
    virtual std::string getDeviceId() = 0;
    virtual std::optional<bool> getFirstLaunch() = 0;
    virtual void setFirstLaunch(bool value) = 0;
    virtual void deleteAccessToken() = 0;
};

} // namespace qst
