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
// The session is the data folder's: its access token items carry the folder's mark (the folder's
// path as the system resolves it, DataFolder::canonical(): one folder reached by two spellings is
// one folder), so that two data folders of one user (another HOME, another XDG_DATA_HOME) each
// keep a session of their own in the one keyring, and neither reads nor replaces nor removes the
// other's.
// Earlier versions kept one token item for the user, without a mark: a folder that holds no token
// of its own takes that one as its own at its first read (the first folder to read it after the
// update: an installation with one folder keeps its session), and the unmarked item goes; a folder
// that keeps an account reads it without taking it, and takes it only once the service has named
// that account as the token's (takeUnmarkedToken()), so that another folder's is left to it. The
// device identifier and the flags carry no mark: the device is the machine, whichever folder.
//
// The access token lives only in the keychain. The device identifier is made once, when the
// keychain is readable and holds none (establishDeviceId()), and is remembered for the life of the
// repository once known. Only where there is no secret service at all does it go to a file in
// the application's data folder instead (0600 in a 0700 folder), so that a machine without a
// keyring keeps one device across launches. While the keychain is locked or does not answer,
// nothing is made and no file is read: the keychain may hold an identifier of its own.
//
// Earlier versions wrote that file whenever the keychain could not keep the identifier. Such a
// file is still this device's identifier where the keychain, readable, holds none: establishing
// takes it into the keychain and removes the file. Where the keychain holds one, the keychain's
// stays this device's and the file is removed. The identifier is masked in the logs all the same.
//
// A log-out is for good even when the keychain cannot remove the token at that moment (locked,
// or too slow to answer): before the token is deleted, a mark is written beside the device
// identifier's file ("endedSession"), and it goes only once the token is known to be gone, or
// replaced by the token of a new sign-in. While the mark is there, a stored token is the ended
// session's: a read deletes it and reports none, so that no launch resumes that session. A log-out
// ends every copy of the session that the folder could take: an earlier version's item of no folder
// that holds the same token (its take having been refused by the keyring, or the session used from
// it) goes with the folder's. The mark names that token by its fingerprint (its SHA-256, never the
// token), so that an attempt made later, when the folder's own item may be gone already, removes
// only an item of no folder that holds it, never one that holds another folder's session.
class KeychainRepository : public KeychainRepositoryProtocol {
public:
    // The shared access group: the developer team identifier and the product's keychain name.
    static constexpr std::string_view kSharedAccessGroup = "QSTDESKTOP.com.ios.Quellstay.keychain";

    // "Quellstay/deviceId" in the user's data folder.
    static QString defaultDeviceIdFile();
    // The folder whose session it keeps: the user's data folder.
    static QString defaultSessionFolder();

    // The mark of an ended session lies in the device identifier file's folder; none is kept
    // without that file. The session is `sessionFolder`'s; without one (no data location), the
    // token items carry no folder's mark.
    explicit KeychainRepository(std::shared_ptr<KeychainItemStore> keychain,
        std::string sharedAccessGroup = std::string(kSharedAccessGroup), QString deviceIdFile = defaultDeviceIdFile(),
        QString sessionFolder = defaultSessionFolder());
    ~KeychainRepository() override;

    // Saves the token in the default store, then in the shared access group; true when the
    // default store took it. A token saved replaces the ended session's, whose mark then goes.
    bool saveAccessToken(const std::string& token) override;
    // None while an ended session's token is still stored (it is deleted on the way).
    std::optional<std::string> getAccessToken() override;
    // A token that is not UTF-8 reads as missing, as through getAccessToken; so does the token of
    // an ended session, which is deleted on the way.
    AccessTokenRead readAccessToken(bool takeUnmarked = true) override;
    bool takeUnmarkedToken(const std::string& token) override;
    // Saves it in the keychain; in the file only when there is no secret service at all.
    void saveDeviceId(const std::string& deviceId) override;
    // The identifier once known; else as the keychain holds it now (the file's where the keychain
    // holds none or there is none), the empty text when there is none or it can't be read.
    std::string getDeviceId() override;
    DeviceIdRead establishDeviceId() override;
    std::shared_ptr<void> watchKeyring(std::function<void()> handler) override;
    std::optional<bool> getFirstLaunch() override;
    virtual std::optional<bool> getShouldTrackChangeScreen();
    virtual void setShouldTrackChangeScreen(bool value);
    void setFirstLaunch(bool value) override;
    // Marks the session as ended, then deletes the token from the default store and from the
    // shared access group. True, and the mark gone, once both stores are known to hold no token;
    // otherwise the mark stays, and the token is deleted from both at a later read or retry.
    bool deleteAccessToken() override;
    // Deletes the ended session's token from both stores again; true, and the mark gone, once a
    // read back of both finds none (or no session is marked as ended).
    bool retryAccessTokenRemoval() override;
    // Writes `value` under `key` in the shared access group.
    virtual void setValue(const std::string& key, const std::string& value);
    // Deletes the item of `key` in the shared access group.
    virtual void deleteValue(KeyChainKey key);

    KeychainItemStore& keychain() const noexcept { return *keychain_; }
    // The store of the session's items: the data folder's.
    KeychainItemStore& sessionKeychain() const noexcept { return *sessionKeychain_; }
    const std::string& sharedAccessGroup() const noexcept { return sharedAccessGroup_; }

private:
    // `store`'s copy in the shared access group.
    std::unique_ptr<KeychainItemStore> sharedGroupStore(const KeychainItemStore& store) const;
    // The folder's token item as read just now. Where the folder holds none, the token item that an
    // earlier version kept for every folder becomes this folder's on the way; while a session is
    // marked as ended, that item is the ended session's, and goes.
    // Without `takeUnmarked`, that item stays where it is and `unmarked` says that it was read.
    KeychainItemStore::ItemRead readSessionItem(bool takeUnmarked = true, bool* unmarked = nullptr);
    // Keeps `token`, read from the item of no folder, as the folder's and removes that item.
    void adoptUnmarkedToken(const QByteArray& token);
    // Removes the token items of no folder, here and in the shared access group; true once gone.
    bool removeUnmarkedToken();
    // Deletes the token from `keychain` and from its copy in the shared access group and reads both
    // back: true when it is known to be gone from both.
    bool removeTokenOf(KeychainItemStore& keychain) const;
    std::optional<std::string> readDeviceIdFile() const;
    bool writeDeviceIdFile(const std::string& deviceId) const;

    void maskInLogs(const std::string& deviceId);
    // Remembers the identifier for the life of the repository.
    void remember(const std::string& deviceId);
    std::optional<std::string> rememberedDeviceId();
    // Removes a file that an earlier version wrote beside the identifier the keychain holds.
    void retireDeviceIdFile(const std::string& keychainDeviceId) const;

    bool hasEndedSession() const;
    // Marks the session as ended; the mark names `token` (by its fingerprint) when given.
    bool markEndedSession(const std::optional<QByteArray>& token) const;
    // The fingerprint of the ended session's token, where the mark names it.
    std::optional<QByteArray> endedSessionToken() const;
    void clearEndedSession() const;
    // Removes the folder's token, here and in the shared access group, with the earlier version's
    // item of no folder where that holds the ended session's token; true once all of them are gone.
    // `atLogOut`: the log-out's own attempt, which names the ended session's token in the mark
    // when the mark does not yet.
    bool removeStoredToken(bool atLogOut);
    // While a session is marked as ended: whether `unmarked`, the token of the earlier version's
    // item of no folder, is that session's (`own` being the folder's item as read just now).
    bool isEndedSessionsUnmarked(const QByteArray& unmarked, const KeychainItemStore::ItemRead& own) const;
    // While a session is marked as ended: `item` is the stored token just read; it is deleted and
    // reads as missing. Otherwise `item` as it is.
    KeychainItemStore::ItemRead withoutEndedSession(KeychainItemStore::ItemRead item);

    std::shared_ptr<KeychainItemStore> keychain_;
    // The folder's items (keychain_ itself without a folder).
    std::shared_ptr<KeychainItemStore> sessionKeychain_;
    std::string sharedAccessGroup_;
    QString deviceIdFile_;
    QString endedSessionFile_;
    // The mark is written, read and removed by one thread at a time.
    mutable std::mutex endedSessionMutex_;
    // The device identifier last read or saved, masked in every log record while this lives.
    std::mutex maskedMutex_;
    std::string maskedDeviceId_;
    // This device's identifier, once established or saved.
    std::optional<std::string> knownDeviceId_;
    // The token of the folder's session as last read, saved or taken here, until a log-out; under
    // endedSessionMutex_.
    std::optional<QByteArray> sessionToken_;
};

} // namespace qst
