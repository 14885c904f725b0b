#pragma once

#include "QSTPlatform/linux/DesktopEntry.h"
#include "QSTPlatform/linux/DesktopEntryIndex.h"
#include "QSTPlatform/linux/DesktopEntrySource.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class QObject;

namespace qst {

class FolderWatcher;

// The installed applications' desktop entries (DesktopEntryIndex), for naming the application
// that owns a window. Only application entries (DesktopEntry::isApplication) are looked up.
//
// The main thread never reads an entry: the entries come from a DesktopEntrySource, read on a
// worker from the construction on (with whoever else reads that source, such as the
// installed-applications catalogue), and a folder that changes is read again on a worker, that
// folder alone, and of its entries those whose files changed (written in place or renamed over),
// as the folder's watch tells them. A directory that is not there is watched for by the nearest folder above it that
// is, and read once it comes. Until the first read has come (isReady() is false) nothing is found
// but what the directories read to their end so far hold (hasEntries()): the directories are read
// side by side, and while a large or slow one is read, the others name windows already, whatever
// their order of importance (the one still read may hold a better entry, or one that takes the
// place of theirs; the names are made anew when the whole read comes). Until a later read has come,
// the look-ups answer from the one before. Each read or part of one that comes raises generation().
// Reads under way stop when the application quits or the lookup goes.
//
// Main thread only.
class DesktopEntryLookup {
public:
    // Reads the entries of `source`; watches their folders for changes when `watch` is set.
    explicit DesktopEntryLookup(
        std::shared_ptr<DesktopEntrySource> source = DesktopEntrySource::session(), bool watch = true);
    // The same over a source of its own of `folders` (in order of precedence).
    explicit DesktopEntryLookup(QStringList folders, bool watch = true);
    ~DesktopEntryLookup();

    DesktopEntryLookup(const DesktopEntryLookup&) = delete;
    DesktopEntryLookup& operator=(const DesktopEntryLookup&) = delete;

    // The application entry with this id.
    std::optional<DesktopEntry> entry(const QString& id) const;

    // The application entry of a window with the class `wmInstance`/`wmClass` whose program file
    // is called `executable` (any may be empty), in the order of DesktopEntryIndex::match.
    std::optional<DesktopEntry> match(
        const QString& wmInstance, const QString& wmClass, const QString& executable) const;

    // Whether a read of the entries has come.
    bool isReady() const { return index_ && !partial_; }
    // Whether there are entries to look up: a read, or a part of the first one.
    bool hasEntries() const { return index_ != nullptr; }

    // Increases every time a read of the entries comes; a cache of results is good while it
    // stays the same.
    quint64 generation() const { return generation_; }

    // Called (on the main thread) each time a read has come.
    void setReadHandler(std::function<void()> handler) { readHandler_ = std::move(handler); }

    // Reads every folder again (the look-ups answer from the last read until the new one comes).
    void invalidate();

    // The folders watched for changes: those where entries are (DesktopEntryIndex::entryFolders),
    // and those above a directory that is not there.
    QStringList watchedFolders() const;

private:
    // `names` changed in the folder at `path` (all of it when there are none): it is read again.
    void folderChanged(const QString& path, const QStringList& names);
    // Keeps that change for the next read.
    void addChange(const QString& path, const QStringList& names);
    // Whether a change of the folder at `path` waits to be read.
    bool changeWaits(const QString& path) const;
    // Watches, for each directory of the source that the last read did not find, the nearest
    // folder above it that there is; one that has come since is read again.
    void followMissingDirectories();
    void read();
    void arrived(std::shared_ptr<const DesktopEntryIndex> index);
    // A part of the first read (DesktopEntrySource::entries).
    void partArrived(std::shared_ptr<const DesktopEntryIndex> part);

    std::shared_ptr<DesktopEntrySource> source_;
    std::shared_ptr<const DesktopEntryIndex> index_;
    // Whether index_ is a part of the first read, which has not come whole yet.
    bool partial_ = false;
    // The folders that changed since the read under way started, each once: read again after it.
    std::vector<DesktopEntryIndex::FolderChange> changed_;
    bool reading_ = false;
    quint64 generation_ = 0;
    std::function<void()> readHandler_;
    std::stop_source stop_;
    // The receiver of the reads' ends and of the quit: with it go the answers still to come.
    std::unique_ptr<QObject> context_;
    std::unique_ptr<FolderWatcher> watcher_;
    // The folders watched for directories that are not there (followMissingDirectories).
    QStringList above_;
};

} // namespace qst
