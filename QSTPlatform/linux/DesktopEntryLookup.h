#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QFileSystemWatcher;

namespace qst {

// The installed applications' desktop entries, by desktop-file id, for naming the application
// that owns a window. Reads the "applications" folders of the XDG data directories (the user's
// first; an id found in an earlier folder hides the same id further on), folders below them
// included ("kde/app.desktop" has the id "kde-app"). Entries that are hidden or are not
// applications are left out.
//
// Read on first use and again after a change in one of the folders. Main thread only.
class DesktopEntryLookup {
public:
    struct Entry {
        // The desktop-file id, such as "firefox-esr" or "org.gnome.TextEditor".
        QString id;
        // "Name=", in the user's language where the entry has it.
        QString name;
        // "StartupWMClass=", when present.
        QString startupWMClass;
        // The file name of the program that "TryExec=" or "Exec=" names, such as "firefox-esr".
        QString executable;
    };

    // The "applications" folders of $XDG_DATA_HOME and $XDG_DATA_DIRS, in order of precedence.
    static QStringList standardApplicationFolders();

    // The user's language for messages as the locale environment gives it ("de_DE.UTF-8"), or
    // empty for the untranslated texts.
    static QString messagesLocale();

    // Reads `folders`, naming entries in the language of `locale`.
    explicit DesktopEntryLookup(
        QStringList folders = standardApplicationFolders(), QString locale = messagesLocale(), bool watch = true);
    ~DesktopEntryLookup();

    DesktopEntryLookup(const DesktopEntryLookup&) = delete;
    DesktopEntryLookup& operator=(const DesktopEntryLookup&) = delete;

    // The entry with this id.
    std::optional<Entry> entry(const QString& id);

    // The entry of an application whose window has the class `wmInstance`/`wmClass` and whose
    // program file is called `executable` (any may be empty). Tried in order: "StartupWMClass="
    // equal to the class or the instance; an id equal to the class or the instance, ignoring
    // case; the program's file name. Among several entries of one kind, the first in folder order
    // and then by id.
    std::optional<Entry> match(const QString& wmInstance, const QString& wmClass, const QString& executable);

    // Reads the folders again at the next look-up.
    void invalidate() { stale_ = true; }

    // Increases every time the folders are read (they are read again first when they have
    // changed); a cache of results is good while it stays the same.
    quint64 generation();

    // Parses one desktop file's text; none when it is not a shown application entry.
    static std::optional<Entry> parse(const QByteArray& text, const QString& id, const QString& locale);

    // The file name of the program that an "Exec=" value runs ("env A=1 /usr/bin/foo %U" gives
    // "foo").
    static QString programOf(const QString& exec);

private:
    void ensureLoaded();
    void load();

    QStringList folders_;
    QString locale_;
    bool stale_ = true;
    quint64 generation_ = 0;
    std::vector<Entry> entries_; // in folder order, then by id
    QHash<QString, std::size_t> byId_;
    std::unique_ptr<QFileSystemWatcher> watcher_;
};

} // namespace qst
