#include "QSTShared/SystemLogSink.h"

#include <string>

namespace qst {

SystemLogSink::SystemLogSink() : syslog_sink(std::string(kIdentity), LOG_PID, LOG_USER, true)
{
    set_pattern(std::string(kPattern));
    // The system log keeps every record it is sent, and the engine logs at debug level at each
    // tick while it idles (a shielded application, the words it checks): those would fill the
    // journal and wake the log's writer every second. As the log file, it takes info and above.
    set_level(spdlog::level::info);
}

std::shared_ptr<SystemLogSink> SystemLogSink::shared()
{
    // Never destroyed: syslog keeps a pointer to the identity text.
    static auto* const sink = new std::shared_ptr<SystemLogSink>(new SystemLogSink());
    return *sink;
}

} // namespace qst
