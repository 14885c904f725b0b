#pragma once

// Include in one file of a test program that shows windows: when QT_QPA_PLATFORM is not set the
// program draws offscreen. The build runs every test program once, without a display, to list
// its tests; ctest itself sets the platform of each suite. A suite that asks for the X server
// (QT_QPA_PLATFORM=xcb) draws offscreen too when there is none, rather than let Qt abort before
// the first test: its tests then skip and say why.

#include <QGuiApplication>
#include <QtGlobal>

#include <optional>
#include <string>

namespace qst::test {

inline const bool offscreenByDefault = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        || (qgetenv("QT_QPA_PLATFORM") == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY"))) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return true;
}();

// Why a test that needs the X server cannot run here; none when Qt runs on X:
//
//   if (const auto reason = test::withoutX11()) { GTEST_SKIP() << *reason; }
inline std::optional<std::string> withoutX11()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        return std::nullopt;
    }
    return "needs an X server: DISPLAY is unset or Qt runs on \"" + QGuiApplication::platformName().toStdString()
        + "\" (scripts/test starts Xvfb)";
}

} // namespace qst::test
