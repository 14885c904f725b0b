#include "QSTRepository/Account/PreferencesRepository.h"

#include "QSTShared/DamagedFile.h"
#include "QSTShared/Log.h"
#include "QSTShared/PrivateFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace qst {

namespace {

QString keyName(PreferenceKey key)
{
    const auto raw = preferenceKeyRawValue(key);
    return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

QString suitePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Quellstay/")
        + QString::fromLatin1(PreferencesRepository::kSuiteName) + QStringLiteral(".ini");
}

// The names under which earlier versions kept copies of an unreadable file.
const QStringList kOlderCopies { QStringLiteral(".unreadable") };

// QSettings reads the whole file at once: a file larger than any the store writes is damaged, and
// is set aside unread (DamagedFile). The store then starts empty.
QString prepared(const QString& path)
{
    const QFileInfo info(path);
    PrivateFolder::make(info.absolutePath());
    DamagedFile::removeOldCopies(path, kOlderCopies);
    if (!info.isFile()) {
        return path;
    }
    if (info.size() > PreferencesRepository::kMaxFileBytes) {
        const QString aside = DamagedFile::setAside(path, kOlderCopies);
        if (aside.isEmpty()) {
            QST_LOG_ERROR("The preferences file {} is larger than {} MB and could not be set aside: it is not read",
                path, PreferencesRepository::kMaxFileBytes / (1024 * 1024));
            // An empty store over no file: nothing of it is read or written.
            return QString();
        }
        QST_LOG_ERROR("The preferences file {} is larger than {} MB: set aside as {} unread; the preferences start "
                      "empty",
            path, PreferencesRepository::kMaxFileBytes / (1024 * 1024), aside);
        return path;
    }
    PrivateFolder::secureFile(path);
    return path;
}

// Why the settings file could not be read or written, as the log says it.
const char* problemOf(QSettings::Status status)
{
    return status == QSettings::FormatError ? "it is not a valid INI file" : "it cannot be opened";
}

} // namespace

PreferencesRepository& PreferencesRepository::shared()
{
    static PreferencesRepository repository(suitePath());
    return repository;
}

PreferencesRepository::PreferencesRepository(const QString& path)
    : settings_(std::make_unique<QSettings>(prepared(path), QSettings::IniFormat))
{
    // The file is read here. QSettings would write over a file it could not read and lose what
    // it held: such a file is kept aside and the store starts empty; when it cannot be moved, the
    // store keeps nothing rather than write over it.
    const QSettings::Status status = settings_->status();
    if (status == QSettings::NoError) {
        return;
    }
    const QString file = settings_->fileName();
    if (const QString aside = DamagedFile::setAside(file, kOlderCopies); !aside.isEmpty()) {
        QST_LOG_ERROR("Preferences could not be read from {} ({}): the file was set aside as {} and the preferences "
                      "start empty",
            file, problemOf(status), aside);
        settings_ = std::make_unique<QSettings>(file, QSettings::IniFormat);
        return;
    }
    unreadable_ = true;
    QST_LOG_ERROR("Preferences could not be read from {}: {}", file, problemOf(status));
}

PreferencesRepository::~PreferencesRepository() = default;

void PreferencesRepository::setData(PreferenceKey key, const std::optional<QByteArray>& json)
{
    const std::lock_guard lock(mutex_);
    if (unreadable_) {
        QST_LOG_ERROR("Preferences could not be saved: {} could not be read", settings_->fileName());
        return;
    }
    if (json) {
        settings_->setValue(keyName(key), *json);
    } else {
        settings_->remove(keyName(key));
    }
    settings_->sync();
    if (settings_->status() != QSettings::NoError) {
        QST_LOG_ERROR("Preferences could not be written to {}", settings_->fileName());
    }
    // The user's alone: QSettings writes a new file with the default rights.
    PrivateFolder::secureFile(settings_->fileName());
}

std::optional<QByteArray> PreferencesRepository::data(PreferenceKey key) const
{
    const std::lock_guard lock(mutex_);
    const QVariant value = settings_->value(keyName(key));
    if (value.typeId() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    return value.toByteArray();
}

void PreferencesRepository::remove(PreferenceKey key)
{
    setData(key, std::nullopt);
}

void PreferencesRepository::removeAll()
{
    for (const auto key : kAllPreferenceKeys) {
        remove(key);
    }
}

} // namespace qst
