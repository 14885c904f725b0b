#pragma once

#include "QSTShared/Clock.h"
#include "QSTShared/LogFileManager.h"

#include <spdlog/sinks/base_sink.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

namespace qst {

// A log sink that writes to files in its file manager's folder and starts a new file once the
// current one is as old as the rolling frequency (86,400 s unless set). At start it goes on with
// the newest file when that is younger than the rolling frequency. Time comes from `clock`.
//
// A file grows to the maximum file size at most: the first record that would pass it is replaced
// by one line saying that the rest of the file's period is dropped, and the records after it are
// dropped until the next file starts. Records below info (the per-tick details) are left to the
// system log unless the sink's level is set lower.
class RollingFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    static constexpr std::chrono::seconds kDefaultRollingFrequency { 86'400 };
    static constexpr std::uintmax_t kDefaultMaximumFileSize = 20 * 1024 * 1024;

    explicit RollingFileSink(std::shared_ptr<LogFileManager> fileManager = std::make_shared<LogFileManager>(),
        const Clock& clock = Clock::system());
    ~RollingFileSink() override;

    std::chrono::seconds rollingFrequency() const;
    // At least one second.
    void setRollingFrequency(std::chrono::seconds frequency);

    LogFileManager& fileManager() const noexcept { return *fileManager_; }

    std::uintmax_t maximumFileSize() const;
    // At least 1 byte; takes effect with the next record.
    void setMaximumFileSize(std::uintmax_t bytes);

    // The file being written; none before the first record.
    std::optional<std::filesystem::path> currentLogFile();

protected:
    void sink_it_(const spdlog::details::log_msg& record) override;
    void flush_() override;

private:
    void openFile();
    void closeFile();

    std::shared_ptr<LogFileManager> fileManager_;
    const Clock& clock_;
    std::atomic<std::chrono::seconds::rep> frequency_ { kDefaultRollingFrequency.count() };
    std::atomic<std::uintmax_t> maximumSize_ { kDefaultMaximumFileSize };
    std::FILE* file_ = nullptr;
    // The size of the current file, and whether it is full for the rest of its period.
    std::uintmax_t size_ = 0;
    bool full_ = false;
    std::filesystem::path path_;
    Clock::TimePoint started_;
};

} // namespace qst
