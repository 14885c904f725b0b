#pragma once

#include <QByteArray>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qst {

// A store of keychain items by key: texts (held as their UTF-8 bytes) and flags (one byte, 1 for
// true and 0 for false). Each item's account is the key after the store's key prefix; a store set
// to an access group keeps its items apart from the store without one. A store set to a data
// folder marks its items with that folder and reaches no item but that folder's; a store without
// one reaches only the items that carry no folder's mark. Items are never synchronised to other
// machines. Every operation completes at once; writes and deletes report
// success, reads give no value for a missing item or a failure. Each store object serialises its
// own operations.
class KeychainItemStore {
public:
    // A read that tells a missing item from a keychain that could not be asked.
    struct ItemRead {
        // missing: the keychain is readable and holds no such item. locked: the keychain is there
        // but locked, and was not unlocked (its unlock prompt is still open, or was dismissed).
        // unavailable: the keychain did not answer, or failed. noService: there is no keychain at
        // all on this machine.
        enum class Outcome { found, missing, locked, unavailable, noService };
        Outcome outcome = Outcome::missing;
        // The item's bytes when found.
        QByteArray data;
    };

    // How a write ended. refused: nothing was written (the keychain said no, or was not asked).
    // unanswered: the item went to the keychain, which did not answer in time (or before the
    // application quit): it may still take the item whole when it answers.
    enum class WriteOutcome { written, refused, unanswered };

    virtual ~KeychainItemStore() = default;

    KeychainItemStore(const KeychainItemStore&) = delete;
    KeychainItemStore& operator=(const KeychainItemStore&) = delete;

    const std::string& keyPrefix() const noexcept { return keyPrefix_; }
    const std::optional<std::string>& accessGroup() const noexcept { return accessGroup_; }
    // The data folder whose items this store keeps; none: the items of no folder.
    const std::optional<std::string>& folder() const noexcept { return folder_; }

    // A store of the same kind and settings, but set to `accessGroup` (none: the default one).
    virtual std::unique_ptr<KeychainItemStore> withAccessGroup(std::optional<std::string> accessGroup) const = 0;
    // A store of the same kind and settings, but set to the data folder `folder` (none: the items
    // of no folder).
    virtual std::unique_ptr<KeychainItemStore> withFolder(std::optional<std::string> folder) const = 0;

    bool setString(std::string_view key, std::string_view value);
    bool setBool(std::string_view key, bool value);
    // No value when there is no item or its bytes are not UTF-8.
    std::optional<std::string> getString(std::string_view key);
    // No value when there is no item or it is empty; true when its first byte is 1.
    std::optional<bool> getBool(std::string_view key);

    // The item's bytes as stored. A write replaces an item of the same key.
    bool setData(std::string_view key, const QByteArray& data);
    // As setData(), saying how a write that did not succeed ended.
    WriteOutcome write(std::string_view key, const QByteArray& data);
    std::optional<QByteArray> data(std::string_view key);
    // The item's bytes as stored, or why there are none.
    ItemRead read(std::string_view key);
    bool deleteItem(std::string_view key);

    // Calls `handler`, on any thread, whenever the keychain may have become readable: it was
    // unlocked, its service appeared, or it answered a call that had been given up. Until the
    // returned handle goes; a handler that runs is done before the handle has gone. None for a
    // store that cannot tell: its callers ask again on their own.
    virtual std::shared_ptr<void> watchReadable(std::function<void()> handler);

protected:
    KeychainItemStore(
        std::string keyPrefix, std::optional<std::string> accessGroup, std::optional<std::string> folder = std::nullopt)
        : keyPrefix_(std::move(keyPrefix)), accessGroup_(std::move(accessGroup)), folder_(std::move(folder))
    {
    }

    // The item operations of the backing keychain, by account; called under the store's lock.
    virtual WriteOutcome writeItem(const std::string& account, const QByteArray& data) = 0;
    virtual std::optional<QByteArray> readItem(const std::string& account) = 0;
    // A store that can tell a failed read from a missing item says so here; by default a read
    // that gives nothing is a missing item.
    virtual ItemRead lookupItem(const std::string& account);
    virtual bool removeItem(const std::string& account) = 0;

private:
    std::string account(std::string_view key) const;

    std::string keyPrefix_;
    std::optional<std::string> accessGroup_;
    std::optional<std::string> folder_;
    std::mutex mutex_;
};

} // namespace qst
