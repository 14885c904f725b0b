#include "QSTPlatform/linux/DesktopEntryLookup.h"

#include "QSTShared/Log.h"

#include <QFileSystemWatcher>

namespace qst {

DesktopEntryLookup::DesktopEntryLookup(QStringList folders, bool watch) : folders_(std::move(folders))
{
    if (watch) {
        watcher_ = std::make_unique<QFileSystemWatcher>();
        QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, [this] { stale_ = true; });
    }
}

DesktopEntryLookup::~DesktopEntryLookup() = default;

std::optional<DesktopEntry> DesktopEntryLookup::entry(const QString& id)
{
    const DesktopEntry* found = index().find(id);
    if (!found || !found->isApplication()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<DesktopEntry> DesktopEntryLookup::match(
    const QString& wmInstance, const QString& wmClass, const QString& executable)
{
    return index().match(wmInstance, wmClass, executable);
}

quint64 DesktopEntryLookup::generation()
{
    index();
    return generation_;
}

const DesktopEntryIndex& DesktopEntryLookup::index()
{
    if (!stale_ && index_) {
        return *index_;
    }
    stale_ = false;
    ++generation_;
    index_.emplace(folders_);
    if (watcher_) {
        const QStringList old = watcher_->directories();
        if (!old.isEmpty()) {
            watcher_->removePaths(old);
        }
        if (!index_->folders().isEmpty()) {
            watcher_->addPaths(index_->folders());
        }
    }
    QST_LOG_DEBUG("Desktop entries read: {} in {} folders", index_->entries().size(), index_->folders().size());
    return *index_;
}

} // namespace qst
