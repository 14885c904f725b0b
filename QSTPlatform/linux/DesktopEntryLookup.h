#pragma once

#include "QSTPlatform/linux/DesktopEntry.h"
#include "QSTPlatform/linux/DesktopEntryIndex.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QFileSystemWatcher;

namespace qst {

// The installed applications' desktop entries (DesktopEntryIndex), for naming the application
// that owns a window. Only application entries (DesktopEntry::isApplication) are looked up.
//
// Read on first use and again after a change in one of the folders or the folders below them.
// Main thread only.
class DesktopEntryLookup {
public:
    // Reads `folders` (in order of precedence); watches them for changes when `watch` is set.
    explicit DesktopEntryLookup(QStringList folders = DesktopEntryIndex::applicationDirectories(), bool watch = true);
    ~DesktopEntryLookup();

    DesktopEntryLookup(const DesktopEntryLookup&) = delete;
    DesktopEntryLookup& operator=(const DesktopEntryLookup&) = delete;

    // The application entry with this id.
    std::optional<DesktopEntry> entry(const QString& id);

    // The application entry of a window with the class `wmInstance`/`wmClass` whose program file
    // is called `executable` (any may be empty), in the order of DesktopEntryIndex::match.
    std::optional<DesktopEntry> match(const QString& wmInstance, const QString& wmClass, const QString& executable);

    // Reads the folders again at the next look-up.
    void invalidate() { stale_ = true; }

    // Increases every time the folders are read (they are read again first when they have
    // changed); a cache of results is good while it stays the same.
    quint64 generation();

private:
    const DesktopEntryIndex& index();

    QStringList folders_;
    bool stale_ = true;
    quint64 generation_ = 0;
    std::optional<DesktopEntryIndex> index_;
    std::unique_ptr<QFileSystemWatcher> watcher_;
};

} // namespace qst
