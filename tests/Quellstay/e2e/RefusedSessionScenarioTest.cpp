// A session that the service refuses (401), as a person meets it: the service turns down the
// protection configuration at start, or revokes the whole session while the application runs.
// Either way the home tab says that the service refused the sign-in and offers a new one, nothing
// asks again by itself, nobody is signed out, and what protects goes on protecting.

#include "ScenarioFixture.h"

#include <atomic>
#include <mutex>

namespace qst::test {
namespace {

using namespace std::chrono_literals;

const QString kRefusedTitle = QStringLiteral("Quellstay’s service refused your sign-in");
const QString kProtectedTitle = QStringLiteral("You’re protected!");
const std::string kConfigs = "/trigger-blocker/configs";

class RefusedSession : public Scenario {
protected:
    // From now on the service refuses the session stored now (the token that the scenario's
    // sign-in made) on the paths that `refused` accepts; a new sign-in gets a session it takes.
    void refuseTheStoredSession(std::function<bool(const dev::LoopbackService::Request&)> refused)
    {
        const std::string bearer = "Bearer " + token;
        server->setHandler([this, bearer, refused](const dev::LoopbackService::Request& request) {
            if (request.header("authorization") == bearer && refused(request)) {
                // As the service answers a session it does not know.
                dev::LoopbackService::Request unknown = request;
                unknown.headers.erase("authorization");
                return model.handle(unknown);
            }
            return model.handle(request);
        });
    }

    bool showsHeading(const QString& title) { return driver->find(QStringLiteral("heading"), title).has_value(); }

    bool showsWaitingForTheService()
    {
        for (const auto& element : driver->elements()) {
            if (element.showing() && element.name.startsWith(QStringLiteral("Protection starts as soon as"))) {
                return true;
            }
        }
        return false;
    }

    // Nothing asks for the configuration again by itself: two rounds of the shortest back-off
    // (2 s, then 4 s) pass without a request.
    void expectNoRetryOfTheConfiguration()
    {
        const std::size_t asked = requestsTo("GET", kConfigs).size();
        EXPECT_FALSE(waitUntil([&] { return requestsTo("GET", kConfigs).size() > asked; }, 10s, appRunning))
            << "the refused configuration was asked for again" << failureContext();
    }
};

TEST_F(RefusedSession, AConfigurationRefusedAtStartIsSaidAndASignInAgainBringsProtection)
{
    ASSERT_TRUE(AccessibilityBusSwitch::set(true));
    ruleForThePad();
    ASSERT_FALSE(token.empty());
    // The service knows the user, but refuses the session the protection configuration.
    refuseTheStoredSession([](const dev::LoopbackService::Request& request) { return request.path == kConfigs; });

    launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(kMainTitle); }, kWindowBound, appRunning)) << failureContext();
    ASSERT_TRUE(waitUntil([&] { return showsHeading(kRefusedTitle); }, kWindowBound, appRunning))
        << "the home tab does not say that the service refused the sign-in" << failureContext();
    EXPECT_FALSE(showsWaitingForTheService()) << "the tab still waits for a service that has answered";
    ASSERT_TRUE(driver->find(kButton, QStringLiteral("Sign in again")).has_value()) << failureContext();
    expectNoRetryOfTheConfiguration();
    EXPECT_EQ(keychain.getAccessToken(), std::optional<std::string>(token)) << "nobody signed out";
    EXPECT_TRUE(windowShown(kMainTitle));

    // The person signs in again: the new session is taken, and protection starts.
    press(kButton, QStringLiteral("Sign in again"));
    signInThroughTheForm(QString::fromLatin1(dev::DevServiceOptions::kDefaultPassword.data()));
    ASSERT_TRUE(waitUntil([&] { return showsHeading(kProtectedTitle); }, kWindowBound, appRunning)) << failureContext();
    EXPECT_FALSE(showsHeading(kRefusedTitle));
    const auto pad = shieldedPad(QStringLiteral("520x420+180+140"), 60s);
    EXPECT_TRUE(pad) << "no protection after the new sign-in";
}

TEST_F(RefusedSession, ASessionRevokedWhileRunningIsSaidAndProtectionGoesOn)
{
    ruleForThePad();
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    ASSERT_TRUE(waitUntil([&] { return showsHeading(kProtectedTitle); }, kWindowBound, appRunning)) << failureContext();
    {
        const auto pad = shieldedPad();
        ASSERT_TRUE(pad) << "no protection before the session was revoked";
    }

    // The session is revoked (on another device, say): the service refuses everything it sends.
    refuseTheStoredSession([](const dev::LoopbackService::Request&) { return true; });
    press(kButton, QStringLiteral("Refresh"));
    ASSERT_TRUE(waitUntil([&] { return showsHeading(kRefusedTitle); }, kWindowBound, appRunning))
        << "the home tab does not say that the service refused the sign-in" << failureContext();
    ASSERT_TRUE(driver->find(kButton, QStringLiteral("Sign in again")).has_value()) << failureContext();
    EXPECT_FALSE(showsWaitingForTheService());
    expectNoRetryOfTheConfiguration();
    EXPECT_EQ(keychain.getAccessToken(), std::optional<std::string>(token)) << "nobody signed out";

    // What protected goes on protecting: a ruled window is still shielded.
    const auto pad = shieldedPad(QStringLiteral("520x420+200+160"));
    EXPECT_TRUE(pad) << "protection stopped when the service refused the session";
    EXPECT_TRUE(app.isRunning());
}

} // namespace
} // namespace qst::test
