#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace qst::baseline {

// qst::IconThemeLookup as it was before it read each theme folder once: every candidate file
// (each folder of each theme, in each base directory, with each extension) is asked for on disk.
// Kept so that the benchmark prints both figures in one run; same interface and answers.
class BaselineIconThemeLookup {
public:
    static constexpr int kWantedSize = 64;

    static QStringList defaultBaseDirectories();

    explicit BaselineIconThemeLookup(QString themeName, QStringList baseDirectories = defaultBaseDirectories());

    std::optional<QString> find(const QString& icon) const;

private:
    struct ThemeIndex {
        bool exists = false;
        QStringList inherits;
        QStringList directories; // best size first
    };

    const ThemeIndex& themeIndex(const QString& theme) const;
    std::optional<QString> findInTheme(const QString& theme, const QString& name, QStringList& visited) const;
    std::optional<QString> findFile(const QString& directory, const QString& name) const;

    QString themeName_;
    QStringList baseDirectories_;
    QStringList extensions_;
    mutable std::map<QString, ThemeIndex> themes_;
};

} // namespace qst::baseline
