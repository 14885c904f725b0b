#pragma once

#include <spdlog/sinks/syslog_sink.h>

#include <memory>
#include <mutex>
#include <string_view>

namespace qst {

// The sink to the system log (syslog, read with journalctl), with one shared instance. It takes
// records of info level and above, as the log file does.
class SystemLogSink final : public spdlog::sinks::syslog_sink<std::mutex> {
public:
    // The program name under which records appear in the system log.
    static constexpr std::string_view kIdentity = "quellstay";
    // The system log adds time and level; the record keeps its logger name and source.
    static constexpr std::string_view kPattern = "[%n] %v (%s:%# %!)";

    static std::shared_ptr<SystemLogSink> shared();

private:
    SystemLogSink();
};

} // namespace qst
