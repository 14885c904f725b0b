#include "QSTShared/LogFileManager.h"

#include "QSTShared/DataFolder.h"
#include "QSTShared/PrivateFolder.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <regex>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace qst {

namespace {

constexpr const char* kPrefix = "quellstay-";

struct Parsed {
    Clock::TimePoint created;
    int counter = 0;
};

// "quellstay-YYYYMMDD-HHMMSS-mmm[-N].log"
std::optional<Parsed> parseName(const std::string& name)
{
    static const std::regex pattern(
        R"(^quellstay-(\d{4})(\d{2})(\d{2})-(\d{2})(\d{2})(\d{2})-(\d{3})(?:-(\d{1,6}))?\.log$)");
    std::smatch match;
    if (!std::regex_match(name, match, pattern)) {
        return std::nullopt;
    }
    std::tm fields {};
    fields.tm_year = std::stoi(match[1]) - 1900;
    fields.tm_mon = std::stoi(match[2]) - 1;
    fields.tm_mday = std::stoi(match[3]);
    fields.tm_hour = std::stoi(match[4]);
    fields.tm_min = std::stoi(match[5]);
    fields.tm_sec = std::stoi(match[6]);
    const std::time_t seconds = timegm(&fields);
    Parsed parsed;
    parsed.created = std::chrono::system_clock::from_time_t(seconds) + std::chrono::milliseconds(std::stoi(match[7]));
    parsed.counter = match[8].matched ? std::stoi(match[8]) : 0;
    return parsed;
}

std::string baseName(Clock::TimePoint moment)
{
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch());
    auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    const auto millis = (sinceEpoch - seconds).count();
    const std::time_t time = static_cast<std::time_t>(seconds.count());
    std::tm fields {};
    gmtime_r(&time, &fields);
    char text[64];
    std::snprintf(text, sizeof text, "%s%04d%02d%02d-%02d%02d%02d-%03d", kPrefix, fields.tm_year + 1900,
        fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec, static_cast<int>(millis));
    return text;
}

} // namespace

LogFileManager::LogFileManager(std::filesystem::path folder) : folder_(std::move(folder))
{
}

std::filesystem::path LogFileManager::defaultLogsDirectory()
{
    const QString data = DataFolder::path();
    if (data.isEmpty()) {
        return {};
    }
    return std::filesystem::path(QFile::encodeName(data).toStdString()) / "Logs";
}

std::size_t LogFileManager::maximumNumberOfLogFiles() const
{
    const std::lock_guard lock(mutex_);
    return maximum_;
}

void LogFileManager::setMaximumNumberOfLogFiles(std::size_t count)
{
    const std::lock_guard lock(mutex_);
    maximum_ = std::max<std::size_t>(count, 1);
}

std::vector<LogFileManager::LogFile> LogFileManager::sortedLogFiles() const
{
    struct Entry {
        LogFile file;
        int counter;
    };
    std::vector<Entry> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error)) {
            continue;
        }
        const auto parsed = parseName(it->path().filename().string());
        if (parsed) {
            entries.push_back({ LogFile { it->path(), parsed->created }, parsed->counter });
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.file.created != b.file.created ? a.file.created < b.file.created : a.counter < b.counter;
    });
    std::vector<LogFile> files;
    files.reserve(entries.size());
    for (auto& entry : entries) {
        files.push_back(std::move(entry.file));
    }
    return files;
}

std::filesystem::path LogFileManager::createNewLogFile(Clock::TimePoint now)
{
    // Owner only, and never inside a folder that is refused (a link to a folder of another user).
    if (const std::optional<PrivateFolder::Problem> problem
        = PrivateFolder::prepare(QFile::decodeName(QByteArray::fromStdString(folder_.string())))) {
        throw std::filesystem::filesystem_error(
            problem->message.toStdString(), folder_, std::error_code(problem->error, std::generic_category()));
    }

    const std::string base = baseName(now);
    for (int counter = 0; counter < 1000; ++counter) {
        const std::string name = counter == 0 ? base + ".log" : base + "-" + std::to_string(counter) + ".log";
        const std::filesystem::path path = folder_ / name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            deleteOldLogFiles(path);
            return path;
        }
        if (errno != EEXIST) {
            throw std::filesystem::filesystem_error(
                "cannot create the log file", path, std::error_code(errno, std::generic_category()));
        }
    }
    throw std::filesystem::filesystem_error(
        "cannot name a new log file", folder_, std::make_error_code(std::errc::file_exists));
}

void LogFileManager::deleteOldLogFiles()
{
    deleteOldLogFiles({});
}

void LogFileManager::deleteOldLogFiles(const std::filesystem::path& keep)
{
    const std::vector<LogFile> files = sortedLogFiles();
    const std::size_t maximum = maximumNumberOfLogFiles();
    std::size_t excess = files.size() > maximum ? files.size() - maximum : 0;
    for (const LogFile& file : files) {
        if (excess == 0) {
            break;
        }
        // The file just made stays even when a clock set back makes it look old.
        if (file.path == keep) {
            continue;
        }
        std::error_code ignored;
        std::filesystem::remove(file.path, ignored);
        --excess;
    }
}

} // namespace qst
