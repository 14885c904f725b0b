#include "QSTPlatform/linux/DesktopEntrySource.h"

#include <algorithm>
#include <map>

namespace qst {

DesktopEntrySource::DesktopEntrySource(QStringList directories, Gate gate, DirectoryGate directoryGate)
    : directories_(std::move(directories)), gate_(std::move(gate)), directoryGate_(std::move(directoryGate))
{
}

std::shared_ptr<DesktopEntrySource> DesktopEntrySource::session()
{
    // By directories: a process whose XDG folders change (tests do) gets a source of the new ones.
    static std::mutex mutex;
    static std::map<QStringList, std::weak_ptr<DesktopEntrySource>> sources;
    const QStringList directories = DesktopEntryIndex::applicationDirectories();
    const std::lock_guard lock(mutex);
    std::erase_if(sources, [](const auto& item) { return item.second.expired(); });
    std::weak_ptr<DesktopEntrySource>& kept = sources[directories];
    std::shared_ptr<DesktopEntrySource> source = kept.lock();
    if (!source) {
        source = std::make_shared<DesktopEntrySource>(directories);
        kept = source;
    }
    return source;
}

std::shared_ptr<const DesktopEntryIndex> DesktopEntrySource::entries(std::stop_token stop, const Part& part)
{
    std::unique_lock lock(mutex_);
    // The first to find nothing read reads; who comes meanwhile waits for that read, and is given
    // its parts as they come.
    std::shared_ptr<const DesktopEntryIndex> given;
    while (true) {
        turns_.wait(lock, stop, [&] { return !reading_ || last_ || (part && part_ && part_ != given); });
        if (last_ || stop.stop_requested() || !reading_) {
            break;
        }
        given = part_;
        lock.unlock();
        part(given);
        lock.lock();
    }
    if (last_) {
        return last_;
    }
    if (!takeTurn(lock, stop)) {
        return nullptr;
    }
    lock.unlock();
    return read(nullptr, {}, stop, part);
}

std::shared_ptr<const DesktopEntryIndex> DesktopEntrySource::lastRead() const
{
    const std::lock_guard lock(mutex_);
    return last_;
}

std::shared_ptr<const DesktopEntryIndex> DesktopEntrySource::readAgain(
    const std::vector<DesktopEntryIndex::FolderChange>& changes, std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    if (!takeTurn(lock, stop)) {
        return nullptr;
    }
    const std::shared_ptr<const DesktopEntryIndex> previous = last_;
    lock.unlock();
    return read(previous.get(), changes, stop);
}

std::shared_ptr<const DesktopEntryIndex> DesktopEntrySource::read(const DesktopEntryIndex* previous,
    const std::vector<DesktopEntryIndex::FolderChange>& changes, std::stop_token stop, const Part& part)
{
    // Only the first read gives out its parts: later ones answer from the last whole read meanwhile.
    const auto progress = [&](std::shared_ptr<const DesktopEntryIndex> soFar) {
        {
            const std::lock_guard lock(mutex_);
            part_ = soFar;
        }
        turns_.notify_all();
        if (part) {
            part(std::move(soFar));
        }
    };
    std::unique_ptr<DesktopEntryIndex> index;
    try {
        if (gate_) {
            gate_(stop);
        }
        // An applications directory that was not there at the last read has come: all is read
        // anew, as the directories' order decides which of the files with one id counts.
        const bool directoryCame = previous
            && std::any_of(changes.cbegin(), changes.cend(), [&](const DesktopEntryIndex::FolderChange& change) {
                   return directories_.contains(change.folder) && !previous->folders().contains(change.folder);
               });
        if (stop.stop_requested()) {
            // Nothing read.
        } else if (!previous) {
            index = std::make_unique<DesktopEntryIndex>(directories_, stop, progress, directoryGate_);
        } else if (directoryCame) {
            index = std::make_unique<DesktopEntryIndex>(directories_, stop);
        } else {
            index = std::make_unique<DesktopEntryIndex>(*previous, changes, stop);
        }
    } catch (...) {
        // The turn passes on all the same: nobody waits for a read that ended.
        endTurn(nullptr);
        throw;
    }
    return endTurn(std::move(index));
}

bool DesktopEntrySource::takeTurn(std::unique_lock<std::mutex>& lock, std::stop_token stop)
{
    if (!turns_.wait(lock, stop, [this] { return !reading_; })) {
        return false;
    }
    reading_ = true;
    return true;
}

std::shared_ptr<const DesktopEntryIndex> DesktopEntrySource::endTurn(std::unique_ptr<DesktopEntryIndex> index)
{
    std::shared_ptr<const DesktopEntryIndex> kept;
    {
        const std::lock_guard lock(mutex_);
        reading_ = false;
        part_.reset();
        // A read cut short is a part of the entries: the last whole one stays.
        if (index && index->isComplete()) {
            last_ = std::move(index);
            kept = last_;
        }
    }
    turns_.notify_all();
    return kept;
}

} // namespace qst
