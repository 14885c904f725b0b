#pragma once

#include <QString>

#include <optional>

namespace qst {

// One desktop entry file (".desktop") of the XDG application directories: the display name and
// identifier under which the installed-applications catalogue lists an application and the
// workspace names it while it runs. Both read them here, so that a rule made from the catalogue
// matches the running application.
//
// Only the "[Desktop Entry]" group is read, and of it only what naming and listing use: the other
// keys, localized ones included, are not kept. Values are taken as written apart from the escapes
// of the format (\s \n \t \r \\); localized keys such as "Name[de]" are not used, so the name is
// the same whatever the user's language.
struct DesktopEntry {
    // The desktop-file id without ".desktop": the file's path below its applications directory
    // with "/" replaced by "-" ("firefox-esr", "org.gnome.Calculator", "kde4-okular").
    QString id;
    QString name; // Name=
    QString icon; // Icon=: a theme icon name or an absolute file path
    QString startupWMClass; // StartupWMClass=
    // The file name of the program that "TryExec=" names, or else "Exec=" (see programOf), such
    // as "firefox-esr"; empty when neither names one.
    QString executable;
    bool applicationType = false; // Type=Application (not "Link" or "Directory")
    bool hidden = false; // Hidden=true: the entry counts as deleted, and hides entries of the same id after it
    bool noDisplay = false; // NoDisplay=true: an application that is not shown in menus

    // An application that can name a running program: a visible entry of type Application with a
    // name. NoDisplay ones count: they are not in menus but still run.
    bool isApplication() const;

    // An application the user can pick: isApplication() and shown in menus.
    bool isListedApplication() const;

    bool operator==(const DesktopEntry&) const = default;

    // The largest file read as an entry: entries are a few kilobytes, and anything far larger is
    // not one.
    static constexpr qint64 kMaximumFileSize = 256 * 1024;

    // Reads the regular file at `path` as the entry `id`, into a buffer of the file's size. No
    // value when the file cannot be read, is not a regular file, is larger than
    // kMaximumFileSize, or parse() gives none.
    static std::optional<DesktopEntry> read(const QString& path, const QString& id);

    // Parses the text of a desktop entry file. A line that is not UTF-8 is left out, its key as if
    // it were not there (a translation, an "Exec=" that cannot be read costs that key only). No
    // value when there is no "[Desktop Entry]" group, or its "Name=" or "Type=" cannot be read.
    static std::optional<DesktopEntry> parse(const QByteArray& contents, const QString& id);

    // The desktop-file id of the file at `path` below `applicationsDirectory`; empty when the path
    // is not a ".desktop" file below it.
    static QString fileId(const QString& applicationsDirectory, const QString& path);

    // The file name of the program that an "Exec=" value runs, its escapes already undone
    // ("env A=1 /usr/bin/foo %U" gives "foo"); empty when it names none.
    static QString programOf(const QString& exec);
};

} // namespace qst
