#include "QSTPlatform/linux/LinuxAppleScriptRunner.h"

namespace qst {

AppleScriptResult LinuxAppleScriptRunner::run(const QString&)
{
    AppleScriptResult result;
    result.status = AppleScriptResult::Status::unavailable;
    result.errorDescription = QStringLiteral("AppleScript is unavailable on this system");
    return result;
}

} // namespace qst
