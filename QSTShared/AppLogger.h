#pragma once

#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>

#include <memory>
#include <source_location>
#include <string_view>

namespace qst {

// A small logger of its own that writes to the system log under the subsystem
// "com.ios.Quellstay" and the category "Monitoring". The message is written as it is: it is a
// value, never a format string. The application itself logs through the QST_LOG_* macros.
class AppLogger {
public:
    static constexpr std::string_view kSubsystem = "com.ios.Quellstay";
    static constexpr std::string_view kCategory = "Monitoring";

    // Writes to `sink`; the shared system-log sink when none is given.
    explicit AppLogger(spdlog::sink_ptr sink = nullptr);
    virtual ~AppLogger();

    AppLogger(const AppLogger&) = delete;
    AppLogger& operator=(const AppLogger&) = delete;

    static AppLogger& shared();

    virtual void info(std::string_view message, std::source_location where = std::source_location::current());
    virtual void debug(std::string_view message, std::source_location where = std::source_location::current());
    virtual void error(std::string_view message, std::source_location where = std::source_location::current());

    spdlog::logger& logger() noexcept { return *logger_; }

private:
    void write(spdlog::level::level_enum level, std::string_view message, const std::source_location& where);

    std::shared_ptr<spdlog::logger> logger_;
};

} // namespace qst
