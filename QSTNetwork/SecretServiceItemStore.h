#pragma once

#include "QSTNetwork/KeychainItemStore.h"

#include <string_view>

namespace qst {

// The keychain item store over the desktop's Secret Service (gnome-keyring, KWallet), through
// libsecret's synchronous calls. Items go to the default collection with the attributes
// "service" and "account" (the key); a store set to an access group files its items under the
// group's name as service, so the shared copy is a second item of its own. Failures (no secret
// service on the session bus, a locked or missing collection) are logged and reported as a failed
// write or delete, or as a missing item.
class SecretServiceItemStore final : public KeychainItemStore {
public:
    // The service name of the application's items.
    static constexpr std::string_view kDefaultService = "Quellstay";
    // The schema that names our items in the keyring.
    static constexpr std::string_view kSchemaName = "com.quellstay.Keychain";

    explicit SecretServiceItemStore(std::string service = std::string(kDefaultService), std::string keyPrefix = {},
        std::optional<std::string> accessGroup = std::nullopt);

    // The "service" attribute of this store's items.
    const std::string& itemService() const noexcept { return itemService_; }

    std::unique_ptr<KeychainItemStore> withAccessGroup(std::optional<std::string> accessGroup) const override;

protected:
    bool writeItem(const std::string& account, const QByteArray& data) override;
    std::optional<QByteArray> readItem(const std::string& account) override;
    bool removeItem(const std::string& account) override;

private:
    std::string service_;
    std::string itemService_;
};

} // namespace qst
