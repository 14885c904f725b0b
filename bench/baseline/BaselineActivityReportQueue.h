#pragma once

#include "QSTShared/Clock.h"
#include "Quellstay/Engine/ActivityReportQueue.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace qst::baseline {

// The report queue as it was kept before the journal: every change rewrites the whole file
// (QSaveFile, with its sync). Kept for the bench only, to compare in one run.
//
// The activity reports that the service has not taken yet, oldest first, and the account they
// belong to (the user id of the session in which they were recorded, once known). With a folder
// they are kept in "activity-reports.json" in it, readable by its owner only, in a folder only its
// owner may enter; every write replaces the file whole (QSaveFile), so that a crash or a kill
// leaves either the old or the new queue.
//
// Bounded: the newest `maximumCount` reports of the last `maximumAge`; what falls outside is
// dropped with a warning. A kept file that cannot be read as one (damaged, of another layout,
// larger than any queue grows) is logged and moved aside (renamed, never deleted); the queue then
// starts empty.
//
// Main thread only.
class BaselineActivityReportQueue {
public:
    struct Entry {
        ActivityRecord activity;
        // The moment of the detection, in milliseconds since 1970.
        std::int64_t recordedAt = 0;
        // Names the entry within this run (not kept on disk); set by push() and load().
        std::uint64_t sequence = 0;
    };

    static constexpr const char* fileName = "activity-reports.json";
    static constexpr std::size_t maximumCount = 10'000;
    static constexpr std::chrono::hours maximumAge { 30 * 24 };
    // Far above what `maximumCount` reports take; a larger file is not read.
    static constexpr qint64 maximumFileSize = 64 * 1024 * 1024;

    // A queue kept in `folder`; with an empty folder it lives in memory only.
    explicit BaselineActivityReportQueue(QString folder = {}, const Clock& clock = Clock::system());

    // The kept file; empty without a folder.
    QString filePath() const;

    // Replaces the queue with what the kept file holds, within the bounds. Nothing is written.
    void load();

    const std::deque<Entry>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }

    // The account the reports belong to; none while it is not known.
    const std::optional<std::string>& account() const { return account_; }
    void setAccount(std::optional<std::string> account);

    // Appends a report recorded now (unless `recordedAt` is given) and drops what the bounds
    // leave out. The sequence of the new entry.
    std::uint64_t push(ActivityRecord activity, std::optional<std::int64_t> recordedAt = std::nullopt);
    // Removes the entry of `sequence`, if it is still queued. True when it was.
    bool remove(std::uint64_t sequence);
    // Drops the reports older than `maximumAge`, with a warning. True when any went.
    bool dropExpired();
    // Drops every report, with a warning that gives `reason`.
    void clear(std::string_view reason);

    // Whether the queue changed since it was last written.
    bool isDirty() const { return dirty_; }
    // Writes the queue (without a folder: nothing). False, logged, when it could not be written.
    bool save();

private:
    void dropBeyondCount();
    void moveAside(const QString& reason);

    QString folder_;
    const Clock* clock_;
    std::deque<Entry> entries_;
    std::optional<std::string> account_;
    std::uint64_t lastSequence_ = 0;
    bool dirty_ = false;
};

} // namespace qst::baseline
