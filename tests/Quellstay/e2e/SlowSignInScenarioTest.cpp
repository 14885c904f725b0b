// A person signs in while the service is slow to name the signed-in user: its answer to the
// user's refresh comes 20 s after the sign-in's. All that time the sign-in window stays on the
// screen, as it drew itself, and says on the accessibility bus that it is signing in, until the
// main window takes its place: at no moment does Quellstay show no window.

#include "ScenarioFixture.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace qst::test {
namespace {

using namespace std::chrono_literals;

// How late the service names the user.
constexpr std::chrono::seconds kLate { 20 };

class SlowSignIn : public Scenario {
protected:
    // Whether a showing element of the application's interface is named `name`.
    bool shows(const QString& name)
    {
        for (const auto& element : driver->elements()) {
            if (element.showing() && element.name == name) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(SlowSignIn, TheSignInWindowStaysOnTheScreenSigningInUntilTheMainWindowTakesItsPlace)
{
    ASSERT_TRUE(AccessibilityBusSwitch::set(true));
    const auto late = std::make_shared<std::atomic<bool>>(true);
    server->setHandler([this, late](const dev::LoopbackService::Request& request) {
        if (request.method == "GET" && request.path == "/user/info" && late->exchange(false)) {
            std::this_thread::sleep_for(kLate);
        }
        return model.handle(request);
    });
    launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(kWelcomeTitle); }, kWindowBound, appRunning)) << failureContext();
    press(kButton, QStringLiteral("Sign in"), kWelcomeTitle);
    ASSERT_TRUE(waitUntil([&] { return windowShown(kSignInTitle); }, kWindowBound, appRunning)) << failureContext();
    signInThroughTheForm(QString::fromLatin1(dev::DevServiceOptions::kDefaultPassword.data()));
    ASSERT_TRUE(waitUntil([&] { return !requestsTo("GET", "/user/info").empty(); }, kWindowBound, appRunning))
        << failureContext();

    // Until the main window shows, every look finds the sign-in window on the screen, saying that it
    // signs in. A window that goes as the main window comes is no fault: the main window is looked
    // for again after the others.
    std::string fault;
    int looks = 0;
    const bool mainWindowCame = waitUntil(
        [&] {
            if (windowShown(kMainTitle)) {
                return true;
            }
            const bool onScreen = windowShown(kSignInTitle) && shownAsDrawn(kSignInTitle);
            const bool signingIn = shows(QStringLiteral("Signing in"));
            if (windowShown(kMainTitle)) {
                return true;
            }
            if (!onScreen || !signingIn) {
                fault = !onScreen ? "no window of Quellstay on the screen"
                                  : "the sign-in window does not say it signs in";
                fault += " after " + std::to_string(looks) + " looks; " + shownAgainstDrawn(kSignInTitle);
                return true;
            }
            ++looks;
            return false;
        },
        kLate + kWindowBound, appRunning);
    ASSERT_EQ(fault, "") << failureContext();
    ASSERT_TRUE(mainWindowCame) << failureContext();
    EXPECT_GE(looks, 5) << "the wait was seldom looked at";
    EXPECT_TRUE(waitUntil([&] { return !windowShown(kSignInTitle); }, kHangBound, appRunning))
        << "the sign-in window stayed beside the main window" << failureContext();
}

} // namespace
} // namespace qst::test
