#pragma once

#include "QSTNetwork/KeychainItemStore.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace qst::test {

// A keychain item store over a map in memory. Stores made with withAccessGroup share the map, as
// stores of one real keychain share its items. A test can make the whole keychain unavailable,
// as `unavailableAs` says (by default: there is no keychain at all).
class InMemoryKeychainItemStore final : public KeychainItemStore {
public:
    struct Keychain {
        std::mutex mutex;
        // (access group or "", account) -> bytes
        std::map<std::pair<std::string, std::string>, QByteArray> items;
        bool available = true;
        ItemRead::Outcome unavailableAs = ItemRead::Outcome::noService;
        int writes = 0;

        std::optional<QByteArray> item(const std::string& group, const std::string& account)
        {
            const std::lock_guard lock(mutex);
            const auto it = items.find({ group, account });
            return it == items.end() ? std::nullopt : std::optional<QByteArray>(it->second);
        }
    };

    explicit InMemoryKeychainItemStore(std::shared_ptr<Keychain> keychain = std::make_shared<Keychain>(),
        std::optional<std::string> accessGroup = std::nullopt)
        : KeychainItemStore({}, std::move(accessGroup)), keychain_(std::move(keychain))
    {
    }

    Keychain& keychain() const { return *keychain_; }

    std::unique_ptr<KeychainItemStore> withAccessGroup(std::optional<std::string> accessGroup) const override
    {
        return std::make_unique<InMemoryKeychainItemStore>(keychain_, std::move(accessGroup));
    }

protected:
    bool writeItem(const std::string& account, const QByteArray& data) override
    {
        const std::lock_guard lock(keychain_->mutex);
        if (!keychain_->available) {
            return false;
        }
        ++keychain_->writes;
        keychain_->items[{ group(), account }] = data;
        return true;
    }

    std::optional<QByteArray> readItem(const std::string& account) override
    {
        const std::lock_guard lock(keychain_->mutex);
        if (!keychain_->available) {
            return std::nullopt;
        }
        const auto it = keychain_->items.find({ group(), account });
        return it == keychain_->items.end() ? std::nullopt : std::optional<QByteArray>(it->second);
    }

    ItemRead lookupItem(const std::string& account) override
    {
        const std::lock_guard lock(keychain_->mutex);
        if (!keychain_->available) {
            return { keychain_->unavailableAs, {} };
        }
        const auto it = keychain_->items.find({ group(), account });
        if (it == keychain_->items.end()) {
            return {};
        }
        return { ItemRead::Outcome::found, it->second };
    }

    bool removeItem(const std::string& account) override
    {
        const std::lock_guard lock(keychain_->mutex);
        if (!keychain_->available) {
            return false;
        }
        keychain_->items.erase({ group(), account });
        return true;
    }

private:
    std::string group() const { return accessGroup().value_or(std::string()); }

    std::shared_ptr<Keychain> keychain_;
};

} // namespace qst::test
