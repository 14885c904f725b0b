#pragma once

#include "QSTNetwork/KeychainItemStore.h"
#include "QSTNetwork/KeyChainKey.h"
#include "QSTNetwork/KeychainRepositoryProtocol.h"

#include <QString>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace qst {

// The keychain items of the application: the access token, the device identifier and two flags,
// through a keychain item store. The access token is also kept in the shared access group, a
// second item that a store set to that group reaches; reads always go through the default store.
//
// The access token lives only in the keychain. The device identifier is no secret worth a
// keyring of its own: when the keychain cannot keep it (no secret service answers), it goes to a
// file in the application's data folder instead (0600 in a 0700 folder), so that a machine without
// a keyring keeps one device across launches. It is masked in the logs all the same.
class KeychainRepository : public KeychainRepositoryProtocol {
public:
    // The shared access group: the developer team identifier and the product's keychain name.
    static constexpr std::string_view kSharedAccessGroup = "QSTDESKTOP.com.ios.Quellstay.keychain";

    // "Quellstay/deviceId" in the user's data folder.
    static QString defaultDeviceIdFile();

    explicit KeychainRepository(std::shared_ptr<KeychainItemStore> keychain,
        std::string sharedAccessGroup = std::string(kSharedAccessGroup), QString deviceIdFile = defaultDeviceIdFile());
    ~KeychainRepository() override;

    // Saves the token in the default store, then in the shared access group.
    void saveAccessToken(const std::string& token) override;
    std::optional<std::string> getAccessToken() override;
    // A token that is not UTF-8 reads as missing, as through getAccessToken.
    AccessTokenRead readAccessToken() override;
    void saveDeviceId(const std::string& deviceId) override;
    std::string getDeviceId() override;
    std::optional<bool> getFirstLaunch() override;
    virtual std::optional<bool> getShouldTrackChangeScreen();
    virtual void setShouldTrackChangeScreen(bool value);
    void setFirstLaunch(bool value) override;
    // Deletes the token from the default store, then from the shared access group.
    void deleteAccessToken() override;
    // Writes `value` under `key` in the shared access group.
    virtual void setValue(const std::string& key, const std::string& value);
    // Deletes the item of `key` in the shared access group.
    virtual void deleteValue(KeyChainKey key);

    KeychainItemStore& keychain() const noexcept { return *keychain_; }
    const std::string& sharedAccessGroup() const noexcept { return sharedAccessGroup_; }

private:
    std::unique_ptr<KeychainItemStore> sharedGroupStore() const;
    std::optional<std::string> readDeviceIdFile() const;
    bool writeDeviceIdFile(const std::string& deviceId) const;

    void maskInLogs(const std::string& deviceId);

    std::shared_ptr<KeychainItemStore> keychain_;
    std::string sharedAccessGroup_;
    QString deviceIdFile_;
    // The device identifier last read or saved, masked in every log record while this lives.
    std::mutex maskedMutex_;
    std::string maskedDeviceId_;
};

} // namespace qst
