#pragma once

#include "QSTShared/Clock.h"

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace qst {

// The folder of the rolling log files and the files in it. Each file is named after the moment it
// was started ("quellstay-20240501-134507-250.log", UTC); files of other names in the folder are
// never touched. When a new file is made, the oldest ones beyond the maximum are deleted.
class LogFileManager {
public:
    static constexpr std::size_t kDefaultMaximumNumberOfLogFiles = 7;

    struct LogFile {
        std::filesystem::path path;
        Clock::TimePoint created;
    };

    explicit LogFileManager(std::filesystem::path folder = defaultLogsDirectory());

    // "Quellstay/Logs" in the user's data folder (~/.local/share/Quellstay/Logs on Linux).
    static std::filesystem::path defaultLogsDirectory();

    const std::filesystem::path& logsDirectory() const noexcept { return folder_; }

    std::size_t maximumNumberOfLogFiles() const;
    // At least 1: the file being written is always kept.
    void setMaximumNumberOfLogFiles(std::size_t count);

    // The log files in the folder, oldest first.
    std::vector<LogFile> sortedLogFiles() const;

    // Makes the folder when needed (PrivateFolder::prepare: owner only, never inside a refused
    // folder), creates a new empty file started at `now` and deletes the oldest files beyond the
    // maximum. Throws std::filesystem::filesystem_error when the file cannot be made.
    std::filesystem::path createNewLogFile(Clock::TimePoint now);

    // Deletes the oldest files until at most the maximum are left.
    void deleteOldLogFiles();

private:
    void deleteOldLogFiles(const std::filesystem::path& keep);

    std::filesystem::path folder_;
    mutable std::mutex mutex_;
    std::size_t maximum_ = kDefaultMaximumNumberOfLogFiles;
};

} // namespace qst
