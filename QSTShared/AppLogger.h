#pragma once

#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>

#include <memory>
#include <string_view>

namespace qst {

// A small logger of its own that writes to the system log under the subsystem
// "com.ios.Quellstay" and the category "Monitoring". The message is written as it is: it is a
// value, never a format string. The application itself logs through the QST_LOG_* macros.
class AppLogger {
public:
    // Where a message was logged from: the caller's place, taken by the default argument.
    // (std::source_location is not there for every compiler the project builds with.)
    struct Where {
        const char* file;
        int line;
        const char* function;

        static constexpr Where here(const char* file = __builtin_FILE(), int line = __builtin_LINE(),
            const char* function = __builtin_FUNCTION()) noexcept
        {
            return { file, line, function };
        }
    };

    static constexpr std::string_view kSubsystem = "com.ios.Quellstay";
    static constexpr std::string_view kCategory = "Monitoring";

    // Writes to `sink`; the shared system-log sink when none is given.
    explicit AppLogger(spdlog::sink_ptr sink = nullptr);
    virtual ~AppLogger();

    AppLogger(const AppLogger&) = delete;
    AppLogger& operator=(const AppLogger&) = delete;

    static AppLogger& shared();

    virtual void info(std::string_view message, Where where = Where::here());
    virtual void debug(std::string_view message, Where where = Where::here());
    virtual void error(std::string_view message, Where where = Where::here());

    spdlog::logger& logger() noexcept { return *logger_; }

private:
    void write(spdlog::level::level_enum level, std::string_view message, const Where& where);

    std::shared_ptr<spdlog::logger> logger_;
};

} // namespace qst
