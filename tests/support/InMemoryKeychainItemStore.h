#pragma once

#include "QSTNetwork/KeychainItemStore.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace qst::test {

// A keychain item store over a map in memory. Stores made with withAccessGroup and withFolder share
// the map, as stores of one real keychain share its items; a store reaches its own folder's items
// (those of no folder when it has none), as SecretServiceItemStore does. A test can make the whole keychain
// unavailable, as `unavailableAs` says (by default: there is no keychain at all).
class InMemoryKeychainItemStore final : public KeychainItemStore {
public:
    struct Keychain {
        std::mutex mutex;
        // (access group or "", folder or "", account) -> bytes
        std::map<std::tuple<std::string, std::string, std::string>, QByteArray> items;
        bool available = true;
        // A keychain that reads and deletes but takes no write.
        bool writesRefused = false;
        // A keychain that takes writes without answering them (nor keeping them).
        bool writesUnanswered = false;
        ItemRead::Outcome unavailableAs = ItemRead::Outcome::noService;
        // The items of this folder ("" for those of no folder) do not answer, in every access group,
        // as a keyring that gives up on them.
        std::optional<std::string> silentFolder;
        int writes = 0;

        std::optional<QByteArray> item(
            const std::string& group, const std::string& account, const std::string& folder = std::string())
        {
            const std::lock_guard lock(mutex);
            const auto it = items.find({ group, folder, account });
            return it == items.end() ? std::nullopt : std::optional<QByteArray>(it->second);
        }
    };

    explicit InMemoryKeychainItemStore(std::shared_ptr<Keychain> keychain = std::make_shared<Keychain>(),
        std::optional<std::string> accessGroup = std::nullopt, std::optional<std::string> folder = std::nullopt)
        : KeychainItemStore({}, std::move(accessGroup), std::move(folder)), keychain_(std::move(keychain))
    {
    }

    Keychain& keychain() const { return *keychain_; }

    std::unique_ptr<KeychainItemStore> withAccessGroup(std::optional<std::string> accessGroup) const override
    {
        return std::make_unique<InMemoryKeychainItemStore>(keychain_, std::move(accessGroup), folder());
    }

    std::unique_ptr<KeychainItemStore> withFolder(std::optional<std::string> folder) const override
    {
        return std::make_unique<InMemoryKeychainItemStore>(keychain_, accessGroup(), std::move(folder));
    }

protected:
    WriteOutcome writeItem(const std::string& account, const QByteArray& data) override
    {
        const std::lock_guard lock(keychain_->mutex);
        if (isSilent()) {
            return WriteOutcome::unanswered;
        }
        if (!keychain_->available || keychain_->writesRefused) {
            return WriteOutcome::refused;
        }
        if (keychain_->writesUnanswered) {
            return WriteOutcome::unanswered;
        }
        ++keychain_->writes;
        keychain_->items[key(account)] = data;
        return WriteOutcome::written;
    }

    std::optional<QByteArray> readItem(const std::string& account) override
    {
        const std::lock_guard lock(keychain_->mutex);
        if (!keychain_->available || isSilent()) {
            return std::nullopt;
        }
        const auto it = keychain_->items.find(key(account));
        return it == keychain_->items.end() ? std::nullopt : std::optional<QByteArray>(it->second);
    }

    ItemRead lookupItem(const std::string& account) override
    {
        const std::lock_guard lock(keychain_->mutex);
        if (!keychain_->available) {
            return { keychain_->unavailableAs, {} };
        }
        if (isSilent()) {
            return { ItemRead::Outcome::unavailable, {} };
        }
        const auto it = keychain_->items.find(key(account));
        if (it == keychain_->items.end()) {
            return {};
        }
        return { ItemRead::Outcome::found, it->second };
    }

    bool removeItem(const std::string& account) override
    {
        const std::lock_guard lock(keychain_->mutex);
        if (!keychain_->available || isSilent()) {
            return false;
        }
        keychain_->items.erase(key(account));
        return true;
    }

private:
    // Under the keychain's mutex.
    bool isSilent() const { return keychain_->silentFolder == folder().value_or(std::string()); }

    std::tuple<std::string, std::string, std::string> key(const std::string& account) const
    {
        return { accessGroup().value_or(std::string()), folder().value_or(std::string()), account };
    }

    std::shared_ptr<Keychain> keychain_;
};

} // namespace qst::test
