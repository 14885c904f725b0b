#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QFileSystemWatcher;
class QSocketNotifier;

namespace qst {

// Watches folders for what changes in them, name by name: a file made, written (once it is closed),
// removed, renamed into or out of the folder, or its attributes changed. A file rewritten in place
// is told as well as one renamed over another, so that its reader reads that file again and not
// the whole folder.
//
// Through inotify. Where the system gives no inotify instance (the user's limit reached), the
// folders are watched through Qt's file system watcher instead, which tells only that a folder
// changed, not which names (a file rewritten in place goes unseen then); the log says so once.
//
// The thread it is made on only, which must run an event loop.
class FolderWatcher {
public:
    // Told what changed in `folder`: the names in it, or none when the folder as a whole changed
    // (it went, it was moved, or more changed than the system kept account of).
    using Changed = std::function<void(const QString& folder, const QStringList& names)>;

    explicit FolderWatcher(Changed changed);
    ~FolderWatcher();

    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // What a folder is watched for: every change of the names in it, or only names that come (for a
    // folder that is still to come below it).
    enum class Watching { names, arrivals };

    // Folders that are not there, or are watched already, are left out.
    void addPaths(const QStringList& folders, Watching watching = Watching::names);
    void removePaths(const QStringList& folders);
    // The folders watched.
    QStringList directories() const;

private:
    void readEvents();
    void forget(int watch);

    Changed changed_;
    int inotify_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    // Each watch's folders (one folder reached by two paths is one watch), and each folder's watch.
    QHash<int, QStringList> folders_;
    QHash<QString, int> watches_;
    // Where inotify cannot be had.
    std::unique_ptr<QFileSystemWatcher> fallback_;
};

} // namespace qst
