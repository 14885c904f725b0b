#pragma once

#include "QSTPlatform/AppleScriptRunner.h"

namespace qst {

// Linux has no AppleScript and its browsers offer nothing in its place: every script is answered
// at once as unavailable, and callers take their failure path.
class LinuxAppleScriptRunner final : public AppleScriptRunner {
public:
    AppleScriptResult run(const QString& source) override;
};

} // namespace qst
