#pragma once

#include "QSTPlatform/linux/DesktopEntry.h"
#include "QSTPlatform/linux/DesktopEntryIndex.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QFileSystemWatcher;
class QObject;

namespace qst {

// The installed applications' desktop entries (DesktopEntryIndex), for naming the application
// that owns a window. Only application entries (DesktopEntry::isApplication) are looked up.
//
// The folders are read on a worker thread, from the construction on and again after a change in
// one of them or the folders below them: a desktop with thousands of entries takes seconds to
// read, which the event loop does not wait for. Until the first read has come, no entry is found
// (isReady() is false); until a later one has come, the look-ups answer from the one before. Each
// read that comes raises generation(), so that what was named meanwhile is named again. A read
// under way stops when the application quits or the lookup goes.
//
// Main thread only.
class DesktopEntryLookup {
public:
    // How the folders are read, on a worker thread: by default a DesktopEntryIndex of them.
    using Reader = std::function<DesktopEntryIndex(const QStringList& folders, std::stop_token stop)>;

    // Reads `folders` (in order of precedence); watches them for changes when `watch` is set.
    explicit DesktopEntryLookup(
        QStringList folders = DesktopEntryIndex::applicationDirectories(), bool watch = true, Reader reader = {});
    ~DesktopEntryLookup();

    DesktopEntryLookup(const DesktopEntryLookup&) = delete;
    DesktopEntryLookup& operator=(const DesktopEntryLookup&) = delete;

    // The application entry with this id.
    std::optional<DesktopEntry> entry(const QString& id);

    // The application entry of a window with the class `wmInstance`/`wmClass` whose program file
    // is called `executable` (any may be empty), in the order of DesktopEntryIndex::match.
    std::optional<DesktopEntry> match(const QString& wmInstance, const QString& wmClass, const QString& executable);

    // Reads the folders again (the look-ups answer from the last read until the new one comes).
    void invalidate() { stale_ = true; }

    // Called (on the main thread) each time a read of the folders has come.
    void setReadHandler(std::function<void()> handler) { readHandler_ = std::move(handler); }

    // Whether a read of the folders has come.
    bool isReady() const { return index_ != nullptr; }

    // Increases every time a read of the folders comes (they are read again first when they
    // have changed); a cache of results is good while it stays the same.
    quint64 generation();

private:
    // The last read that came (null before the first); starts a new read when the folders changed.
    const DesktopEntryIndex* index();
    void read();
    void arrived(std::shared_ptr<const DesktopEntryIndex> index);

    QStringList folders_;
    Reader reader_;
    std::function<void()> readHandler_;
    bool stale_ = true;
    bool reading_ = false;
    quint64 generation_ = 0;
    std::shared_ptr<const DesktopEntryIndex> index_;
    std::stop_source stop_;
    // The receiver of the reads' ends and of the quit: with it go the answers still to come.
    std::unique_ptr<QObject> context_;
    std::unique_ptr<QFileSystemWatcher> watcher_;
};

} // namespace qst
