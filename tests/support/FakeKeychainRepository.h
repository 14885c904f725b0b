#pragma once

#include "QSTNetwork/KeychainRepositoryProtocol.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace qst::test {

// The keychain store as plain fields; `onSaveAccessToken` runs at each save, after it is stored,
// `onDeleteAccessToken` at each removal, after it. A keychain that refuses keeps what it had and
// says so (`refuses`); a removal it refused is done by retryAccessTokenRemoval() once it takes
// it. `keyringWatch` is the handler of the live watch of the keychain, which a test calls as the
// keychain would on an unlock.
class FakeKeychainRepository final : public KeychainRepositoryProtocol {
public:
    FakeKeychainRepository() = default;
    explicit FakeKeychainRepository(std::string device) : deviceId(std::move(device)) { }

    std::optional<std::string> accessToken;
    std::string deviceId;
    std::optional<bool> firstLaunch;
    int accessTokenSaves = 0;
    std::function<void()> onSaveAccessToken;
    std::function<void()> onDeleteAccessToken;
    bool refuses = false;
    bool removalPending = false;
    // Counted once each retry is done; may run on another thread.
    std::atomic<int> removalRetries { 0 };
    std::function<void()> keyringWatch;

    bool saveAccessToken(const std::string& token) override
    {
        ++accessTokenSaves;
        if (!refuses) {
            accessToken = token;
        }
        if (onSaveAccessToken) {
            onSaveAccessToken();
        }
        return !refuses;
    }
    std::optional<std::string> getAccessToken() override { return accessToken; }
    void saveDeviceId(const std::string& value) override { deviceId = value; }
    std::string getDeviceId() override { return deviceId; }
    std::optional<bool> getFirstLaunch() override { return firstLaunch; }
    void setFirstLaunch(bool value) override { firstLaunch = value; }
    bool deleteAccessToken() override
    {
        if (!refuses) {
            accessToken.reset();
        }
        removalPending = refuses;
        if (onDeleteAccessToken) {
            onDeleteAccessToken();
        }
        return !refuses;
    }
    bool retryAccessTokenRemoval() override
    {
        if (removalPending && !refuses) {
            accessToken.reset();
            removalPending = false;
        }
        const bool done = !removalPending;
        ++removalRetries;
        return done;
    }
    std::shared_ptr<void> watchKeyring(std::function<void()> handler) override
    {
        keyringWatch = std::move(handler);
        return std::shared_ptr<void>(this, [](FakeKeychainRepository* fake) { fake->keyringWatch = nullptr; });
    }
};

} // namespace qst::test
