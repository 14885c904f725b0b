#include "QSTNetwork/KeychainRepository.h"

#include "QSTShared/Log.h"
#include "QSTShared/PrivateFolder.h"
#include "QSTShared/SecretRedactor.h"
#include "QSTShared/SharedStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

namespace qst {

namespace {

constexpr qint64 kMaximumDeviceIdFileSize = 256;

std::string_view raw(KeyChainKey key)
{
    return keyChainKeyRawValue(key);
}

} // namespace

QString KeychainRepository::defaultDeviceIdFile()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = QString::fromUtf8(
        SharedStrings::appFolderName.data(), static_cast<qsizetype>(SharedStrings::appFolderName.size()));
    return data + QLatin1Char('/') + folder + QStringLiteral("/deviceId");
}

KeychainRepository::KeychainRepository(
    std::shared_ptr<KeychainItemStore> keychain, std::string sharedAccessGroup, QString deviceIdFile)
    : keychain_(std::move(keychain)),
      sharedAccessGroup_(std::move(sharedAccessGroup)),
      deviceIdFile_(std::move(deviceIdFile))
{
}

KeychainRepository::~KeychainRepository()
{
    const std::lock_guard lock(maskedMutex_);
    SecretRedactor::forgetSecret(maskedDeviceId_);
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

std::unique_ptr<KeychainItemStore> KeychainRepository::sharedGroupStore() const
{
    return keychain_->withAccessGroup(sharedAccessGroup_);
}

void KeychainRepository::saveAccessToken(const std::string& token)
{
    if (!keychain_->setString(raw(KeyChainKey::accessToken), token)) {
        // Never written anywhere else: without a keychain the session is not restored next time.
        QST_LOG_ERROR("🔑 The access token could not be saved in the keychain; the session will not be restored "
                      "at the next launch");
    }
    sharedGroupStore()->setString(raw(KeyChainKey::accessToken), token);
}

std::optional<std::string> KeychainRepository::getAccessToken()
{
    return keychain_->getString(raw(KeyChainKey::accessToken));
}

KeychainRepository::AccessTokenRead KeychainRepository::readAccessToken()
{
    using Outcome = KeychainItemStore::ItemRead::Outcome;
    const KeychainItemStore::ItemRead item = keychain_->read(raw(KeyChainKey::accessToken));
    if (item.outcome == Outcome::unavailable) {
        return { AccessTokenRead::Status::unreadable, std::nullopt };
    }
    if (item.outcome == Outcome::missing) {
        return {};
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString ignored = decoder.decode(item.data);
    if (decoder.hasError()) {
        return {};
    }
    return { AccessTokenRead::Status::found, item.data.toStdString() };
}

void KeychainRepository::saveDeviceId(const std::string& deviceId)
{
    maskInLogs(deviceId);
    if (keychain_->setString(raw(KeyChainKey::deviceId), deviceId)) {
        return;
    }
    if (writeDeviceIdFile(deviceId)) {
        QST_LOG_ERROR("🔑 The keychain could not keep the device id; it is kept in {} instead", deviceIdFile_);
    } else {
        QST_LOG_ERROR("🔑 The device id could not be saved in the keychain nor in {}", deviceIdFile_);
    }
}

std::string KeychainRepository::getDeviceId()
{
    std::optional<std::string> deviceId = keychain_->getString(raw(KeyChainKey::deviceId));
    if (!deviceId) {
        deviceId = readDeviceIdFile();
    }
    std::string found = deviceId.value_or(std::string());
    maskInLogs(found);
    return found;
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

void KeychainRepository::deleteAccessToken()
{
    keychain_->deleteItem(raw(KeyChainKey::accessToken));
    sharedGroupStore()->deleteItem(raw(KeyChainKey::accessToken));
}

void KeychainRepository::setValue(const std::string& key, const std::string& value)
{
    sharedGroupStore()->setString(key, value);
}

void KeychainRepository::deleteValue(KeyChainKey key)
{
    sharedGroupStore()->deleteItem(raw(key));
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
    const QFileInfo info(deviceIdFile_);
    if (!PrivateFolder::make(info.absolutePath())) {
        return false;
    }
    QSaveFile file(deviceIdFile_);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QByteArray bytes = QByteArray::fromStdString(deviceId);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        return false;
    }
    QFile::setPermissions(deviceIdFile_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

} // namespace qst
