// Scenarios of the whole application, each the way a person lives it.

#include "ScenarioFixture.h"

#include "atspi/AccessibleTextWindow.h"

#include "X11TestClient.h"
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <iostream>

namespace qst::test {
namespace {

using namespace std::chrono_literals;

TEST_F(Scenario, ANewUserSignsInGrantsAccessibilityAndReachesTheMainWindow)
{
    ASSERT_TRUE(AccessibilityBusSwitch::set(false));
    launch();
    // Fresh start: the tray icon docks and the welcome window asks the person to sign in.
    ASSERT_TRUE(waitUntil([&] { return windowShown(kWelcomeTitle); }, kWindowBound, appRunning)) << failureContext();
    ASSERT_TRUE(waitUntil([&] { return app.isTrayIconDocked(probe); }, kWindowBound, appRunning))
        << "the tray icon did not dock";
    press(kButton, QStringLiteral("Sign in"));

    // A wrong password is refused: an alert a screen reader reads says why, the form stays,
    // nothing is stored.
    signInThroughTheForm(QStringLiteral("not-the-password"));
    ASSERT_TRUE(driver->waitFor(QStringLiteral("alert message"), QStringLiteral("Wrong e-mail address or password")))
        << failureContext();
    EXPECT_FALSE(windowShown(kMainTitle));
    EXPECT_TRUE(windowShown(QStringLiteral("Sign in to Quellstay")));
    EXPECT_FALSE(keychain.getAccessToken().has_value());
    press(kButton, QStringLiteral("OK"));
    signInThroughTheForm(QString::fromLatin1(dev::DevServiceOptions::kDefaultPassword.data()));

    // The permissions page: the accessibility bus is off until the person grants it.
    press(kButton, QStringLiteral("Grant permission"));
    ASSERT_TRUE(waitUntil([&] { return AccessibilityBusSwitch::get() == true; }, kHangBound)) << failureContext();
    press(kButton, QStringLiteral("All Set"));

    // The main window shows the protection as the service holds it.
    ASSERT_TRUE(waitUntil([&] { return windowShown(kMainTitle); }, kWindowBound, appRunning)) << failureContext();
    EXPECT_TRUE(driver->waitFor(kButton, QStringLiteral("Turn off Blocker")).has_value()) << failureContext();
    EXPECT_FALSE(windowShown(kWelcomeTitle));
    EXPECT_TRUE(keychain.getAccessToken().has_value());
}

TEST_F(Scenario, ThePasswordFieldGivesNoProgramOnTheBusItsTextAndSigningInStillWorks)
{
    ASSERT_TRUE(AccessibilityBusSwitch::set(true));
    launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(kWelcomeTitle); }, kWindowBound, appRunning)) << failureContext();
    press(kButton, QStringLiteral("Sign in"));

    const QString password = QString::fromLatin1(dev::DevServiceOptions::kDefaultPassword.data());
    typeInto(QStringLiteral("text"), QStringLiteral("Email"),
        QString::fromLatin1(dev::DevServiceOptions::kDefaultEmail.data()));
    std::optional<AtSpiUiDriver::Element> field;
    waitUntil(
        [&] { return (field = driver->findWithin(QStringLiteral("Password"), QStringLiteral("text"))).has_value(); },
        kHangBound);
    ASSERT_TRUE(field) << "no field in a group named \"Password\"" << failureContext();
    ASSERT_TRUE(driver->type(*field, password)) << driver->lastError().toStdString();

    // What any program on the bus reads: the field's text is masked, and no element anywhere
    // names or holds the password.
    const QString read = driver->text(*field);
    EXPECT_EQ(read.size(), password.size()) << read.toStdString();
    EXPECT_FALSE(read.contains(password)) << read.toStdString();
    for (const AtSpiUiDriver::Element& element : driver->elements()) {
        EXPECT_FALSE(element.name.contains(password)) << element.role.toStdString();
        if (element.role == QStringLiteral("text") || element.role == QStringLiteral("password text")) {
            EXPECT_FALSE(driver->text(element).contains(password)) << element.name.toStdString();
        }
    }

    // The password typed reached the form: signing in works.
    press(kButton, QStringLiteral("Login"));
    ASSERT_TRUE(waitUntil([&] { return windowShown(kMainTitle); }, kWindowBound, appRunning)) << failureContext();
    EXPECT_TRUE(keychain.getAccessToken().has_value());
}

TEST_F(Scenario, TheServiceDownAtLaunchKeepsTheSessionAndTheApplicationRecoversWhenItIsBack)
{
    // The person blocks an application (on another device), and a launch fetches the rule once.
    ASSERT_FALSE(ruleForThePad().empty());
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    ASSERT_TRUE(app.terminate().has_value());

    serviceDown();
    launch();

    // While the service cannot be reached the person stays signed in and is not held back: the
    // main window opens from what the last launch kept, and no welcome window asks them to sign
    // in again.
    ASSERT_TRUE(waitUntil([&] { return windowShown(kMainTitle); }, kWindowBound, appRunning)) << failureContext();
    EXPECT_FALSE(waitUntil([&] { return windowShown(kWelcomeTitle); }, 5s, appRunning)) << failureContext();
    ASSERT_TRUE(app.isRunning()) << failureContext();
    ASSERT_TRUE(keychain.getAccessToken().has_value());

    // Protection holds meanwhile, on the rules the last launch fetched: the ruled application
    // is shielded.
    const auto pad = shieldedPad();
    ASSERT_TRUE(pad) << "while the service is down";

    serviceUp();
    ASSERT_TRUE(waitUntil([&] { return !requestsTo("GET", "/user/info").empty(); }, 90s, appRunning))
        << failureContext();
    EXPECT_TRUE(windowShown(kMainTitle));
    EXPECT_FALSE(windowShown(kWelcomeTitle));
    // The main window shows the protection as the service holds it.
    EXPECT_TRUE(driver->waitFor(kButton, QStringLiteral("Refresh")).has_value()) << failureContext();
}

TEST_F(Scenario, ALargeKeptConfigurationProtectsWhenTheServiceIsDownAtLaunch)
{
    // The account's default trigger words are many: the configuration kept on disk is large.
    Json words = Json::array();
    for (int i = 0; i < 200'000; ++i) {
        words.push_back(
            Json { { "_id", "65f0" + std::to_string(1'000'000 + i) }, { "word", "qxword" + std::to_string(i) } });
    }
    server->respond("GET", "/triggerWords/blocking", { .status = 200, .body = words.dump() });
    ASSERT_FALSE(ruleForThePad().empty());
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    const auto keptFile = [&] {
        QDirIterator found(
            app.dataHome(), { QStringLiteral("protection-config.json") }, QDir::Files, QDirIterator::Subdirectories);
        return found.hasNext() ? found.next() : QString();
    };
    // Kept whole once the refresh behind the window has ended: a while, for so many words, in a
    // build with sanitizers on a small machine.
    constexpr std::chrono::seconds kLargeBound { 300 };
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(keptFile()).size() > 8 * 1024 * 1024; }, kLargeBound, appRunning))
        << "kept: " << QFileInfo(keptFile()).size() << " bytes" << failureContext();
    ASSERT_TRUE(app.terminate().has_value());
    std::cout << "the kept configuration takes " << QFileInfo(keptFile()).size() << " bytes" << std::endl;

    serviceDown();
    launch();

    // The main window opens from the kept configuration once it is read, and the ruled
    // application that comes to the front then is shielded, without the service.
    ASSERT_TRUE(waitUntil([&] { return windowShown(kMainTitle); }, kLargeBound, appRunning)) << failureContext();
    const auto pad = shieldedPad(QStringLiteral("520x420+180+140"), kWindowBound);
    ASSERT_TRUE(pad) << "while the service is down";
    // The file was used, not set aside.
    EXPECT_FALSE(keptFile().isEmpty());
}

TEST_F(Scenario, AConfigurationAnswerThatTricklesDoesNotHoldTheMainWindowBack)
{
    // A first launch keeps the protection configuration for the next.
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    ASSERT_TRUE(app.terminate().has_value());

    // From now on the configuration comes a byte every 20 s: whole in hours, cut by the
    // application at its deadline.
    storeDemoSession();
    const auto configuration = serviceCall("GET", "/trigger-blocker/configs", Json());
    ASSERT_EQ(configuration.status, 200) << configuration.body;
    server->respond("GET", "/trigger-blocker/configs",
        { .status = 200, .body = configuration.body, .trickle = std::chrono::seconds(20) });

    QElapsedTimer sinceLaunch;
    sinceLaunch.start();
    launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(kMainTitle); }, kWindowBound, appRunning)) << failureContext();
    const qint64 toMainWindow = sinceLaunch.elapsed();
    RecordProperty("msToMainWindow", std::to_string(toMainWindow));
    std::cout << "the main window came " << toMainWindow << " ms after launch" << std::endl;
    // No answer of the configuration had ended (whole or cut at its deadline): the window did
    // not wait for one.
    EXPECT_EQ(server->tricklesEnded(), 0) << failureContext();
    EXPECT_FALSE(windowShown(kSplashTitle));
    // The home tab shows the protection that the last launch kept, with its controls.
    EXPECT_TRUE(driver->waitFor(kButton, QStringLiteral("Turn off Blocker")).has_value()) << failureContext();
    EXPECT_GE(server->tricklesStarted(), 1);
}

TEST_F(Scenario, APartnersApprovalSwitchesTheBlockerOffAndItsDecisionShowsOnce)
{
    setSafeWall("partnerApprove", 0);
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());

    press(kButton, QStringLiteral("Turn off Blocker"));
    askThePartner(QStringLiteral("Exam week"));

    // The switch-off waits for the partner: the Blocker stays on meanwhile.
    const auto sent = requestsTo("PATCH", "/trigger-blocker/deactivate/blocking");
    ASSERT_EQ(sent.size(), 1u) << failureContext();
    EXPECT_EQ(Json::parse(sent.front().body).value("reason", std::string()), "Exam week");
    EXPECT_TRUE(driver->find(kButton, QStringLiteral("Turn off Blocker")).has_value());
    decideTheOnlyWaitingRequest(true);

    // The decision reaches the application on its next look at the requests (Linux has no push).
    press(kButton, QStringLiteral("Refresh"));
    const QString role = QStringLiteral("alert message");
    const QString approved = QStringLiteral("Partner approved your request");
    ASSERT_TRUE(driver->waitFor(role, approved).has_value()) << failureContext();
    // The protection data is fetched again: the Blocker is off as the service now holds it.
    EXPECT_TRUE(driver->waitFor(kButton, QStringLiteral("Turn on Blocker")).has_value()) << failureContext();

    // The card goes after a few seconds and does not come back for the same decision.
    ASSERT_TRUE(waitUntil([&] { return !driver->find(role, approved); }, kHangBound)) << failureContext();
    press(kButton, QStringLiteral("Refresh"));
    EXPECT_FALSE(driver->waitFor(role, approved, 4s).has_value()) << "the decision showed twice";
}

TEST_F(Scenario, AKeywordRuleAddedInTheWizardShieldsAWindowShowingTheWordAndIsReported)
{
    writeDesktopEntry(QStringLiteral("qst-e2e-text"),
        "[Desktop Entry]\nType=Application\nName=E2E Text\nStartupWMClass=Qst_atspi_test_window\n"
        "Exec=" QST_ATSPI_TEST_WINDOW "\n");
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());

    openTheRuleWizard(QStringLiteral("Keywords"));
    typeInto(QStringLiteral("text"), QStringLiteral("Keywords"), QStringLiteral("plughword"));
    press(QStringLiteral("list item"), QStringLiteral("plughword"));
    press(kButton, QStringLiteral("Next"));
    press(QStringLiteral("check box"), QStringLiteral("Block or Monitor Everywhere"));
    press(kButton, QStringLiteral("Next"));
    // Saved: the tab is back on its list.
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Add rule")).has_value()) << failureContext();
    ASSERT_TRUE(
        waitUntil([&] { return sentWith("POST", "/triggerWords/custom/new", "plughword"); }, kHangBound, appRunning))
        << failureContext();

    // Another application shows the word: a shield lies over its window.
    AccessibleTextWindow text;
    ASSERT_TRUE(text.start({ QStringLiteral("--text"), QStringLiteral("Tonight plughword was on the page") }));
    const auto frame = probe.outerFrame(text.windowId());
    ASSERT_TRUE(frame);
    ASSERT_TRUE(waitUntil([&] { return app.windowCovering(probe, *frame).has_value(); }, kHangBound, appRunning))
        << "no shield over the window" << failureContext();

    // The report names the word.
    EXPECT_TRUE(waitUntil(
        [&] { return sentWith("POST", "/v1/trigger-statistics/CustomBadWords", "plughword"); }, kHangBound, appRunning))
        << failureContext();
}

TEST_F(Scenario, AnApplicationRuleAddedInTheWizardShieldsThatApplicationAndCloseEndsIt)
{
    writeDesktopEntry(QStringLiteral("qst-e2e-pad"),
        "[Desktop Entry]\nType=Application\nName=E2E Pad\nStartupWMClass=QstE2ePad\nExec=/opt/qst-e2e/pad\n");
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());

    openTheRuleWizard(QStringLiteral("Websites or Apps"));
    typeInto(QStringLiteral("text"), QStringLiteral("Apps or Website"), QStringLiteral("E2E"));
    press(QStringLiteral("list item"), QStringLiteral("E2E Pad"));
    press(kButton, QStringLiteral("Next"));
    press(kRadio, QStringLiteral("Always"));
    press(kButton, QStringLiteral("Next"));
    press(kRadio, QStringLiteral("Access them"));
    press(kButton, QStringLiteral("Next"));
    // Saved and listed.
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("E2E Pad")).has_value()) << failureContext();
    ASSERT_TRUE(sentWith("POST", "/trigger-blocks/add-trigger-block", "E2E Pad")) << failureContext();

    // The person starts the application: a shield lies exactly over its window, which keeps the
    // focus.
    auto pad = X11TestClient::testWindow({ QStringLiteral("--class"), QStringLiteral("qstE2ePad,QstE2ePad"),
                                             QStringLiteral("--geometry"), QStringLiteral("520x420+180+140") },
        probe);
    ASSERT_TRUE(pad) << "the test window did not come up";
    ASSERT_TRUE(waitUntil([&] { return probe.activeWindow() == pad->window(); }, kHangBound));
    const QRect frame = *probe.outerFrame(pad->window());
    std::optional<xcb_window_t> shield;
    ASSERT_TRUE(
        waitUntil([&] { return (shield = app.windowCovering(probe, frame)).has_value(); }, kHangBound, appRunning))
        << "no shield over the application" << failureContext();
    EXPECT_TRUE(probe.isDrawnAbove(*shield, pad->window()));
    EXPECT_EQ(probe.activeWindow(), pad->window());
    EXPECT_TRUE(waitUntil(
        [&] { return !requestsTo("POST", "/v1/trigger-statistics/OpenApps").empty(); }, kHangBound, appRunning))
        << "the activity report did not reach the service" << failureContext();

    // "Close" on the shield, in the window a screen reader names by the shield's heading, ends
    // the application; the shield goes with it.
    const auto close
        = driver->waitFor(kButton, QStringLiteral("Close"), kHangBound, QStringLiteral("You are Protected"));
    ASSERT_TRUE(close) << "no shield window with a Close button" << failureContext();
    ASSERT_TRUE(driver->press(*close));
    ASSERT_TRUE(pad->waitForExit());
    EXPECT_TRUE(waitUntil([&] { return !probe.isViewable(*shield); }, kHangBound, appRunning));
}

TEST_F(Scenario, TheBlockerGoesOffThroughTheWaitOnlyOnceItHasPassedAcrossARestart)
{
    setSafeWall("timePassed", 1);
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    const std::string switchOff = "/trigger-blocker/deactivate/blocking";

    // Cancel at the gate leaves the Blocker on.
    press(kButton, QStringLiteral("Turn off Blocker"));
    press(kButton, QStringLiteral("Cancel"));
    ASSERT_TRUE(waitUntil([&] { return !driver->find(kButton, QStringLiteral("Start Countdown")); }, kHangBound));

    // The wait is started and left to run in the background while the application is closed.
    press(kButton, QStringLiteral("Turn off Blocker"));
    press(kButton, QStringLiteral("Start Countdown"));
    QElapsedTimer sinceStart;
    sinceStart.start();
    press(kButton, QStringLiteral("Continue in background"));
    ASSERT_TRUE(app.terminate().has_value());
    EXPECT_TRUE(requestsTo("PATCH", switchOff).empty()) << "switched off before the wait had passed";

    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    ASSERT_TRUE(waitUntil([&] { return !requestsTo("PATCH", switchOff).empty(); }, 120s, appRunning))
        << "the kept wait never switched the Blocker off" << failureContext();
    // A minute's wait: the application checks it once a second.
    EXPECT_GE(sinceStart.elapsed(), 59'000);
    EXPECT_EQ(requestsTo("PATCH", switchOff).size(), 1u);
    EXPECT_TRUE(driver->waitFor(kButton, QStringLiteral("Turn on Blocker")).has_value()) << failureContext();
}

TEST_F(Scenario, AKeptWaitIsFoundAgainAfterARestartAndCancelled)
{
    setSafeWall("timePassed", 60);
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    const std::string switchOff = "/trigger-blocker/deactivate/blocking";

    press(kButton, QStringLiteral("Turn off Blocker"));
    press(kButton, QStringLiteral("Start Countdown"));
    press(kButton, QStringLiteral("Continue in background"));
    ASSERT_TRUE(
        waitUntil([&] { return !driver->find(kButton, QStringLiteral("Continue in background")); }, kHangBound));
    ASSERT_TRUE(app.terminate().has_value());

    // After the restart the same switch-off shows its running countdown, not a new wait.
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    press(kButton, QStringLiteral("Turn off Blocker"));
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Continue in background")).has_value()) << failureContext();
    EXPECT_FALSE(driver->find(kButton, QStringLiteral("Start Countdown")).has_value());
    press(kButton, QStringLiteral("Cancel"));
    ASSERT_TRUE(waitUntil([&] { return !driver->find(kButton, QStringLiteral("Continue in background")); }, kHangBound))
        << failureContext();

    // Cancelled for good: the next run asks for a new wait, and nothing was sent.
    ASSERT_TRUE(app.terminate().has_value());
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    press(kButton, QStringLiteral("Turn off Blocker"));
    EXPECT_TRUE(driver->waitFor(kButton, QStringLiteral("Start Countdown")).has_value()) << failureContext();
    press(kButton, QStringLiteral("Cancel"));
    EXPECT_TRUE(requestsTo("PATCH", switchOff).empty());
}

TEST_F(Scenario, AnApprovedLogOutSignsOutOnceAndTheNextSignInStays)
{
    setSafeWall("partnerApprove", 0);
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    askToLogOut();
    askThePartner(QStringLiteral("Taking a break"));
    ASSERT_EQ(requestsTo("POST", "/requests/logOutFromApp").size(), 1u) << failureContext();
    EXPECT_TRUE(windowShown(kMainTitle)) << "signed out before the partner decided";

    decideTheOnlyWaitingRequest(true);
    press(kButton, QStringLiteral("Refresh"));
    ASSERT_TRUE(waitUntil([&] { return windowShown(kWelcomeTitle); }, kWindowBound, appRunning)) << failureContext();
    EXPECT_FALSE(windowShown(kMainTitle));
    EXPECT_TRUE(waitUntil([&] { return !keychain.getAccessToken().has_value(); }, kHangBound)) << "the token stayed";

    // Signing in again: the old decision does not sign the person out a second time.
    press(kButton, QStringLiteral("Sign in"));
    signInThroughTheForm(QString::fromLatin1(dev::DevServiceOptions::kDefaultPassword.data()));
    ASSERT_TRUE(waitUntil([&] { return windowShown(kMainTitle); }, kWindowBound, appRunning)) << failureContext();
    press(kButton, QStringLiteral("Refresh"));
    EXPECT_FALSE(waitUntil([&] { return windowShown(kWelcomeTitle); }, 5s, appRunning)) << "signed out again";
    EXPECT_TRUE(keychain.getAccessToken().has_value());
    EXPECT_EQ(requestsTo("POST", "/requests/logOutFromApp").size(), 1u);
}

TEST_F(Scenario, ASignInAfterALogOutWithAccessibilityOffLeadsToThePermissionsPageNotToAClaimOfProtection)
{
    const QString heading = QStringLiteral("heading");
    const QString protectedTitle = QStringLiteral("You’re protected!");
    const QString permissionsTitle = QStringLiteral("Quellstay permissions");
    const auto observationStarts = [&] { return app.logText().count(QStringLiteral("👀 Observation started")); };
    setSafeWall("partnerApprove", 0);
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    ASSERT_TRUE(driver->waitFor(heading, protectedTitle).has_value()) << failureContext();

    // Logged out through the partner's approval; then Accessibility is switched off.
    press(kTab, QStringLiteral("You"));
    press(kTab, QStringLiteral("Quellstay"));
    press(kButton, QStringLiteral("Logout"));
    askThePartner(QStringLiteral("Taking a break"));
    decideTheOnlyWaitingRequest(true);
    press(kButton, QStringLiteral("Refresh"));
    ASSERT_TRUE(waitUntil([&] { return windowShown(kWelcomeTitle); }, kWindowBound, appRunning)) << failureContext();
    ASSERT_TRUE(AccessibilityBusSwitch::set(false));

    // Signing in again takes the road of a first start: the permissions page, no claim of protection.
    press(kButton, QStringLiteral("Sign in"));
    signInThroughTheForm(QString::fromLatin1(dev::DevServiceOptions::kDefaultPassword.data()));
    ASSERT_TRUE(
        waitUntil([&] { return windowShown(permissionsTitle) || windowShown(kMainTitle); }, kWindowBound, appRunning))
        << failureContext();
    EXPECT_TRUE(windowShown(permissionsTitle)) << failureContext();
    EXPECT_FALSE(windowShown(kMainTitle));
    EXPECT_FALSE(driver->find(heading, protectedTitle).has_value()) << failureContext();
    const int startsBefore = observationStarts();

    // Granted: the engine observes again, and only then is protection claimed.
    press(kButton, QStringLiteral("Grant permission"));
    ASSERT_TRUE(waitUntil([&] { return AccessibilityBusSwitch::get() == true; }, kHangBound)) << failureContext();
    press(kButton, QStringLiteral("All Set"));
    ASSERT_TRUE(waitUntil([&] { return windowShown(kMainTitle); }, kWindowBound, appRunning)) << failureContext();
    press(kTab, QStringLiteral("Home"));
    EXPECT_TRUE(driver->waitFor(heading, protectedTitle).has_value()) << failureContext();
    // The log reaches its file within a flush interval of the line: waited for, not read at once.
    EXPECT_TRUE(waitUntil([&] { return observationStarts() > startsBefore; }, kHangBound, appRunning))
        << failureContext();
}

TEST_F(Scenario, AccessibilitySwitchedOffWhileRunningEndsTheClaimOfProtectionAndTheWayBackRestoresIt)
{
    const QString heading = QStringLiteral("heading");
    const QString protectedTitle = QStringLiteral("You’re protected!");
    // A card's header is named by its part and its status word.
    const auto cardSays = [&](const QString& words) {
        const auto all = driver->elements();
        return std::any_of(all.begin(), all.end(), [&](const AtSpiUiDriver::Element& element) {
            return element.role == kButton && element.showing() && element.name.startsWith(words);
        });
    };
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    ASSERT_TRUE(driver->waitFor(heading, protectedTitle).has_value()) << failureContext();
    ASSERT_TRUE(cardSays(QStringLiteral("Blocker, Active"))) << failureContext();

    // Switched off on the desktop: the engine stops, and the home tab says so at once.
    ASSERT_TRUE(AccessibilityBusSwitch::set(false));
    ASSERT_TRUE(waitUntil([&] { return !driver->find(heading, protectedTitle); }, kHangBound, appRunning))
        << "the home tab still claims protection" << failureContext();
    EXPECT_TRUE(driver->waitFor(heading, QStringLiteral("You’re compromised!")).has_value()) << failureContext();
    // The cards say that protection is stopped, not that the person switched it off, and lead back.
    EXPECT_TRUE(cardSays(QStringLiteral("Blocker, Stopped"))) << failureContext();
    EXPECT_TRUE(cardSays(QStringLiteral("Monitor, Stopped"))) << failureContext();
    EXPECT_FALSE(cardSays(QStringLiteral("Blocker, Inactive")) || cardSays(QStringLiteral("Monitor, Inactive")));
    EXPECT_FALSE(driver->find(kButton, QStringLiteral("Retry")).has_value()) << failureContext();
    EXPECT_FALSE(driver->find(kButton, QStringLiteral("Turn off Blocker")).has_value()) << failureContext();
    EXPECT_TRUE(app.logText().contains(QStringLiteral("Accessibility was switched off: observation stops")))
        << failureContext();

    // The way back: the permissions page, whose grant brings the engine and the claim back.
    press(kButton, QStringLiteral("Grant permission"));
    ASSERT_TRUE(
        waitUntil([&] { return windowShown(QStringLiteral("Quellstay permissions")); }, kWindowBound, appRunning))
        << failureContext();
    // Switched on again on the desktop, not on the page: the open page follows, unpressed.
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Grant permission")).has_value()) << failureContext();
    ASSERT_TRUE(AccessibilityBusSwitch::set(true));
    EXPECT_TRUE(driver->waitFor(kButton, QStringLiteral("All Set"), kHangBound).has_value())
        << "the page did not follow the switch" << failureContext();
    press(kButton, QStringLiteral("All Set"));
    ASSERT_TRUE(waitUntil([&] { return windowShown(kMainTitle); }, kWindowBound, appRunning)) << failureContext();
    EXPECT_TRUE(driver->waitFor(heading, protectedTitle).has_value()) << failureContext();
    EXPECT_TRUE(waitUntil([&] { return cardSays(QStringLiteral("Blocker, Active")); }, kHangBound)) << failureContext();
}

TEST_F(Scenario, ADeviceIsRemovedFromDeviceManagementThroughThePartnersApproval)
{
    setSafeWall("partnerApprove", 0);
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    press(kTab, QStringLiteral("You"));
    press(kTab, QStringLiteral("Quellstay"));
    press(kButton, QStringLiteral("Manage Devices"));
    const QString phone = QStringLiteral("Remove iPhone15,2");
    press(kButton, phone);
    askThePartner(QStringLiteral("Sold the phone"));
    EXPECT_TRUE(driver->find(kButton, phone).has_value()) << "removed before the partner decided";

    decideTheOnlyWaitingRequest(true);
    // The list is read again when the page shows.
    press(kButton, QStringLiteral("Back"));
    press(kButton, QStringLiteral("Manage Devices"));
    EXPECT_TRUE(waitUntil([&] { return !driver->find(kButton, phone); }, kHangBound)) << failureContext();
}

TEST_F(Scenario, AProgramWithoutADesktopEntryIsShieldedByARuleOnItsClassAndByATriggerWordItShows)
{
    // A small X program copied under new names, as a program unpacked by hand: no desktop entry
    // knows it. Its windows' class is its file name, capitalised.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pad = folder.filePath(QStringLiteral("qstloosepad"));
    const QString reader = folder.filePath(QStringLiteral("qstloosereader"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QST_ATSPI_TEST_WINDOW), pad));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QST_ATSPI_TEST_WINDOW), reader));

    // Made on another device: a rule that blocks the first by its class, in other letter case,
    // and a keyword.
    ASSERT_NO_FATAL_FAILURE(storeDemoSession());
    const auto added = serviceCall("POST", "/trigger-blocks/add-trigger-block",
        Json { { "situation", "openApps" }, { "timeframe", "anytime" }, { "howLong", 0 },
            { "timeIntervals", Json::array() },
            { "triggers",
                Json::array({ Json { { "name", "Qstloosepad" }, { "appNames", Json::array({ "QSTLOOSEPAD" }) },
                    { "siteUrls", Json::array() }, { "siteUrlAliases", Json::array() },
                    { "appNameAliases", Json::array() } } }) } });
    ASSERT_EQ(added.status, 201) << added.body;
    const Json rule = Json::parse(added.body).at(0);
    const auto switched = serviceCall("PATCH",
        "/trigger-blocker/custom/trigger/appsAndWebsites/" + rule.at("_id").get<std::string>() + "/"
            + rule.at("triggerId").get<std::string>(),
        Json { { "blocking", true }, { "monitoring", true } });
    ASSERT_EQ(switched.status, 200) << switched.body;
    const auto words = serviceCall("POST", "/triggerWords/custom/new",
        Json { { "words",
            Json::array({ Json { { "name", "plughword" }, { "type", "basic" }, { "detectIn", Json::array() } } }) } });
    ASSERT_EQ(words.status, 201) << words.body;
    const Json document = Json::parse(words.body);
    for (const Json& entry : document.at("words")) {
        if (entry.at("trigger").at("name") == "plughword") {
            const auto on = serviceCall("PATCH",
                "/trigger-blocker/custom/trigger/words/" + document.at("_id").get<std::string>() + "/"
                    + entry.at("_id").get<std::string>(),
                Json { { "blocking", true }, { "monitoring", true } });
            ASSERT_EQ(on.status, 200) << on.body;
        }
    }
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());

    // The rule names the program by its class: a shield lies over its window, and it is reported.
    AccessibleTextWindow padWindow;
    ASSERT_TRUE(padWindow.start({ QStringLiteral("--text"), QStringLiteral("An ordinary page") }, pad));
    const auto padFrame = probe.outerFrame(padWindow.windowId());
    ASSERT_TRUE(padFrame);
    EXPECT_TRUE(waitUntil([&] { return app.windowCovering(probe, *padFrame).has_value(); }, kHangBound, appRunning))
        << "no shield over the program of the rule" << failureContext();
    EXPECT_TRUE(waitUntil(
        [&] { return !requestsTo("POST", "/v1/trigger-statistics/OpenApps").empty(); }, kHangBound, appRunning))
        << "the activity report did not reach the service" << failureContext();

    // The first one quits, its shield with it.
    ASSERT_TRUE(padWindow.quit());
    ASSERT_TRUE(waitUntil([&] { return !app.windowCovering(probe, *padFrame).has_value(); }, kHangBound, appRunning))
        << "the shield stayed after its application quit" << failureContext();

    // No rule names the other one, but its window shows the word: a shield lies over it.
    AccessibleTextWindow readerWindow;
    ASSERT_TRUE(
        readerWindow.start({ QStringLiteral("--text"), QStringLiteral("Tonight plughword was on the page") }, reader));
    const auto readerFrame = probe.outerFrame(readerWindow.windowId());
    ASSERT_TRUE(readerFrame);
    EXPECT_TRUE(waitUntil([&] { return app.windowCovering(probe, *readerFrame).has_value(); }, kHangBound, appRunning))
        << "no shield over the window that shows the word" << failureContext();
}

} // namespace
} // namespace qst::test
