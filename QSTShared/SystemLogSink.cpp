#include "QSTShared/SystemLogSink.h"

#include <string>

namespace qst {

SystemLogSink::SystemLogSink() : syslog_sink(std::string(kIdentity), LOG_PID, LOG_USER, true)
{
    set_pattern(std::string(kPattern));
}

std::shared_ptr<SystemLogSink> SystemLogSink::shared()
{
    // Never destroyed: syslog keeps a pointer to the identity text.
    static auto* const sink = new std::shared_ptr<SystemLogSink>(new SystemLogSink());
    return *sink;
}

} // namespace qst
