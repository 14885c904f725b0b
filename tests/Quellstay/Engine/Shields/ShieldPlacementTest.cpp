#include "QSTPlatform/WindowListKeys.h"
#include "Quellstay/Engine/Shields/QSTShieldWindowsManager.h"
#include "Quellstay/Engine/Shields/WindowBounds.h"

#include "FakeShieldHost.h"
#include "FakeWorkspace.h"
#include "LogCapture.h"

#include <QWindow>

#include <gtest/gtest.h>

#include <limits>

namespace qst {
namespace {

using test::FakeWorkspace;

TEST(WindowBounds, ReadsTheBoundsOfAnEntry)
{
    EXPECT_EQ(windowBounds(FakeWorkspace::window(7, 501, QRectF(100, 50.5, 300, 200))), QRectF(100, 50.5, 300, 200));

    // Integers count as numbers; a missing coordinate reads as 0.
    const QVariantMap partial { { WindowListKeys::bounds,
        QVariantMap { { "X", 12 }, { "Width", 300 }, { "Height", 190 } } } };
    EXPECT_EQ(windowBounds(partial), QRectF(12, 0, 300, 190));
}

TEST(WindowBounds, GivesNoneForMissingOrMalformedBounds)
{
    const std::pair<const char*, QVariantMap> cases[] = {
        { "no bounds", QVariantMap { { WindowListKeys::layer, 0 } } },
        { "bounds as text", QVariantMap { { WindowListKeys::bounds, QStringLiteral("0,0,300,200") } } },
        { "bounds as list", QVariantMap { { WindowListKeys::bounds, QVariantList { 0, 0, 300, 200 } } } },
        { "a coordinate as text",
            QVariantMap { { WindowListKeys::bounds, QVariantMap { { "X", "10" }, { "Height", 300 } } } } },
        { "a coordinate as Boolean",
            QVariantMap { { WindowListKeys::bounds, QVariantMap { { "X", true }, { "Height", 300 } } } } },
        { "an extra key that is no number",
            QVariantMap { { WindowListKeys::bounds, QVariantMap { { "Height", 300 }, { "Name", "x" } } } } },
        { "not a finite number",
            QVariantMap { { WindowListKeys::bounds,
                QVariantMap { { "X", std::numeric_limits<double>::quiet_NaN() }, { "Height", 300 } } } } },
    };
    for (const auto& [name, entry] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(windowBounds(entry), std::nullopt);
    }
}

class ShieldPlacement : public ::testing::Test {
protected:
    FakeWorkspace workspace;
    test::FakeShieldHost host;
    QWindow shield;
};

TEST_F(ShieldPlacement, PlacesTheShieldExactlyOverTheTargetOnOneScreen)
{
    test::LogCapture log;
    workspace.screenList = { { QStringLiteral("Built-in Display"), QRectF(0, 0, 1440, 900) } };
    const QRectF frame = QSTShieldWindowsManager::updateWindowFrame(workspace, host, shield, QRectF(100, 50, 300, 200));
    EXPECT_EQ(frame, QRectF(100, 50, 300, 200));
    EXPECT_EQ(host.framesOf(&shield), QList<QRectF> { QRectF(100, 50, 300, 200) });
    EXPECT_TRUE(log.contains("debug|Window will be on screen: Built-in Display, frame: (0.0, 0.0, 1440.0, 900.0)"));
}

// The target's rectangle is used as the window list gives it, whatever the screens: a screen
// above or left of the primary one (negative coordinates), screens of other sizes, fractions.
TEST_F(ShieldPlacement, KeepsTheTargetRectangleWhateverTheScreenArrangement)
{
    const ScreenInfo primary { QStringLiteral("Primary"), QRectF(0, 0, 1440, 900) };
    const std::tuple<const char*, QList<ScreenInfo>, QRectF> cases[] = {
        { "screen above the primary", { primary, { QStringLiteral("Above"), QRectF(0, -1080, 1920, 1080) } },
            QRectF(100, 50, 300, 200) },
        { "window on the screen above", { primary, { QStringLiteral("Above"), QRectF(0, -1080, 1920, 1080) } },
            QRectF(100, -700, 300, 200) },
        { "screen left of the primary", { primary, { QStringLiteral("Left"), QRectF(-2560, -200, 2560, 1440) } },
            QRectF(-1200.5, 10.25, 640, 480) },
        { "primary not at the origin", { { QStringLiteral("Primary"), QRectF(1920, 300, 1440, 900) } },
            QRectF(2000, 400, 300, 200) },
    };
    for (const auto& [name, screens, target] : cases) {
        SCOPED_TRACE(name);
        host.calls.clear();
        workspace.screenList = screens;
        EXPECT_EQ(QSTShieldWindowsManager::updateWindowFrame(workspace, host, shield, target), target);
        EXPECT_EQ(host.framesOf(&shield), QList<QRectF> { target });
    }
}

TEST_F(ShieldPlacement, NamesTheScreenHoldingMostOfTheShieldAndTheEarlierOnATie)
{
    const ScreenInfo left { QStringLiteral("Left"), QRectF(0, 0, 1000, 800) };
    const ScreenInfo right { QStringLiteral("Right"), QRectF(1000, 0, 1000, 800) };
    const std::tuple<QList<ScreenInfo>, QRectF, const char*> cases[] = {
        { { left, right }, QRectF(900, 100, 200, 100), "Left" },
        { { right, left }, QRectF(900, 100, 200, 100), "Right" },
        { { left, right }, QRectF(950, 100, 200, 100), "Right" },
        { { left, right }, QRectF(5000, 5000, 10, 10), "Left" },
    };
    for (const auto& [screens, target, expected] : cases) {
        SCOPED_TRACE(expected);
        test::LogCapture log;
        workspace.screenList = screens;
        QSTShieldWindowsManager::updateWindowFrame(workspace, host, shield, target);
        const ScreenInfo& named
            = screens.front().localizedName == QLatin1String(expected) ? screens.front() : screens.back();
        EXPECT_TRUE(log.contains("debug|Window will be on screen: " + std::string(expected)
            + ", frame: " + QSTShieldWindowsManager::describe(named.frame).toStdString()));
    }
}

TEST_F(ShieldPlacement, WithoutScreensLeavesTheWindowAlone)
{
    test::LogCapture log;
    workspace.screenList.clear();
    shield.setGeometry(10, 20, 30, 40);
    EXPECT_EQ(QSTShieldWindowsManager::updateWindowFrame(workspace, host, shield, QRectF(100, 50, 300, 200)), QRectF());
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(shield.geometry(), QRect(10, 20, 30, 40));
    EXPECT_TRUE(log.contains("error|No screens available"));
}

TEST(ShieldPlacementText, DescribesRectanglesAsThePlatformDoes)
{
    EXPECT_EQ(QSTShieldWindowsManager::describe(QRectF(0, 0, 1440, 900)), QStringLiteral("(0.0, 0.0, 1440.0, 900.0)"));
    EXPECT_EQ(QSTShieldWindowsManager::describe(QRectF(-1.5, 2.25, 10, 0)), QStringLiteral("(-1.5, 2.25, 10.0, 0.0)"));
}

} // namespace
} // namespace qst
