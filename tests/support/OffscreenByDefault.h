#pragma once

// Include in one file of a test program that shows windows: when QT_QPA_PLATFORM is not set the
// program draws offscreen. The build runs every test program once, without a display, to list
// its tests; ctest itself sets the platform of each suite.

#include <QtGlobal>

namespace qst::test {

inline const bool offscreenByDefault = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return true;
}();

} // namespace qst::test
