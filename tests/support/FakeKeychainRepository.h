#pragma once

#include "QSTNetwork/KeychainRepositoryProtocol.h"

#include <functional>
#include <optional>
#include <string>

namespace qst::test {

// The keychain store as plain fields; `onSaveAccessToken` runs at each save, after it is stored,
// `onDeleteAccessToken` at each removal, after it.
class FakeKeychainRepository final : public KeychainRepositoryProtocol {
public:
    std::optional<std::string> accessToken;
    std::string deviceId;
    std::optional<bool> firstLaunch;
    int accessTokenSaves = 0;
    std::function<void()> onSaveAccessToken;
    std::function<void()> onDeleteAccessToken;

    void saveAccessToken(const std::string& token) override
    {
        accessToken = token;
        ++accessTokenSaves;
        if (onSaveAccessToken) {
            onSaveAccessToken();
        }
    }
    std::optional<std::string> getAccessToken() override { return accessToken; }
    void saveDeviceId(const std::string& value) override { deviceId = value; }
    std::string getDeviceId() override { return deviceId; }
    std::optional<bool> getFirstLaunch() override { return firstLaunch; }
    void setFirstLaunch(bool value) override { firstLaunch = value; }
    void deleteAccessToken() override
    {
        accessToken.reset();
        if (onDeleteAccessToken) {
            onDeleteAccessToken();
        }
    }
};

} // namespace qst::test
