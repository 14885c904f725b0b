#include "QSTPlatform/linux/DesktopEntryLookup.h"

#include "QSTPlatform/linux/FolderWatcher.h"
#include "QSTShared/AllocatorSettings.h"
#include "QSTShared/JobFailure.h"
#include "QSTShared/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QSet>
#include <QThreadPool>

namespace qst {

DesktopEntryLookup::DesktopEntryLookup(std::shared_ptr<DesktopEntrySource> source, bool watch)
    : source_(std::move(source)), context_(std::make_unique<QObject>())
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        // The quit waits for the thread pool: a read under way stops at the next file.
        QObject::connect(application, &QCoreApplication::aboutToQuit, context_.get(), [this] { stop_.request_stop(); });
    }
    if (watch) {
        watcher_ = std::make_unique<FolderWatcher>([this](const QString& path, const QStringList& names) {
            const bool above = above_.contains(path);
            if (above) {
                followMissingDirectories();
            }
            if (!above || (index_ && index_->folders().contains(path))) {
                folderChanged(path, names);
            } else if (!changed_.empty() && !reading_) {
                read();
            }
        });
    }
    read();
}

DesktopEntryLookup::DesktopEntryLookup(QStringList folders, bool watch)
    : DesktopEntryLookup(std::make_shared<DesktopEntrySource>(std::move(folders)), watch)
{
}

DesktopEntryLookup::~DesktopEntryLookup()
{
    // A read under way holds the source, not the lookup; it ends soon and its result is dropped
    // with the context.
    stop_.request_stop();
}

std::optional<DesktopEntry> DesktopEntryLookup::entry(const QString& id) const
{
    const DesktopEntry* found = index_ ? index_->find(id) : nullptr;
    if (!found || !found->isApplication()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<DesktopEntry> DesktopEntryLookup::match(
    const QString& wmInstance, const QString& wmClass, const QString& executable) const
{
    if (!index_) {
        return std::nullopt;
    }
    return index_->match(wmInstance, wmClass, executable);
}

void DesktopEntryLookup::invalidate()
{
    if (!index_) {
        return;
    }
    for (const QString& folder : index_->folders()) {
        addChange(folder, {});
    }
    if (!reading_) {
        read();
    }
}

QStringList DesktopEntryLookup::watchedFolders() const
{
    return watcher_ ? watcher_->directories() : QStringList();
}

void DesktopEntryLookup::folderChanged(const QString& path, const QStringList& names)
{
    // Only entry files and folders make a difference: a file of another kind written there (a
    // cache of the desktop's, an editor's temporary file) is not read for.
    QStringList mattering;
    for (const QString& name : names) {
        const QString below = path + u'/' + name;
        if (!name.startsWith(u'.')
            && (name.endsWith(QLatin1StringView(".desktop")) || (index_ && index_->folders().contains(below))
                || QFileInfo(below).isDir())) {
            mattering.append(name);
        }
    }
    if (!names.isEmpty() && mattering.isEmpty()) {
        return;
    }
    addChange(path, mattering);
    if (!reading_) {
        read();
    }
}

void DesktopEntryLookup::addChange(const QString& path, const QStringList& names)
{
    const auto waiting = std::find_if(changed_.begin(), changed_.end(),
        [&path](const DesktopEntryIndex::FolderChange& change) { return change.folder == path; });
    if (waiting == changed_.end()) {
        changed_.emplace_back(path, names);
    } else if (names.isEmpty() || waiting->names.isEmpty()) {
        waiting->names.clear(); // the whole folder
    } else {
        waiting->names.append(names);
        waiting->names.removeDuplicates();
    }
}

bool DesktopEntryLookup::changeWaits(const QString& path) const
{
    return std::any_of(changed_.cbegin(), changed_.cend(),
        [&path](const DesktopEntryIndex::FolderChange& change) { return change.folder == path; });
}

void DesktopEntryLookup::followMissingDirectories()
{
    if (!watcher_ || !index_) {
        return;
    }
    // Looked at again once the watches are set, until what is watched is what is there: a folder
    // that came in between brings no change to a folder watched only after it came. (A few rounds
    // at most: what keeps changing is looked at again with its next change.)
    for (int round = 0; round < 4; ++round) {
        QStringList above;
        for (const QString& directory : source_->directories()) {
            if (QDir::isRelativePath(directory) || index_->folders().contains(directory) || changeWaits(directory)) {
                continue;
            }
            if (QFileInfo(directory).isDir()) {
                changed_.emplace_back(directory);
                continue;
            }
            // The nearest folder above it that is there (the root at worst).
            QString folder = QFileInfo(directory).absolutePath();
            while (!QFileInfo(folder).isDir()) {
                const QString parent = QFileInfo(folder).absolutePath();
                if (parent == folder) {
                    break;
                }
                folder = parent;
            }
            if (QFileInfo(folder).isDir() && !above.contains(folder)) {
                above.append(folder);
            }
        }
        if (above == above_) {
            return;
        }
        const QStringList watched = watcher_->directories();
        QStringList gone;
        for (const QString& folder : std::as_const(above_)) {
            if (!above.contains(folder) && !index_->entryFolders().contains(folder)) {
                gone.append(folder);
            }
        }
        if (!gone.isEmpty()) {
            watcher_->removePaths(gone);
        }
        QStringList added;
        for (const QString& folder : std::as_const(above)) {
            if (!watched.contains(folder)) {
                added.append(folder);
            }
        }
        if (!added.isEmpty()) {
            watcher_->addPaths(added, FolderWatcher::Watching::arrivals);
        }
        above_ = std::move(above);
    }
}

void DesktopEntryLookup::read()
{
    if (stop_.stop_requested()) {
        return;
    }
    reading_ = true;
    // The first read takes the source's entries (read by whoever came first), and its parts as
    // they come; later ones read the folders that changed meanwhile.
    const bool first = !index_ || partial_;
    std::vector<DesktopEntryIndex::FolderChange> changes = std::exchange(changed_, {});
    struct Read {
        std::shared_ptr<const DesktopEntryIndex> index;
        bool part = false;
    };
    auto promise = std::make_shared<QPromise<Read>>();
    auto* watcher = new QFutureWatcher<Read>(context_.get());
    QObject::connect(watcher, &QFutureWatcherBase::resultReadyAt, context_.get(), [this, watcher](int at) {
        const Read read = watcher->future().resultAt(at);
        if (read.part) {
            partArrived(read.index);
        }
    });
    QObject::connect(watcher, &QFutureWatcherBase::finished, context_.get(), [this, watcher] {
        watcher->deleteLater();
        reading_ = false;
        const QFuture<Read> future = watcher->future();
        const int count = future.resultCount();
        const Read last = count > 0 ? future.resultAt(count - 1) : Read();
        arrived(last.part ? nullptr : last.index);
    });
    watcher->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start(
        [promise, source = source_, stop = stop_.get_token(), first, changes = std::move(changes)] {
            std::shared_ptr<const DesktopEntryIndex> index;
            try {
                index = first ? source->entries(stop,
                            [&promise](std::shared_ptr<const DesktopEntryIndex> part) {
                                promise->addResult(Read { std::move(part), true });
                            })
                              : source->readAgain(changes, stop);
            } catch (...) {
                QST_LOG_ERROR("Reading the desktop entries failed: {}", jobFailure(std::current_exception()));
            }
            promise->addResult(Read { std::move(index), false });
            promise->finish();
        });
}

void DesktopEntryLookup::partArrived(std::shared_ptr<const DesktopEntryIndex> part)
{
    // Until the first whole read comes, what it has read so far names windows: the entries of the
    // directories read to their end, which those still read may add to or take the place of.
    if (stop_.stop_requested() || !part || (index_ && !partial_)) {
        return;
    }
    index_ = std::move(part);
    partial_ = true;
    ++generation_;
    QST_LOG_DEBUG("Desktop entries read so far: {} in {} folders", index_->entries().size(), index_->folders().size());
    if (readHandler_) {
        readHandler_();
    }
}

void DesktopEntryLookup::arrived(std::shared_ptr<const DesktopEntryIndex> index)
{
    if (stop_.stop_requested()) {
        return;
    }
    const bool first = !index_ || partial_;
    if (!index && first) {
        // The first read failed: running applications are named by what it read, or without
        // entries rather than not at all.
        QST_LOG_WARNING("The desktop entries could not be read: running applications are named by their windows");
        index = index_ ? index_ : std::make_shared<const DesktopEntryIndex>(QStringList());
    }
    if (index && (index != index_ || first)) {
        partial_ = false;
        index_ = std::move(index);
        ++generation_;
        // The read before (or the parts of the first one) has gone with its many small blocks, and
        // the read's thread left the blocks of its work: the allocator gives their pages back.
        returnFreedMemory();
        if (watcher_) {
            const QStringList watched = watcher_->directories();
            const QSet<QString> now(index_->entryFolders().cbegin(), index_->entryFolders().cend());
            QStringList gone;
            for (const QString& folder : watched) {
                if (!now.contains(folder) && !above_.contains(folder)) {
                    gone.append(folder);
                }
            }
            if (!gone.isEmpty()) {
                watcher_->removePaths(gone);
            }
            const QSet<QString> before(watched.cbegin(), watched.cend());
            QStringList added;
            for (const QString& folder : index_->entryFolders()) {
                if (!before.contains(folder)) {
                    added.append(folder);
                }
            }
            if (!added.isEmpty()) {
                watcher_->addPaths(added);
                // A folder that came with a change may have been written to between its read and
                // its watch: it is read once more, now that it is watched.
                if (!first) {
                    for (const QString& folder : std::as_const(added)) {
                        if (!changeWaits(folder)) {
                            changed_.emplace_back(folder);
                        }
                    }
                }
            }
        }
        followMissingDirectories();
        QST_LOG_DEBUG("Desktop entries read: {} in {} folders, {} of them watched", index_->entries().size(),
            index_->folders().size(), index_->entryFolders().size());
        if (readHandler_) {
            readHandler_();
        }
    }
    if (!changed_.empty()) {
        read();
    }
}

} // namespace qst
