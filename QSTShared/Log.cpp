#include "QSTShared/Log.h"

#include "QSTShared/LogHub.h"

namespace qst {

spdlog::logger& appLog()
{
    return LogHub::shared().logger();
}

} // namespace qst
