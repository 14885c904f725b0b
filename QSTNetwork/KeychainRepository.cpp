#include "QSTNetwork/KeychainRepository.h"

#include "QSTShared/DataFolder.h"
#include "QSTShared/DurableFile.h"
#include "QSTShared/Log.h"
#include "QSTShared/PrivateFolder.h"
#include "QSTShared/SecretRedactor.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace qst {

namespace {

constexpr qint64 kMaximumDeviceIdFileSize = 256;

// The mark of a session that was logged out, beside the device identifier's file.
QString endedSessionFileBeside(const QString& deviceIdFile)
{
    if (deviceIdFile.isEmpty()) {
        return {};
    }
    return QFileInfo(deviceIdFile).absolutePath() + QStringLiteral("/endedSession");
}

// What the mark of an ended session says of its token: its SHA-256, never the token itself.
constexpr QByteArrayView kEndedTokenPrefix = "sha256:";

QByteArray tokenFingerprint(const QByteArray& token)
{
    return kEndedTokenPrefix.toByteArray() + QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex();
}

QByteArray tokenBytes(const std::string& token)
{
    return QByteArray(token.data(), static_cast<qsizetype>(token.size()));
}

std::string_view raw(KeyChainKey key)
{
    return keyChainKeyRawValue(key);
}

// The item's bytes as text; none when they are not UTF-8.
std::optional<std::string> utf8Text(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString ignored = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return bytes.toStdString();
}

} // namespace

QString KeychainRepository::defaultDeviceIdFile()
{
    const QString folder = DataFolder::path();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/deviceId");
}

QString KeychainRepository::defaultSessionFolder()
{
    return DataFolder::path();
}

KeychainRepository::KeychainRepository(std::shared_ptr<KeychainItemStore> keychain, std::string sharedAccessGroup,
    QString deviceIdFile, QString sessionFolder)
    : keychain_(std::move(keychain)),
      sessionKeychain_(sessionFolder.isEmpty() ? keychain_
                                               : std::shared_ptr<KeychainItemStore>(keychain_->withFolder(
                                                   DataFolder::canonical(sessionFolder).toStdString()))),
      sharedAccessGroup_(std::move(sharedAccessGroup)),
      deviceIdFile_(std::move(deviceIdFile)),
      endedSessionFile_(endedSessionFileBeside(deviceIdFile_))
{
}

KeychainRepository::~KeychainRepository()
{
    const std::lock_guard lock(maskedMutex_);
    SecretRedactor::forgetSecret(maskedDeviceId_);
}

void KeychainRepository::remember(const std::string& deviceId)
{
    maskInLogs(deviceId);
    const std::lock_guard lock(maskedMutex_);
    knownDeviceId_ = deviceId;
}

std::optional<std::string> KeychainRepository::rememberedDeviceId()
{
    const std::lock_guard lock(maskedMutex_);
    return knownDeviceId_;
}

void KeychainRepository::maskInLogs(const std::string& deviceId)
{
    // The device identifier goes with requests as a credential does: no log shows it.
    const std::lock_guard lock(maskedMutex_);
    if (deviceId == maskedDeviceId_) {
        return;
    }
    SecretRedactor::registerSecret(deviceId);
    SecretRedactor::forgetSecret(maskedDeviceId_);
    maskedDeviceId_ = deviceId;
}

std::unique_ptr<KeychainItemStore> KeychainRepository::sharedGroupStore(const KeychainItemStore& store) const
{
    return store.withAccessGroup(sharedAccessGroup_);
}

bool KeychainRepository::saveAccessToken(const std::string& token)
{
    using Outcome = KeychainItemStore::WriteOutcome;
    const std::lock_guard lock(endedSessionMutex_);
    const Outcome outcome = sessionKeychain_->write(raw(KeyChainKey::accessToken), tokenBytes(token));
    const bool saved = outcome == Outcome::written;
    // The session's, kept or not.
    sessionToken_ = tokenBytes(token);
    if (saved) {
        // The ended session's token, if it was still there, has been replaced.
        clearEndedSession();
    } else if (outcome == Outcome::unanswered && !hasEndedSession()) {
        // The keychain may still take it; nothing else keeps it.
        QST_LOG_ERROR("🔑 The keychain has not answered the save of the access token; the session is restored at "
                      "the next launch if the keychain keeps it once it answers, and not otherwise");
    } else {
        // Never written anywhere else (and while a log-out's session is marked as ended, whatever
        // token the keychain holds at the next launch is taken for that session's, and removed).
        QST_LOG_ERROR("🔑 The access token could not be saved in the keychain; the session will not be restored "
                      "at the next launch");
    }
    sharedGroupStore(*sessionKeychain_)->setString(raw(KeyChainKey::accessToken), token);
    return saved;
}

KeychainItemStore::ItemRead KeychainRepository::readSessionItem(bool takeUnmarked, bool* unmarkedRead)
{
    using Outcome = KeychainItemStore::ItemRead::Outcome;
    const std::string_view key = raw(KeyChainKey::accessToken);
    KeychainItemStore::ItemRead item = sessionKeychain_->read(key);
    if (item.outcome != Outcome::missing || sessionKeychain_ == keychain_) {
        return item;
    }
    KeychainItemStore::ItemRead unmarked = keychain_->read(key);
    if (unmarked.outcome == Outcome::missing) {
        return item;
    }
    if (unmarked.outcome != Outcome::found) {
        // The keyring could not say just now whether an earlier version's token is there.
        return unmarked;
    }
    if (hasEndedSession()) {
        if (!isEndedSessionsUnmarked(unmarked.data, item)) {
            // Another data folder's: it stays for that one, and this one takes nothing while its
            // log-out is not done.
            return item;
        }
        // Kept by an earlier version for the session that a log-out here ended: it goes unused.
        QST_LOG_WARNING("🔑 The stored access token is that of a session that was logged out: it is not used");
        if (!removeUnmarkedToken()) {
            // The mark stays, and the next read tries again.
            return { Outcome::unavailable, {} };
        }
        return item;
    }
    if (unmarkedRead) {
        *unmarkedRead = true;
    }
    if (takeUnmarked) {
        adoptUnmarkedToken(unmarked.data);
    } else {
        QST_LOG_INFO("🔑 The keyring holds a session that an earlier version kept for every data folder: it stays "
                     "where it is until the service names its account");
    }
    return unmarked;
}

bool KeychainRepository::takeUnmarkedToken(const std::string& token)
{
    using Outcome = KeychainItemStore::ItemRead::Outcome;
    const std::string_view key = raw(KeyChainKey::accessToken);
    const std::lock_guard lock(endedSessionMutex_);
    if (sessionKeychain_ == keychain_ || hasEndedSession()) {
        return false;
    }
    if (sessionKeychain_->read(key).outcome != Outcome::missing) {
        // The folder keeps a session of its own since (a sign-in): it stays.
        return false;
    }
    const KeychainItemStore::ItemRead unmarked = keychain_->read(key);
    const QByteArray expected(token.data(), static_cast<qsizetype>(token.size()));
    if (unmarked.outcome != Outcome::found || unmarked.data != expected) {
        return false;
    }
    adoptUnmarkedToken(unmarked.data);
    sessionToken_ = unmarked.data;
    return true;
}

void KeychainRepository::adoptUnmarkedToken(const QByteArray& token)
{
    const std::string_view key = raw(KeyChainKey::accessToken);
    if (!sessionKeychain_->setData(key, token)) {
        QST_LOG_ERROR("🔑 The session that an earlier version kept in the keyring could not be kept as {}'s; it is "
                      "used as it is, and taken again at the next launch",
            sessionKeychain_->folder().value_or(std::string()));
        return;
    }
    sharedGroupStore(*sessionKeychain_)->setData(key, token);
    if (removeUnmarkedToken()) {
        QST_LOG_INFO("🔑 The session that an earlier version kept in the keyring for every data folder is {}'s from "
                     "now on",
            sessionKeychain_->folder().value_or(std::string()));
    } else {
        QST_LOG_WARNING("🔑 The session that an earlier version kept in the keyring is {}'s from now on, but its "
                        "earlier item could not be removed",
            sessionKeychain_->folder().value_or(std::string()));
    }
}

std::optional<std::string> KeychainRepository::getAccessToken()
{
    const std::lock_guard lock(endedSessionMutex_);
    const KeychainItemStore::ItemRead item = withoutEndedSession(readSessionItem());
    if (item.outcome != KeychainItemStore::ItemRead::Outcome::found) {
        return std::nullopt;
    }
    sessionToken_ = item.data;
    return utf8Text(item.data);
}

KeychainRepository::AccessTokenRead KeychainRepository::readAccessToken(bool takeUnmarked)
{
    using Outcome = KeychainItemStore::ItemRead::Outcome;
    const std::lock_guard lock(endedSessionMutex_);
    bool unmarked = false;
    const KeychainItemStore::ItemRead item = withoutEndedSession(readSessionItem(takeUnmarked, &unmarked));
    switch (item.outcome) {
    case Outcome::found:
        break;
    case Outcome::missing:
        return {};
    case Outcome::locked:
        return { AccessTokenRead::Status::locked, std::nullopt };
    case Outcome::unavailable:
    case Outcome::noService:
        return { AccessTokenRead::Status::unreadable, std::nullopt };
    }
    std::optional<std::string> token = utf8Text(item.data);
    if (!token) {
        return {};
    }
    if (takeUnmarked || !unmarked) {
        // The folder's session (an earlier version's item read without taking it is not, yet).
        sessionToken_ = item.data;
    }
    return { AccessTokenRead::Status::found, std::move(token), unmarked };
}

void KeychainRepository::saveDeviceId(const std::string& deviceId)
{
    maskInLogs(deviceId);
    if (keychain_->setString(raw(KeyChainKey::deviceId), deviceId)) {
        remember(deviceId);
        return;
    }
    if (keychain_->read(raw(KeyChainKey::deviceId)).outcome != KeychainItemStore::ItemRead::Outcome::noService) {
        // The keyring is there: a file would compete with what it holds.
        QST_LOG_ERROR("🔑 The device id could not be saved in the keychain; it is not kept elsewhere");
        return;
    }
    if (writeDeviceIdFile(deviceId)) {
        remember(deviceId);
        QST_LOG_ERROR("🔑 There is no keychain to keep the device id; it is kept in {} instead", deviceIdFile_);
    } else {
        QST_LOG_ERROR(
            "🔑 The device id could not be saved: there is no keychain, and {} could not be written", deviceIdFile_);
    }
}

std::string KeychainRepository::getDeviceId()
{
    using Outcome = KeychainItemStore::ItemRead::Outcome;
    if (std::optional<std::string> known = rememberedDeviceId()) {
        return *known;
    }
    const KeychainItemStore::ItemRead item = keychain_->read(raw(KeyChainKey::deviceId));
    std::optional<std::string> deviceId;
    switch (item.outcome) {
    case Outcome::found:
        deviceId = utf8Text(item.data);
        break;
    case Outcome::missing:
    case Outcome::noService:
        deviceId = readDeviceIdFile();
        break;
    case Outcome::locked:
    case Outcome::unavailable:
        // The keychain may hold one: no file stands in for it.
        break;
    }
    std::string found = deviceId.value_or(std::string());
    maskInLogs(found);
    return found;
}

KeychainRepository::DeviceIdRead KeychainRepository::establishDeviceId()
{
    using Outcome = KeychainItemStore::ItemRead::Outcome;
    using Status = DeviceIdRead::Status;
    if (std::optional<std::string> known = rememberedDeviceId()) {
        return { Status::found, std::move(*known) };
    }
    const KeychainItemStore::ItemRead item = keychain_->read(raw(KeyChainKey::deviceId));
    std::optional<std::string> stored;
    switch (item.outcome) {
    case Outcome::locked:
        QST_LOG_WARNING("🔑 The device id waits for the keyring to be unlocked");
        return { Status::locked, {} };
    case Outcome::unavailable:
        QST_LOG_WARNING("🔑 The device id waits for the keyring to answer");
        return { Status::unreadable, {} };
    case Outcome::found:
        stored = utf8Text(item.data);
        if (stored && !stored->empty()) {
            remember(*stored);
            retireDeviceIdFile(*stored);
            QST_LOG_DEBUG("📱 Device id: {}", *stored);
            return { Status::found, std::move(*stored) };
        }
        // Unreadable bytes: as if there were none.
        break;
    case Outcome::missing:
    case Outcome::noService:
        break;
    }

    const bool noKeychain = item.outcome == Outcome::noService;
    // A file of an earlier version, or of this machine without a keychain: this device's id.
    if (std::optional<std::string> kept = readDeviceIdFile()) {
        remember(*kept);
        QST_LOG_DEBUG("📱 Device id: {}", *kept);
        if (!noKeychain) {
            if (keychain_->setString(raw(KeyChainKey::deviceId), *kept)) {
                QFile::remove(deviceIdFile_);
                QST_LOG_INFO("🔑 The device id of {} is kept in the keychain from now on", deviceIdFile_);
            } else {
                QST_LOG_ERROR(
                    "🔑 The device id of {} could not be moved to the keychain; the file stays", deviceIdFile_);
            }
        }
        return { Status::found, std::move(*kept) };
    }

    const std::string made = makeDeviceId();
    maskInLogs(made);
    QST_LOG_DEBUG("📱 Device id doesn't exist, generate new one: {}", made);
    if (noKeychain) {
        if (writeDeviceIdFile(made)) {
            QST_LOG_ERROR("🔑 There is no keychain to keep the device id; it is kept in {} instead", deviceIdFile_);
        } else {
            QST_LOG_ERROR("🔑 There is no keychain to keep the device id, and {} could not be written: it lasts "
                          "until the application quits",
                deviceIdFile_);
        }
        remember(made);
        return { Status::made, made };
    }
    if (!keychain_->setString(raw(KeyChainKey::deviceId), made)) {
        // Never used unsaved: the next launch would make yet another.
        QST_LOG_ERROR("🔑 The new device id could not be saved in the keychain; it is made again later");
        maskInLogs(std::string());
        return { Status::unreadable, {} };
    }
    remember(made);
    return { Status::made, made };
}

std::shared_ptr<void> KeychainRepository::watchKeyring(std::function<void()> handler)
{
    return keychain_->watchReadable(std::move(handler));
}

void KeychainRepository::retireDeviceIdFile(const std::string& keychainDeviceId) const
{
    if (deviceIdFile_.isEmpty() || !QFile::exists(deviceIdFile_)) {
        return;
    }
    const std::optional<std::string> kept = readDeviceIdFile();
    if (!QFile::remove(deviceIdFile_)) {
        QST_LOG_ERROR("🔑 The device id file {} could not be removed", deviceIdFile_);
        return;
    }
    if (kept == keychainDeviceId) {
        QST_LOG_INFO("🔑 The device id file {} repeated the keychain's and was removed", deviceIdFile_);
    } else {
        // Written while the keychain could not be read: the keychain's is the device the account
        // knows.
        QST_LOG_WARNING("🔑 The device id file {} did not hold the keychain's device id; the keychain's is kept and "
                        "the file removed",
            deviceIdFile_);
    }
}

std::optional<bool> KeychainRepository::getFirstLaunch()
{
    return keychain_->getBool(raw(KeyChainKey::firstLaunch));
}

void KeychainRepository::setFirstLaunch(bool value)
{
    keychain_->setBool(raw(KeyChainKey::firstLaunch), value);
}

std::optional<bool> KeychainRepository::getShouldTrackChangeScreen()
{
    return keychain_->getBool(raw(KeyChainKey::shouldTrackChangeScreen));
}

void KeychainRepository::setShouldTrackChangeScreen(bool value)
{
    keychain_->setBool(raw(KeyChainKey::shouldTrackChangeScreen), value);
}

bool KeychainRepository::deleteAccessToken()
{
    const std::lock_guard lock(endedSessionMutex_);
    // First the mark: should the keychain not answer now, no later launch resumes the session. It
    // names the session's token (as read or saved here) where it is known.
    const bool marked = markEndedSession(std::exchange(sessionToken_, std::nullopt));
    if (removeStoredToken(true)) {
        clearEndedSession();
        return true;
    }
    if (marked) {
        QST_LOG_WARNING("🔑 The access token could not be removed from the keychain now; it is removed as soon as "
                        "the keychain answers, and no launch resumes the session meanwhile");
    } else {
        QST_LOG_ERROR("🔑 The access token could not be removed from the keychain, and the log-out could not be "
                      "marked in {}: the next launch may resume the session",
            endedSessionFile_);
    }
    return false;
}

bool KeychainRepository::retryAccessTokenRemoval()
{
    const std::lock_guard lock(endedSessionMutex_);
    if (!hasEndedSession()) {
        return true;
    }
    if (!removeStoredToken(false)) {
        return false;
    }
    QST_LOG_INFO("🔑 The access token of the ended session was removed from the keychain");
    clearEndedSession();
    return true;
}

bool KeychainRepository::removeStoredToken(bool atLogOut)
{
    using Outcome = KeychainItemStore::ItemRead::Outcome;
    if (sessionKeychain_ == keychain_) {
        return removeTokenOf(*sessionKeychain_);
    }
    const std::string_view key = raw(KeyChainKey::accessToken);
    const KeychainItemStore::ItemRead own = sessionKeychain_->read(key);
    const KeychainItemStore::ItemRead unmarked = keychain_->read(key);
    if (atLogOut && !endedSessionToken()) {
        // The session's token was not read or saved here: it is the folder's item, or, where the
        // folder holds none, the earlier version's item that the session was used from. The mark
        // names it, so that a later attempt tells it from another folder's.
        if (own.outcome == Outcome::found) {
            markEndedSession(own.data);
        } else if (own.outcome == Outcome::missing && unmarked.outcome == Outcome::found) {
            markEndedSession(unmarked.data);
        }
    }
    bool gone = removeTokenOf(*sessionKeychain_);
    if (unmarked.outcome == Outcome::found) {
        // The item of no folder that an earlier version kept is this session's too where it holds
        // the ended session's token (a take whose removal the keyring refused, or the session used
        // from it): the folder would take it again at its next read, so it goes as well. One that
        // holds another token is another folder's, and stays.
        if (isEndedSessionsUnmarked(unmarked.data, own)) {
            gone = removeUnmarkedToken() && gone;
        } else if (!endedSessionToken() && own.outcome != Outcome::found) {
            // Which session the folder's item held, the keyring could not say: the copy may be its.
            gone = false;
        }
    } else if (unmarked.outcome != Outcome::missing) {
        // Whether an earlier version's copy is there, the keyring could not say just now.
        gone = false;
    }
    return gone;
}

bool KeychainRepository::isEndedSessionsUnmarked(
    const QByteArray& unmarked, const KeychainItemStore::ItemRead& own) const
{
    using Outcome = KeychainItemStore::ItemRead::Outcome;
    if (const std::optional<QByteArray> ended = endedSessionToken()) {
        return tokenFingerprint(unmarked) == *ended;
    }
    // A mark that names no token (an earlier version's, or a log-out that could read none): the
    // item is the session's where the folder holds the same token, or none.
    return own.outcome == Outcome::missing || (own.outcome == Outcome::found && own.data == unmarked);
}

bool KeychainRepository::removeUnmarkedToken()
{
    return removeTokenOf(*keychain_);
}

bool KeychainRepository::removeTokenOf(KeychainItemStore& keychain) const
{
    using Outcome = KeychainItemStore::ItemRead::Outcome;
    const std::string_view key = raw(KeyChainKey::accessToken);
    // Every store the token was saved in; each is tried even when an earlier one refused.
    const std::unique_ptr<KeychainItemStore> shared = sharedGroupStore(keychain);
    bool gone = true;
    for (KeychainItemStore* store : { &keychain, shared.get() }) {
        // A keyring may take a delete and keep a locked item all the same: gone only when a read
        // back says so.
        const bool deleted = store->deleteItem(key);
        gone = deleted && store->read(key).outcome == Outcome::missing && gone;
    }
    return gone;
}

KeychainItemStore::ItemRead KeychainRepository::withoutEndedSession(KeychainItemStore::ItemRead item)
{
    using Outcome = KeychainItemStore::ItemRead::Outcome;
    if ((item.outcome != Outcome::found && item.outcome != Outcome::missing) || !hasEndedSession()) {
        return item;
    }
    if (item.outcome == Outcome::found) {
        QST_LOG_WARNING("🔑 The stored access token is that of a session that was logged out: it is not used");
    }
    // The default store may be empty while the shared group still holds its copy: the mark goes
    // only once neither holds a token.
    if (!removeStoredToken(false)) {
        // Reads as none all the same: the mark stays, and the next read tries again.
        return KeychainItemStore::ItemRead {};
    }
    QST_LOG_INFO("🔑 The access token of the ended session was removed from the keychain");
    clearEndedSession();
    return KeychainItemStore::ItemRead {};
}

bool KeychainRepository::hasEndedSession() const
{
    return !endedSessionFile_.isEmpty() && QFile::exists(endedSessionFile_);
}

bool KeychainRepository::markEndedSession(const std::optional<QByteArray>& token) const
{
    if (endedSessionFile_.isEmpty()) {
        return false;
    }
    if (!PrivateFolder::make(QFileInfo(endedSessionFile_).absolutePath())) {
        return false;
    }
    QSaveFile file(endedSessionFile_);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // That it is there says that the session ended; the fingerprint, which session it was.
    file.write("logged out\n");
    if (token) {
        file.write(tokenFingerprint(*token) + '\n');
    }
    if (!file.commit()) {
        return false;
    }
    PrivateFolder::secureFile(endedSessionFile_);
    return true;
}

std::optional<QByteArray> KeychainRepository::endedSessionToken() const
{
    QFile file(endedSessionFile_);
    if (endedSessionFile_.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // A few lines at most.
    for (const QByteArray& line : file.read(1024).split('\n')) {
        if (line.startsWith(kEndedTokenPrefix)) {
            return line.trimmed();
        }
    }
    return std::nullopt;
}

void KeychainRepository::clearEndedSession() const
{
    if (hasEndedSession() && !QFile::remove(endedSessionFile_)) {
        QST_LOG_ERROR("🔑 The mark of an ended session, {}, could not be removed", endedSessionFile_);
    }
}

void KeychainRepository::setValue(const std::string& key, const std::string& value)
{
    sharedGroupStore(*keychain_)->setString(key, value);
}

void KeychainRepository::deleteValue(KeyChainKey key)
{
    sharedGroupStore(*keychain_)->deleteItem(raw(key));
}

std::optional<std::string> KeychainRepository::readDeviceIdFile() const
{
    if (deviceIdFile_.isEmpty()) {
        return std::nullopt;
    }
    QFile file(deviceIdFile_);
    if (!file.exists()) {
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        QST_LOG_ERROR("🔑 The device id file {} could not be read: {}", deviceIdFile_, file.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = file.read(kMaximumDeviceIdFileSize + 1).trimmed();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (bytes.isEmpty() || bytes.size() > kMaximumDeviceIdFileSize || decoder.hasError() || bytes.contains('\n')) {
        QST_LOG_ERROR("🔑 The device id file {} is damaged; it is ignored", deviceIdFile_);
        return std::nullopt;
    }
    return bytes.toStdString();
}

bool KeychainRepository::writeDeviceIdFile(const std::string& deviceId) const
{
    if (deviceIdFile_.isEmpty()) {
        return false;
    }
    // Owner only, its folder made where missing (and followed where it is a link to the user's
    // own); a write that fails (a full disk) reports why and leaves no empty file behind, which
    // would make this machine a new device at the next launch.
    if (const DurableFile::Result failure = DurableFile::replace(deviceIdFile_, QByteArray::fromStdString(deviceId))) {
        QST_LOG_ERROR("🔑 {}", failure->message);
        return false;
    }
    return true;
}

} // namespace qst
