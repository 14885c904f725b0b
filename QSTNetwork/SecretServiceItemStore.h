#pragma once

#include "QSTNetwork/KeychainItemStore.h"

#include <chrono>
#include <string_view>

namespace qst {

// The keychain item store over the desktop's Secret Service (gnome-keyring, KWallet), through
// libsecret's synchronous calls. Items go to the default collection with the attributes
// "service" and "account" (the key); a store set to an access group files its items under the
// group's name as service, so the shared copy is a second item of its own. A store set to a data
// folder adds the attribute "folder" (the folder's path) to its items and finds only those; where
// it holds none, an item marked with another spelling of the same folder (a path that the system
// resolves to the same folder: written as it was spelt by an earlier version, or by hand) is the
// folder's: a read takes it, and keeps it under the store's own mark from then on, and a delete
// removes it too. A store of no folder finds and deletes only the items without it (a search by
// service and account alone, as `secret-tool` makes it, finds both). A write replaces the items whose attributes
// include the written one's (gnome-keyring): a write of no folder's item replaces a folder's item
// of the same key too, which is why the session is written only as a folder's. Failures (no secret
// service on the session bus, a locked or missing collection) are logged and reported as a failed
// write or delete, or as an unavailable item (a missing one through data()).
//
// A read unlocks a locked item, or a locked default collection, first (the secret service may ask
// the user); one that stays locked (the prompt dismissed or not shown) is locked, never missing.
// An item is missing only when the default collection is readable and holds none (or there is no
// default collection yet). Without a secret service on the session bus at all (or without a
// session bus), a read says so (noService).
//
// No call waits more than its bound (kAnswerBound) for the secret service: each runs on a thread of its own,
// and a call that has no answer by then is given up and reported as failed (a secret service
// that is still starting can take the bus's 25 s time-out to fail). A read that made the secret
// service show its unlock prompt is given up as locked as soon as the prompt shows: its thread
// waits for the person's answer, or for the keyring to be unlocked some other way (the prompt is
// then left to the secret service: gnome-keyring does not survive the dismissal of a prompt whose
// unlock was overtaken). While a given-up call to a secret service is still unanswered, further
// calls fail at once instead of queueing behind it (reads as locked while the prompt is open). A
// given-up write or delete may still take effect when the service answers late. Once the
// application quits, no call waits at all (giveUpAtQuit()).
//
// watchReadable() listens on the session bus for collections that are unlocked and for a secret
// service that appears (from the first watch on, for the rest of the process, on a thread of its
// own), and hears of given-up calls that succeed in the end.
class SecretServiceItemStore final : public KeychainItemStore {
public:
    // The service name of the application's items.
    static constexpr std::string_view kDefaultService = "Quellstay";
    // The schema that names our items in the keyring.
    static constexpr std::string_view kSchemaName = "com.quellstay.Keychain";
    // The attribute that marks an item as a data folder's.
    static constexpr std::string_view kFolderAttribute = "folder";
    // The longest a call waits for the secret service.
    static constexpr std::chrono::milliseconds kAnswerBound { 2000 };

    // `answerBound` is how long each call waits for the secret service (kAnswerBound, unless the
    // store is not the application's own, e.g. a tool's that may wait for a busy keyring as long as
    // the bus does).
    explicit SecretServiceItemStore(std::string service = std::string(kDefaultService), std::string keyPrefix = {},
        std::optional<std::string> accessGroup = std::nullopt, std::optional<std::string> folder = std::nullopt,
        std::chrono::milliseconds answerBound = kAnswerBound);

    // The application quits, and waits for no keyring: every call still waiting for the secret
    // service is given up now, and each later call is refused at once, for the rest of the
    // process. Both fail as a call without an answer does; a given-up write may still take effect
    // when the service answers late.
    static void giveUpAtQuit();

    // How many given-up calls to the secret service still wait for their answer.
    static int unansweredCalls();

    // The "service" attribute of this store's items.
    const std::string& itemService() const noexcept { return itemService_; }

    std::unique_ptr<KeychainItemStore> withAccessGroup(std::optional<std::string> accessGroup) const override;
    std::unique_ptr<KeychainItemStore> withFolder(std::optional<std::string> folder) const override;
    std::shared_ptr<void> watchReadable(std::function<void()> handler) override;

protected:
    WriteOutcome writeItem(const std::string& account, const QByteArray& data) override;
    std::optional<QByteArray> readItem(const std::string& account) override;
    ItemRead lookupItem(const std::string& account) override;
    bool removeItem(const std::string& account) override;

private:
    std::string service_;
    std::string itemService_;
    std::chrono::milliseconds answerBound_;
};

} // namespace qst
