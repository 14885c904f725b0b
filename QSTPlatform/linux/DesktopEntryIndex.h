#pragma once

#include "QSTPlatform/linux/DesktopEntry.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace qst {

// What one applications directory's read holds at most (see DesktopEntryIndex).
struct DesktopEntryReadBounds {
    int mostFolders = 1'000;
    int mostEntryFiles = 10'000;
    // The names listed in its folders, whatever they are.
    int mostNames = 100'000;
    // How deep below the directory a folder is read, links followed included: deeper nesting means
    // a link loop or a broken tree, not applications.
    int deepestFolder = 16;
};

// The desktop entries of a list of applications directories, with the precedence of the XDG
// menu rules: the directories come in order of importance (the user's own first), and of several
// files with the same desktop-file id only the one in the first directory counts. A hidden entry
// therefore takes its id out of the list altogether, and a NoDisplay entry keeps its id but is
// not listed. A file that cannot be read as an entry leaves its id to a later directory.
//
// Reads the file system when built; any thread. An index is not changed once built: a folder
// that changed is read into a new index, which takes the other folders from the one before.
class DesktopEntryIndex {
public:
    // The applications directories of this session in order of importance: the user's
    // ($XDG_DATA_HOME/applications, by default ~/.local/share/applications), then those of
    // $XDG_DATA_DIRS (by default /usr/local/share and /usr/share). Relative paths in either
    // variable are ignored.
    static QStringList applicationDirectories();

    // What one directory's read holds at most, links followed included: a real desktop holds a
    // few folders and a few thousand entries. What lies beyond a bound is not read, and the log
    // says so once per directory and bound.
    using Bounds = DesktopEntryReadBounds;

    // The directories are read side by side, each on a thread of its own (at most
    // kMostReadingThreads threads, which take the next directory when theirs ends), so that a slow
    // directory (a home folder on the network, a large tree) holds back no other; the calling
    // thread waits for them.
    //
    // Each folder is read once, by what it is (its device and inode) whatever path leads to it:
    // under the directory itself for a directory, else under the first path that reaches it, the
    // directories in order and the folders below each in the order of their names. A link back
    // into the tree, or a second link to a folder read already, is not followed, so what is read
    // and kept is bounded by the folders there are, not by the paths that lead to them. Each
    // directory's read keeps its own account of the folders it read; a directory whose read met a
    // folder that a directory before it read under another path (a vendor folder linked from two
    // directories) is read once more after those directories, as a read of one directory after the
    // other would: the index is the same whichever directory ends first.
    //
    // A link to a folder is followed only where applications can be: not to a directory's data
    // folder or a folder above it (the root, a link to ".."), not to the home folder or above it,
    // and not into the kernel's file systems (/proc, /sys, /dev). The log names each link not
    // followed, once.
    //
    // Once `stop` is requested, no more files are read and the index is not built on: it holds
    // part of what was read, and isComplete() is false. Every directory's read stops then.
    //
    // `beforeDirectory`, when set, is called on the thread that reads a directory, before it reads
    // it, with a stop that comes with `stop` (tests hold a directory back with it).
    //
    // `progress`, when set, is called on the calling thread each time a directory's read ends while
    // others are still read, with an index (not complete) of what the directories read to their
    // end so far hold, in their order of importance; a folder that two of them reach counts in the
    // first. Windows are named by what is read: while a directory is still read, the entries of
    // those after it name windows already, though the one still read may hold an entry with the
    // same id (which counts before theirs), hide the id, or hold a better match; the complete
    // index, which comes once all have ended, names them again with the precedence above.
    using Progress = std::function<void(std::shared_ptr<const DesktopEntryIndex> soFar)>;
    using BeforeDirectory = std::function<void(const QString& directory, std::stop_token stop)>;
    static constexpr int kMostReadingThreads = 8;
    //
    // `bounds` are those of each directory's read, and of the reads of the indexes made from this one.
    explicit DesktopEntryIndex(const QStringList& directories = applicationDirectories(), std::stop_token stop = {},
        const Progress& progress = {}, const BeforeDirectory& beforeDirectory = {}, const Bounds& bounds = {});

    // What changed in one folder since it was read: the names in it that changed (files written,
    // made, removed or renamed), or everything in it.
    struct FolderChange {
        // The whole folder.
        FolderChange(QString folder) : folder(std::move(folder)) { }
        FolderChange(QString folder, QStringList names) : folder(std::move(folder)), names(std::move(names)) { }
        QString folder;
        // Empty: the whole folder.
        QStringList names;
    };

    // The entries of `previous` with the folders of `changes` read again: each is listed again,
    // with the folders below it that `previous` had not read (new ones); its entry files are read
    // again, all of them for a whole folder, else those whose names changed and those new to the
    // listing, the others keeping what `previous` read of them. Every other folder keeps what
    // `previous` read of it. A changed folder that `previous` did not read is ignored, and one that
    // is gone takes the folders below it along. Where a folder below was reached by several paths
    // and one of the changed folders lost a folder, everything is read anew.
    DesktopEntryIndex(
        const DesktopEntryIndex& previous, const std::vector<FolderChange>& changes, std::stop_token stop = {});

    DesktopEntryIndex(const DesktopEntryIndex&) = delete;
    DesktopEntryIndex& operator=(const DesktopEntryIndex&) = delete;
    DesktopEntryIndex(DesktopEntryIndex&&) noexcept;
    DesktopEntryIndex& operator=(DesktopEntryIndex&&) noexcept;
    ~DesktopEntryIndex();

    // Whether every folder was read to its end (no stop came first).
    bool isComplete() const { return complete_; }

    // Every entry that counts, hidden and NoDisplay ones included: the first directory's entries
    // first, each directory's in the order of their paths. Hidden files and folders (names
    // starting with ".") are not visited.
    const std::vector<DesktopEntry>& entries() const { return entries_; }

    // Every folder that was read: the directories that exist and the folders below them.
    const QStringList& folders() const { return folders_; }

    // The folders where a change can bring or take an entry, in folders() order: the directories,
    // the folders that hold entry files, the empty ones (a folder made for entries that are still to
    // come) and the folders above them. A folder of other files alone is not among them.
    const QStringList& entryFolders() const { return entryFolders_; }

    // The entry with this id, of any type; null when there is none.
    const DesktopEntry* find(const QString& id) const;

    // The applications the user can pick (DesktopEntry::isListedApplication), in entries() order.
    std::vector<DesktopEntry> listedApplications() const;

    // The application entry (DesktopEntry::isApplication) of a running program, from its window's
    // class (WM_CLASS: `instanceName` and `className`) and the file name of its program
    // (`executable`); any may be empty. Tried in this order, the first that finds one wins:
    //  1. "StartupWMClass=" equal to the class, then to the instance;
    //  2. for the class, then the instance: "StartupWMClass=" equal to it ignoring case, then an id
    //     equal to it (the exact spelling before one that differs in case only);
    //  3. the entry's executable equal to `executable`.
    // Among several entries of one kind, the one in the first directory wins, and within a
    // directory the one with the smallest id.
    std::optional<DesktopEntry> match(
        const QString& instanceName, const QString& className, const QString& executable) const;

private:
    struct FolderItem;
    struct Folder;
    struct Reading;
    struct Placed;
    using Folders = QHash<QString, std::shared_ptr<const Folder>>;

    // The index of `read` in `directories` so far (not complete); a folder reached by several of
    // them counts under the first.
    DesktopEntryIndex(const QStringList& directories, const Folders& read, const Bounds& bounds, std::stop_token stop);

    // Reads the folder at `path`, `depth` below `directory`, into `read`, with the folders below it
    // that are not in `read` yet; null when it cannot be listed or `reading` has read it under
    // another path. With `before` (what was read of it last) and `changedNames`, only the entry
    // files named there or new to it are read; the others keep what `before` holds of them.
    static std::shared_ptr<const Folder> readFolder(Reading& reading, Folders& read, const QString& directory,
        const QString& path, int depth, std::stop_token stop, const Folder* before = nullptr,
        const QSet<QString>* changedNames = nullptr);
    // Makes the entries, folders and look-ups from read_, and forgets the folders not reached.
    // Stops where it is once `stop` is requested (the index is then not complete). With
    // `eachFolderOnce`, a folder reached again (by what it is) under another path is left out.
    void build(std::stop_token stop, bool eachFolderOnce = false);
    // Adds the folder's entries and those of the folders below it, and their items to `added`;
    // whether it is one of the entryFolders() (the caller adds it). `placed`, when given, holds the
    // folders added so far (by what they are), and a folder in it is left out.
    bool addFolder(const Folder& folder, std::stop_token stop, Placed* placed, std::vector<const FolderItem*>& added);

    // The directories read, each once (repeated ones and those that do not exist are left out).
    QStringList directories_;
    Bounds bounds_;
    // What was read of each folder, by path; folders that did not change are shared with the
    // indexes made from this one.
    Folders read_;
    bool complete_ = true;
    // Whether a folder was left unread here because it is read under another path (a link back
    // into the tree, two links to one folder): one that goes may then leave another path to read.
    bool secondPaths_ = false;

    std::vector<DesktopEntry> entries_;
    QStringList folders_;
    QStringList entryFolders_;
    QHash<QString, std::size_t> byId_;
    // The first application entry in the order of match() (by directory, then by id) by what
    // match() looks up: the window class it names as written and with its case folded
    // (foldedKey), its id with its case folded (the id as written is byId_), and its program's file
    // name. A window is named in a few look-ups, however many entries there are.
    QHash<QString, std::size_t> byWMClass_;
    QHash<QString, std::size_t> byFoldedWMClass_;
    QHash<QString, std::size_t> byFoldedId_;
    QHash<QString, std::size_t> byExecutable_;
};

} // namespace qst
