#pragma once

#include "QSTPlatform/linux/DesktopEntryIndex.h"

#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

namespace qst {

// The desktop entries of a list of applications directories (a DesktopEntryIndex), read once for
// everyone in the process who asks for them: the thread that asks first reads them, and the
// others wait for that read instead of making their own. After a change, the folders that changed
// are read again (readAgain), and from then on everyone gets that read.
//
// Reads run on the threads that ask (workers, never the main thread); one runs at a time. Any
// thread.
class DesktopEntrySource {
public:
    // Called on the reading thread before each read: tests hold reads back with it.
    using Gate = std::function<void(std::stop_token)>;
    // Called on the thread that reads a directory of a first read, before it reads it (the
    // directories are read side by side, see DesktopEntryIndex): tests make a directory slow with it.
    using DirectoryGate = std::function<void(const QString& directory, std::stop_token)>;
    // Given what the directories read so far hold while the first read goes on (a part of the
    // entries, see DesktopEntryIndex::Progress).
    using Part = std::function<void(std::shared_ptr<const DesktopEntryIndex>)>;

    explicit DesktopEntrySource(QStringList directories, Gate gate = {}, DirectoryGate directoryGate = {});

    DesktopEntrySource(const DesktopEntrySource&) = delete;
    DesktopEntrySource& operator=(const DesktopEntrySource&) = delete;

    // The one source of the session's applications directories (DesktopEntryIndex::
    // applicationDirectories() as they are now) while anyone holds it: the installed-applications
    // catalogue and the naming of running applications share it, so that a start reads the
    // entries once.
    static std::shared_ptr<DesktopEntrySource> session();

    const QStringList& directories() const { return directories_; }

    // The entries as last read. When none have been read yet, reads them on this thread, or waits
    // for the thread that reads them. Null once `stop` is requested before they came. Meanwhile
    // `part`, when set, is given (on this thread) each part of the first read as it comes, the
    // latest part at once when one has come already.
    std::shared_ptr<const DesktopEntryIndex> entries(std::stop_token stop, const Part& part = {});

    // The entries as last read, without waiting: null before the first read has come.
    std::shared_ptr<const DesktopEntryIndex> lastRead() const;

    // Reads the folders of `changes` again on this thread (after the read under way, if one is),
    // the other folders staying as last read (see DesktopEntryIndex), and gives that read. Reads
    // everything when nothing was read before, or when one of them is a directory that the last
    // read did not find. Null once `stop` is requested before it ended: the last read then stays.
    std::shared_ptr<const DesktopEntryIndex> readAgain(
        const std::vector<DesktopEntryIndex::FolderChange>& changes, std::stop_token stop);

private:
    // Waits until no read runs and takes the turn to read; false when `stop` came first.
    bool takeTurn(std::unique_lock<std::mutex>& lock, std::stop_token stop);
    // Reads (everything, or the folders of `changes` of `previous`) in the turn taken, and ends it;
    // a read of everything without a `previous` gives out its parts (to `part` too).
    std::shared_ptr<const DesktopEntryIndex> read(const DesktopEntryIndex* previous,
        const std::vector<DesktopEntryIndex::FolderChange>& changes, std::stop_token stop, const Part& part = {});
    // Ends the turn, keeping `index` when it is whole.
    std::shared_ptr<const DesktopEntryIndex> endTurn(std::unique_ptr<DesktopEntryIndex> index);

    const QStringList directories_;
    const Gate gate_;
    const DirectoryGate directoryGate_;
    mutable std::mutex mutex_;
    std::condition_variable_any turns_;
    bool reading_ = false;
    std::shared_ptr<const DesktopEntryIndex> last_;
    // The latest part of the first read while it goes on.
    std::shared_ptr<const DesktopEntryIndex> part_;
};

} // namespace qst
