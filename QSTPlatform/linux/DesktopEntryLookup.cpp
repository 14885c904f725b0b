#include "QSTPlatform/linux/DesktopEntryLookup.h"

#include "QSTShared/JobFailure.h"
#include "QSTShared/Log.h"

#include <QCoreApplication>
#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace qst {

DesktopEntryLookup::DesktopEntryLookup(QStringList folders, bool watch, Reader reader)
    : folders_(std::move(folders)), reader_(std::move(reader)), context_(std::make_unique<QObject>())
{
    if (!reader_) {
        reader_ = [](const QStringList& directories, std::stop_token stop) {
            return DesktopEntryIndex(directories, std::move(stop));
        };
    }
    if (QCoreApplication* application = QCoreApplication::instance()) {
        // The quit waits for the thread pool: a read under way stops at the next file.
        QObject::connect(application, &QCoreApplication::aboutToQuit, context_.get(), [this] { stop_.request_stop(); });
    }
    if (watch) {
        watcher_ = std::make_unique<QFileSystemWatcher>();
        QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, [this] { stale_ = true; });
    }
    read();
}

DesktopEntryLookup::~DesktopEntryLookup()
{
    // A read under way holds copies of the folders and the reader, not the lookup; it ends soon
    // and its result is dropped with the context.
    stop_.request_stop();
}

std::optional<DesktopEntry> DesktopEntryLookup::entry(const QString& id)
{
    const DesktopEntryIndex* current = index();
    const DesktopEntry* found = current ? current->find(id) : nullptr;
    if (!found || !found->isApplication()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<DesktopEntry> DesktopEntryLookup::match(
    const QString& wmInstance, const QString& wmClass, const QString& executable)
{
    const DesktopEntryIndex* current = index();
    if (!current) {
        return std::nullopt;
    }
    return current->match(wmInstance, wmClass, executable);
}

quint64 DesktopEntryLookup::generation()
{
    index();
    return generation_;
}

const DesktopEntryIndex* DesktopEntryLookup::index()
{
    if (stale_ && !reading_) {
        read();
    }
    return index_.get();
}

void DesktopEntryLookup::read()
{
    if (stop_.stop_requested()) {
        return;
    }
    // A change seen from now on is read by the next read.
    stale_ = false;
    reading_ = true;
    using Result = std::shared_ptr<const DesktopEntryIndex>;
    QFuture<Result> future
        = QtConcurrent::run([reader = reader_, folders = folders_, stop = stop_.get_token()]() -> Result {
              try {
                  return std::make_shared<const DesktopEntryIndex>(reader(folders, stop));
              } catch (...) {
                  QST_LOG_ERROR("Reading the desktop entries failed: {}", jobFailure(std::current_exception()));
                  return nullptr;
              }
          });
    auto* watcher = new QFutureWatcher<Result>(context_.get());
    QObject::connect(watcher, &QFutureWatcherBase::finished, context_.get(), [this, watcher] {
        watcher->deleteLater();
        reading_ = false;
        arrived(watcher->result());
    });
    watcher->setFuture(future);
}

void DesktopEntryLookup::arrived(std::shared_ptr<const DesktopEntryIndex> index)
{
    if (stop_.stop_requested()) {
        // A part of the entries: it names nothing.
        return;
    }
    if (!index) {
        // Read again after the next change in the folders.
        return;
    }
    index_ = std::move(index);
    ++generation_;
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
    if (readHandler_) {
        readHandler_();
    }
}

} // namespace qst
