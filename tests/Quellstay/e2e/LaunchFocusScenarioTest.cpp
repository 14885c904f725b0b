// A person types in another application while Quellstay starts: the window that Quellstay opens
// by itself (the welcome, or the sign-in window that says the service refused the session) shows
// in front, as it drew itself, and leaves the keys where they are. What the window manager calls
// active is read from the X server.

#include "ScenarioFixture.h"

namespace qst::test {
namespace {

using namespace std::chrono_literals;

struct Launch {
    const char* name;
    // A stored session that the service refuses: the sign-in window opens instead of the welcome.
    bool refused;
    const char* title;
    // A control of the window's page, read on the bus once the page is up.
    const char* control;
};

void PrintTo(const Launch& launch, std::ostream* out)
{
    *out << launch.name;
}

class LaunchBesideAnotherApplication : public Scenario, public ::testing::WithParamInterface<Launch> { };

TEST_P(LaunchBesideAnotherApplication, TheWindowOpenedAtLaunchLeavesTheKeysWithThatApplication)
{
    ASSERT_TRUE(AccessibilityBusSwitch::set(true));
    if (GetParam().refused) {
        storeDemoSession();
        ASSERT_FALSE(token.empty());
        // The service refuses the stored session on every path.
        const std::string bearer = "Bearer " + token;
        server->setHandler([this, bearer](const dev::LoopbackService::Request& request) {
            if (request.header("authorization") == bearer) {
                dev::LoopbackService::Request unknown = request;
                unknown.headers.erase("authorization");
                return model.handle(unknown);
            }
            return model.handle(request);
        });
    }
    // The other application, where the person types; it does not overlap the new window, so
    // that what the screen shows of that window is the window's alone.
    const auto other
        = X11TestClient::testWindow({ QStringLiteral("--class"), QStringLiteral("qstE2eEditor,QstE2eEditor"),
                                        QStringLiteral("--geometry"), QStringLiteral("200x150+0+0") },
            probe);
    ASSERT_TRUE(other) << "the test window did not come up";
    ASSERT_TRUE(waitUntil([&] { return probe.activeWindow() == other->window(); }, kHangBound))
        << "the other application never had the keys";

    launch();
    const QString title = QString::fromLatin1(GetParam().title);
    // Every window on the way (the splash, then this one) leaves the keys where they are.
    bool keysTaken = false;
    const auto opened = [&] {
        keysTaken = keysTaken || probe.activeWindow() != other->window();
        return windowShown(title);
    };
    ASSERT_TRUE(waitUntil(opened, kWindowBound, appRunning)) << failureContext();
    ASSERT_TRUE(driver->waitFor(kButton, QString::fromLatin1(GetParam().control), kHangBound, title))
        << failureContext();
    EXPECT_TRUE(waitUntil([&] { return shownAsDrawn(title); }, kHangBound, appRunning)) << shownAgainstDrawn(title);
    keysTaken = keysTaken || probe.activeWindow() != other->window();
    EXPECT_FALSE(keysTaken) << "a window of Quellstay took the keys from the application the person types in";
    const auto window = app.windowTitled(probe, title);
    ASSERT_TRUE(window);
    EXPECT_TRUE(probe.isDrawnAbove(*window, other->window())) << "the window opened under the other application";
}

INSTANTIATE_TEST_SUITE_P(Windows, LaunchBesideAnotherApplication,
    ::testing::Values(Launch { "Welcome", false, "Welcome to Quellstay", "Sign in" },
        Launch { "RefusedSignIn", true, "Sign in to Quellstay", "Login" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qst::test
