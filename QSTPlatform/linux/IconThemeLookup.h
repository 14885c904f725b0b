#pragma once

#include <QString>
#include <QStringList>

#include <QHash>

#include <map>
#include <optional>

namespace qst {

// Finds the file of a named icon the way the XDG icon theme rules do: in the given theme, the
// themes it inherits from and "hicolor", in each base directory in turn, then among the loose
// pixmaps. Of the sizes a theme offers, the one nearest to the wanted size wins; only formats
// this machine can read are taken.
//
// Reads each folder it looks in once (its file names, kept in memory) and asks the disk again
// only for a name that may be a link, to follow it. One instance is used by one thread at a time
// (it keeps the theme indexes and the folders it has read); any thread.
class IconThemeLookup {
public:
    static constexpr int kWantedSize = 64;

    // The base directories of this session: ~/.icons, $XDG_DATA_HOME/icons, the icons folders of
    // $XDG_DATA_DIRS, then the pixmaps folders of $XDG_DATA_DIRS.
    static QStringList defaultBaseDirectories();

    explicit IconThemeLookup(QString themeName, QStringList baseDirectories = defaultBaseDirectories());

    // The file of `icon`: the path itself when it is an absolute path to a file, else the best
    // file of that name. No value when there is none.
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

    // The names in one folder: true for a regular file, false for a name whose kind the listing
    // did not tell (a link, say) until it has been looked at.
    using Folder = QHash<QString, bool>;
    Folder& folder(const QString& path) const;

    QString themeName_;
    QStringList baseDirectories_;
    QStringList extensions_;
    mutable std::map<QString, ThemeIndex> themes_;
    mutable QHash<QString, Folder> folders_;
};

} // namespace qst
