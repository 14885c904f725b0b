#pragma once

#include "QSTPlatform/AppleScriptResult.h"

#include <QString>

namespace qst {

// Runs AppleScript programs, the one way this application talks to web browsers. Each call makes
// the script from its text, runs it to the end and hands back its result or its error. No
// time-out, no retry.
//
// Main thread only: a call blocks until the scripted application has answered.
class AppleScriptRunner {
public:
    virtual ~AppleScriptRunner();

    virtual AppleScriptResult run(const QString& source) = 0;
};

} // namespace qst
