#include "QSTPlatform/AppleScriptRunner.h"

namespace qst {

AppleScriptRunner::~AppleScriptRunner() = default;

} // namespace qst
