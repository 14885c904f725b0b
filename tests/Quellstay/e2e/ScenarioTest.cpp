// Scenarios of the whole application, each the way a person lives it.

#include "ScenarioFixture.h"

namespace qst::test {
namespace {

using namespace std::chrono_literals;

const QString kMainTitle = QStringLiteral("Quellstay");
const QString kWelcomeTitle = QStringLiteral("Welcome to Quellstay");
const QString kSplashTitle = QStringLiteral("Quellstay is starting");

TEST_F(Scenario, TheServiceDownAtLaunchKeepsTheSessionAndTheApplicationRecoversWhenItIsBack)
{
    ASSERT_TRUE(AccessibilityBusSwitch::set(true));
    storeDemoSession();
    serviceDown();
    launch();

    // While the service cannot be reached the person stays signed in: the splash waits, no
    // welcome window asks them to sign in again.
    ASSERT_TRUE(waitFor([&] { return windowShown(kSplashTitle); })) << failureContext();
    EXPECT_FALSE(waitFor([&] { return windowShown(kWelcomeTitle) || windowShown(kMainTitle); }, 5s))
        << failureContext();
    ASSERT_TRUE(app.isRunning()) << failureContext();
    ASSERT_TRUE(keychain.getAccessToken().has_value());

    serviceUp();
    ASSERT_TRUE(waitFor([&] { return windowShown(kMainTitle); }, 90s)) << failureContext();
    EXPECT_FALSE(windowShown(kWelcomeTitle));
    EXPECT_FALSE(requestsTo("GET", "/user/info").empty());
    // The main window shows the protection as the service holds it.
    EXPECT_TRUE(driver->waitFor(QStringLiteral("push button"), QStringLiteral("Refresh")).has_value())
        << failureContext();
}

} // namespace
} // namespace qst::test
