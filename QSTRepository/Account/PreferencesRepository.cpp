#include "QSTRepository/Account/PreferencesRepository.h"

#include "QSTShared/Log.h"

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

} // namespace

PreferencesRepository& PreferencesRepository::shared()
{
    static PreferencesRepository repository(suitePath());
    return repository;
}

PreferencesRepository::PreferencesRepository(const QString& path)
    : settings_(std::make_unique<QSettings>(path, QSettings::IniFormat))
{
}

PreferencesRepository::~PreferencesRepository() = default;

void PreferencesRepository::setData(PreferenceKey key, const std::optional<QByteArray>& json)
{
    const std::lock_guard lock(mutex_);
    if (json) {
        settings_->setValue(keyName(key), *json);
    } else {
        settings_->remove(keyName(key));
    }
    settings_->sync();
    if (settings_->status() != QSettings::NoError) {
        QST_LOG_ERROR("Preferences could not be written to {}", settings_->fileName());
    }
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
