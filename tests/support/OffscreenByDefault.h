#pragma once

// Include in one file of a test program that shows windows: when QT_QPA_PLATFORM is not set the
// program draws offscreen. The build runs every test program once, without a display, to list
// its tests; ctest itself sets the platform of each suite. A suite that asks for the X server
// (QT_QPA_PLATFORM=xcb) draws offscreen too when there is none, rather than let Qt abort before
// the first test: its tests then skip and say why.

#include <QtGlobal>

namespace qst::test {

inline const bool offscreenByDefault = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        || (qgetenv("QT_QPA_PLATFORM") == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY"))) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return true;
}();

} // namespace qst::test
