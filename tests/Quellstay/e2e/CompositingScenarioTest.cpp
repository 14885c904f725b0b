// The application's windows on an X11 desktop with and without a compositing manager, read from
// the X server. Without one, a window with an alpha channel is kept apart from the screen, and a
// picture of the root (GetImage: screenshots, screen sharing) can show another window where the
// screen shows it: each window is opaque (as deep as the root), its page has square corners in its
// own colours, and the screen, a picture of the root and the window's own picture agree. With one
// (the test owns the compositing manager's selection), windows keep their alpha channel. The
// other windows of a person's road are checked the same way by FirstFocus (welcome, sign-in,
// permissions, main) and SignInAgain (the sign-in window over the main window after a refusal).

#include "ScenarioFixture.h"

namespace qst::test {
namespace {

using namespace std::chrono_literals;

struct Desktop {
    const char* name;
    bool compositing;
};

void PrintTo(const Desktop& desktop, std::ostream* out)
{
    *out << desktop.name;
}

class Compositing : public Scenario, public ::testing::WithParamInterface<Desktop> { };

TEST_P(Compositing, WindowsAreOpaqueOnlyWhereNoCompositingManagerRuns)
{
    std::unique_ptr<CompositingManagerStandIn> compositor;
    if (GetParam().compositing) {
        compositor = std::make_unique<CompositingManagerStandIn>();
        ASSERT_TRUE(compositor->owns()) << "another client owns the compositing manager's selection";
    }
    ASSERT_TRUE(AccessibilityBusSwitch::set(true));
    launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(kWelcomeTitle); }, kWindowBound, appRunning)) << failureContext();
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Sign in"), 20s, kWelcomeTitle)) << failureContext();
    const auto window = app.windowTitled(probe, kWelcomeTitle);
    ASSERT_TRUE(window);
    const auto placed = probe.rectangle(*window);
    ASSERT_TRUE(placed);

    if (GetParam().compositing) {
        EXPECT_EQ(probe.depth(*window), 32) << "the window lost its alpha channel under a compositing manager";
        return;
    }
    EXPECT_EQ(probe.depth(*window), probe.depth(probe.root()))
        << "the window has an alpha channel without a compositing manager";
    EXPECT_TRUE(waitUntil([&] { return shownAsDrawn(kWelcomeTitle); }, 20s, appRunning))
        << shownAgainstDrawn(kWelcomeTitle);
    // A square corner in the page's own colour (the dark panel of its left half), not the
    // window's plain colour where a rounded corner would have been clear.
    const QImage edge = X11Probe::screenMemory(QRect(placed->topLeft(), QSize(1, 40)));
    ASSERT_FALSE(edge.isNull());
    EXPECT_EQ(QColor(edge.pixel(0, 0)).name().toStdString(), QColor(edge.pixel(0, 39)).name().toStdString())
        << "the window's top-left corner is not the page's";
}

INSTANTIATE_TEST_SUITE_P(Desktops, Compositing,
    ::testing::Values(Desktop { "WithoutACompositingManager", false }, Desktop { "WithACompositingManager", true }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qst::test
