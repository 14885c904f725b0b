#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace qst {

// Finds the file of a named icon the way the XDG icon theme rules do: in the given theme, the
// themes it inherits from and "hicolor", in each base directory in turn, then among the loose
// pixmaps. Of the sizes a theme offers, the one nearest to the wanted size wins; only formats
// this machine can read are taken.
//
// The first look-up in a theme reads the theme's folders once (their file names) into an index of
// the theme's icons by name: each later look-up is one search of that index per theme of the
// chain, whether the theme has the icon or not. The disk is asked again only for a name that may
// be a link, to follow it. One instance is used by one thread at a time (it keeps the indexes it
// has made); any thread.
class IconThemeLookup {
public:
    static constexpr int kWantedSize = 64;

    // The base directories of this session: ~/.icons, $XDG_DATA_HOME/icons, the icons folders of
    // $XDG_DATA_DIRS, then the pixmaps folders of $XDG_DATA_DIRS.
    static QStringList defaultBaseDirectories();

    explicit IconThemeLookup(QString themeName, QStringList baseDirectories = defaultBaseDirectories());
    ~IconThemeLookup();

    // The file of `icon`: the path itself when it is an absolute path to a file, else the best
    // file of that name. No value when there is none.
    std::optional<QString> find(const QString& icon) const;

private:
    // The icons of a set of folders by name: for each name, where files of it lie, best first.
    struct IconIndex;

    struct ThemeIndex {
        bool exists = false;
        QStringList inherits;
        QStringList directories; // best size first
        std::unique_ptr<IconIndex> icons; // made at the first look-up in the theme
    };

    ThemeIndex& themeIndex(const QString& theme) const;
    std::optional<QString> findInTheme(const QString& theme, const QString& name, QStringList& visited) const;
    // Reads `folders` (best first) into an index.
    std::unique_ptr<IconIndex> indexOf(const QStringList& folders) const;

    QString themeName_;
    QStringList baseDirectories_;
    QStringList extensions_;
    mutable std::map<QString, ThemeIndex> themes_;
    // The loose icons right in the base directories.
    mutable std::unique_ptr<IconIndex> loose_;
};

} // namespace qst
