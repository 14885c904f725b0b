#include "QSTPlatform/linux/FolderWatcher.h"

#include "QSTShared/Log.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QSet>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace qst {

namespace {

// What a change of the names in a folder is told by, and what tells that the folder itself went.
constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB;
constexpr uint32_t kArrivalEvents = IN_CREATE | IN_MOVED_TO;
constexpr uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

} // namespace

FolderWatcher::FolderWatcher(Changed changed) : changed_(std::move(changed))
{
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) {
        QST_LOG_WARNING("Folders are watched without inotify ({}): a file rewritten in place is not seen, only files "
                        "added, removed or renamed",
            std::strerror(errno));
        fallback_ = std::make_unique<QFileSystemWatcher>();
        QObject::connect(fallback_.get(), &QFileSystemWatcher::directoryChanged, fallback_.get(),
            [this](const QString& folder) { changed_(folder, {}); });
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(inotify_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readEvents(); });
}

FolderWatcher::~FolderWatcher()
{
    notifier_.reset();
    if (inotify_ >= 0) {
        ::close(inotify_);
    }
}

void FolderWatcher::addPaths(const QStringList& folders, Watching watching)
{
    if (fallback_) {
        QStringList added;
        const QStringList watched = fallback_->directories();
        for (const QString& folder : folders) {
            if (!watched.contains(folder) && !added.contains(folder)) {
                added.append(folder);
            }
        }
        if (!added.isEmpty()) {
            fallback_->addPaths(added);
        }
        return;
    }
    for (const QString& folder : folders) {
        if (watches_.contains(folder)) {
            continue;
        }
        const uint32_t events = watching == Watching::names ? kNameEvents : kArrivalEvents;
        const int watch = ::inotify_add_watch(inotify_, QFile::encodeName(folder).constData(),
            events | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_MASK_ADD);
        if (watch < 0) {
            if (errno == ENOSPC) {
                static bool said = false;
                if (!std::exchange(said, true)) {
                    QST_LOG_WARNING("No more folders can be watched (the system's limit of inotify watches): changes "
                                    "in {} and other folders are not seen",
                        folder.toStdString());
                }
            }
            continue;
        }
        folders_[watch].append(folder);
        watches_.insert(folder, watch);
    }
}

void FolderWatcher::removePaths(const QStringList& folders)
{
    if (fallback_) {
        fallback_->removePaths(folders);
        return;
    }
    for (const QString& folder : folders) {
        const auto found = watches_.constFind(folder);
        if (found == watches_.constEnd()) {
            continue;
        }
        const int watch = *found;
        watches_.erase(found);
        QStringList& same = folders_[watch];
        same.removeAll(folder);
        if (same.isEmpty()) {
            folders_.remove(watch);
            ::inotify_rm_watch(inotify_, watch);
        }
    }
}

QStringList FolderWatcher::directories() const
{
    return fallback_ ? fallback_->directories() : watches_.keys();
}

void FolderWatcher::forget(int watch)
{
    for (const QString& folder : folders_.take(watch)) {
        watches_.remove(folder);
    }
}

void FolderWatcher::readEvents()
{
    // What changed, folder by folder in the order they were first told: the names, or the whole
    // folder (an empty list).
    QStringList order;
    QHash<QString, QStringList> names;
    QSet<QString> whole;
    const auto tell = [&](const QString& folder, const QString& name) {
        if (!names.contains(folder)) {
            order.append(folder);
            names.insert(folder, {});
        }
        if (name.isEmpty()) {
            whole.insert(folder);
        } else if (!whole.contains(folder)) {
            names[folder].append(name);
        }
    };
    alignas(inotify_event) std::array<char, 64 * 1024> buffer;
    while (true) {
        const ssize_t got = ::read(inotify_, buffer.data(), buffer.size());
        if (got <= 0) {
            break;
        }
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char* name = buffer.data() + at + sizeof event;
            at += ssize_t(sizeof event + event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                // More changed than the system kept account of: every folder is read again.
                for (const QString& folder : watches_.keys()) {
                    tell(folder, {});
                }
                continue;
            }
            const auto found = folders_.constFind(event.wd);
            if (found == folders_.constEnd()) {
                continue; // a watch removed already
            }
            const QString named = event.len > 0 ? QFile::decodeName(name) : QString();
            for (const QString& folder : *found) {
                tell(folder, (event.mask & kFolderGone) ? QString() : named);
            }
            if (event.mask & kFolderGone) {
                // A folder moved away is watched where it went: that is no longer the folder.
                if ((event.mask & IN_IGNORED) == 0) {
                    ::inotify_rm_watch(inotify_, event.wd);
                }
                forget(event.wd);
            }
        }
    }
    for (const QString& folder : std::as_const(order)) {
        QStringList changed = whole.contains(folder) ? QStringList() : names.value(folder);
        changed.removeDuplicates();
        changed_(folder, changed);
    }
}

} // namespace qst
