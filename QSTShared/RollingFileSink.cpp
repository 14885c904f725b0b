#include "QSTShared/RollingFileSink.h"

#include "QSTShared/LogHub.h"

#include <spdlog/common.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace qst {

RollingFileSink::RollingFileSink(std::shared_ptr<LogFileManager> fileManager, const Clock& clock)
    : fileManager_(fileManager ? std::move(fileManager) : std::make_shared<LogFileManager>()), clock_(clock)
{
    set_pattern(std::string(LogHub::kRecordPattern));
    set_level(spdlog::level::info);
}

RollingFileSink::~RollingFileSink()
{
    closeFile();
}

std::chrono::seconds RollingFileSink::rollingFrequency() const
{
    return std::chrono::seconds(frequency_.load());
}

void RollingFileSink::setRollingFrequency(std::chrono::seconds frequency)
{
    frequency_.store(std::max(frequency, std::chrono::seconds(1)).count());
}

std::uintmax_t RollingFileSink::maximumFileSize() const
{
    return maximumSize_.load();
}

void RollingFileSink::setMaximumFileSize(std::uintmax_t bytes)
{
    maximumSize_.store(std::max<std::uintmax_t>(bytes, 1));
}

std::optional<std::filesystem::path> RollingFileSink::currentLogFile()
{
    const std::lock_guard lock(mutex_);
    if (!file_) {
        return std::nullopt;
    }
    return path_;
}

void RollingFileSink::sink_it_(const spdlog::details::log_msg& record)
{
    const Clock::TimePoint now = clock_.now();
    if (file_ && now - started_ >= rollingFrequency()) {
        closeFile();
    }
    if (!file_) {
        openFile();
    }
    if (full_) {
        return;
    }
    spdlog::memory_buf_t formatted;
    formatter_->format(record, formatted);
    if (size_ + formatted.size() > maximumFileSize()) {
        // The file is full: one line says so, at the time and place of the record it replaces.
        full_ = true;
        spdlog::details::log_msg notice = record;
        notice.level = spdlog::level::warn;
        const std::string text = "The log file has reached its limit of " + std::to_string(maximumFileSize())
            + " bytes: the records until the next log file starts are dropped";
        notice.payload = spdlog::string_view_t(text.data(), text.size());
        formatted.clear();
        formatter_->format(notice, formatted);
    }
    if (std::fwrite(formatted.data(), 1, formatted.size(), file_) != formatted.size()) {
        throw spdlog::spdlog_ex("cannot write the log file " + path_.string(), errno);
    }
    size_ += formatted.size();
}

void RollingFileSink::flush_()
{
    if (file_) {
        std::fflush(file_);
    }
}

void RollingFileSink::openFile()
{
    const Clock::TimePoint now = clock_.now();
    std::filesystem::path path;
    Clock::TimePoint started = now;

    // Go on with the newest file while it is young enough (a restart within the period).
    if (path_.empty()) {
        const auto files = fileManager_->sortedLogFiles();
        if (!files.empty()) {
            const auto& newest = files.back();
            const auto age = now - newest.created;
            if (age >= Clock::TimePoint::duration::zero() && age < rollingFrequency()) {
                path = newest.path;
                started = newest.created;
            }
        }
    }
    try {
        if (path.empty()) {
            path = fileManager_->createNewLogFile(now);
        }
    } catch (const std::filesystem::filesystem_error& error) {
        throw spdlog::spdlog_ex(std::string("cannot create a log file: ") + error.what());
    }
    std::FILE* file = std::fopen(path.c_str(), "ae");
    if (!file) {
        throw spdlog::spdlog_ex("cannot open the log file " + path.string(), errno);
    }
    file_ = file;
    path_ = path;
    started_ = started;
    // A file gone on with after a restart keeps its size, and stays full when it was.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    size_ = error ? 0 : size;
    full_ = size_ >= maximumFileSize();
}

void RollingFileSink::closeFile()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

} // namespace qst
