#pragma once

#include "QSTRepository/Account/PreferencesRepositoryProtocol.h"

#include <QString>

#include <memory>
#include <mutex>

class QSettings;

namespace qst {

// The preferences store over the application group's settings suite
// "group.com.ios.Quellstay.data" (a QSettings file of the user's configuration folder, 0600 in a
// 0700 folder).
class PreferencesRepository final : public PreferencesRepositoryProtocol {
public:
    static constexpr const char* kSuiteName = "group.com.ios.Quellstay.data";
    // A larger settings file is not read: it is set aside as damaged (DamagedFile) and the
    // store starts empty.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    // The one store of the process, made on first use.
    static PreferencesRepository& shared();

    // A store over the settings file at `path` (tests; the shared store uses the suite's file).
    explicit PreferencesRepository(const QString& path);
    ~PreferencesRepository() override;

    void setData(PreferenceKey key, const std::optional<QByteArray>& json) override;
    std::optional<QByteArray> data(PreferenceKey key) const override;
    void remove(PreferenceKey key);
    void removeAll() override;

private:
    mutable std::mutex mutex_;
    std::unique_ptr<QSettings> settings_;
    // The file was there but could neither be read nor set aside: nothing is written over it.
    bool unreadable_ = false;
};

} // namespace qst
