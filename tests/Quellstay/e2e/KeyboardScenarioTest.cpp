// A person who uses no pointer: every step of the scenario is a key press, sent as a keyboard
// sends it (xdotool, through the X server's test extension, to the window that has the focus).
// Neither the pointer nor an accessibility action is used; the accessibility bus is only read,
// to know where the focus is and what shows.

#include "ScenarioFixture.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

namespace qst::test {
namespace {

using namespace std::chrono_literals;
using Element = AtSpiUiDriver::Element;

class KeyboardScenario : public XInputScenario {
protected:
    // Presses keys ("Tab", "shift+Tab", "Return", "space", "Down") one after the other.
    static void key(const QStringList& keys)
    {
        ASSERT_TRUE(
            xdotool(QStringList { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60") } + keys))
            << keys.join(QLatin1Char(' ')).toStdString();
    }
    static void key(const QString& one) { key(QStringList { one }); }

    // Types `text` into what has the focus.
    static void type(const QString& text)
    {
        ASSERT_TRUE(xdotool(
            { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("--"), text }));
    }

    // The element with the keyboard focus, as the bus reports it.
    std::optional<Element> focused() { return focusedElement(); }

    // Whether the element named `name` has the focus; a wait for the bus to tell it.
    bool focusIsOn(const QString& name, std::chrono::milliseconds bound = 5s)
    {
        return waitUntil(
            [&] {
                const auto now = focused();
                return now && now->name == name;
            },
            bound);
    }

    // Presses Tab until the control named `name` has the focus, as a person walks the page: each
    // press once the one before has moved the focus (or, the first, drawn it where it is).
    void tabTo(const QString& name, int presses = 40)
    {
        QStringList passed;
        std::optional<Element> now = focused();
        for (int press = 0; press < presses && !(now && now->name == name); ++press) {
            passed << (now ? now->role + QLatin1Char(' ') + now->name : QStringLiteral("nothing"));
            now = tabFrom(now, {}, press == 0 ? kFirstTabBound : kFocusMoveBound);
        }
        if (!(now && now->name == name)) {
            FAIL() << "Tab never reached \"" << name.toStdString() << "\" in " << presses << " presses; it passed "
                   << passed.join(QStringLiteral(" > ")).toStdString() << failureContext();
        }
    }

    // Waits until the application's window titled `title` has the window system's focus, so
    // that the keys reach it.
    void waitForActive(const QString& title)
    {
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto window = app.windowTitled(probe, title);
                return window && probe.activeWindow() == *window;
            },
            kWindowBound, appRunning))
            << "the window \"" << title.toStdString() << "\" never took the focus" << failureContext();
    }

    // From the main window, by keys alone: a custom rule that always blocks the application
    // "E2E Pad" when it is opened, through the wizard to its last "Next", pressed.
    void addTheApplicationRule()
    {
        ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Block & Monitor")));
        key(QStringLiteral("Return"));
        ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Custom")));
        key(QStringLiteral("space"));
        ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Add rule")));
        key(QStringLiteral("Return"));
        ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Websites or Apps")));
        key(QStringLiteral("space"));
        ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Next")));
        key(QStringLiteral("Return"));
        ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Apps or Website")));
        // The whole name: no website is offered for it, the application is the only suggestion.
        type(QStringLiteral("E2E Pad"));
        ASSERT_TRUE(driver->waitFor(QStringLiteral("list item"), QStringLiteral("E2E Pad")).has_value())
            << failureContext();
        // Return takes the one suggestion showing; Return again goes on with "Next".
        key(QStringLiteral("Return"));
        ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Remove E2E Pad")).has_value())
            << "no chip for the application" << failureContext();
        key(QStringLiteral("Return"));
        ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Always")));
        key(QStringLiteral("space"));
        ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Next")));
        key(QStringLiteral("Return"));
        ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Access them")));
        key(QStringLiteral("space"));
        ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Next")));
        key(QStringLiteral("Return"));
    }
};

// A slow service: the answers to the requests named ("PATCH /trigger-blocker/deactivate/blocking")
// are held back until the test lets them go, so that the keys act while the application waits.
class SlowServiceKeyboardScenario : public KeyboardScenario {
protected:
    void SetUp() override
    {
        KeyboardScenario::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        server->setHandler([this, held = held](const dev::LoopbackService::Request& request) {
            const std::string what = request.method + " " + request.path;
            {
                std::unique_lock lock(held->mutex);
                ++held->arrived[what];
                held->changed.wait(lock, [&] { return !held->names.contains(what); });
            }
            return model.handle(request);
        });
    }

    ~SlowServiceKeyboardScenario() override { letGo({}); }

    void holdBack(const std::string& what)
    {
        const std::lock_guard lock(held->mutex);
        held->names.insert(what);
    }

    // Lets the answers to `what` go (all of them when empty).
    void letGo(const std::string& what)
    {
        {
            const std::lock_guard lock(held->mutex);
            if (what.empty()) {
                held->names.clear();
            } else {
                held->names.erase(what);
            }
        }
        held->changed.notify_all();
    }

    // How many requests of `what` reached the service.
    int arrived(const std::string& what) const
    {
        const std::lock_guard lock(held->mutex);
        const auto found = held->arrived.find(what);
        return found == held->arrived.end() ? 0 : found->second;
    }

    // The Blocker, switched off on another device before the launch.
    void switchTheBlockerOffElsewhere()
    {
        storeDemoSession();
        const auto off = serviceCall("PATCH", "/trigger-blocker/deactivate/blocking", Json::object());
        ASSERT_LT(off.status, 300) << off.body;
    }

    // Whether the showing control `name` tells assistive technology that it is busy.
    bool saysBusy(const QString& name)
    {
        const auto element = driver->find(kButton, name);
        return element && atspi::hasState(element->states, atspi::stateBusy);
    }

    struct Held {
        mutable std::mutex mutex;
        std::condition_variable changed;
        std::set<std::string> names;
        std::map<std::string, int> arrived;
    };
    std::shared_ptr<Held> held = std::make_shared<Held>();
};

// With the service slow to save the rule, a Tab to "Home" while the wizard saves it leaves the focus
// on "Home" once the wizard closes.
TEST_F(SlowServiceKeyboardScenario, ATabWhileTheWizardSavesLeavesTheFocusWhereItWent)
{
    writeDesktopEntry(QStringLiteral("qst-e2e-pad"),
        "[Desktop Entry]\nType=Application\nName=E2E Pad\nStartupWMClass=QstE2ePad\nExec=/opt/qst-e2e/pad\n");
    ASSERT_NO_FATAL_FAILURE(switchTheBlockerOffElsewhere());
    const std::string saveRule = "POST /trigger-blocks/add-trigger-block";
    holdBack(saveRule);
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    waitForActive(kMainTitle);
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Turn on Blocker")).has_value()) << failureContext();

    // The wizard's last "Next", and a Tab on to "Home" while the rule saves.
    ASSERT_NO_FATAL_FAILURE(addTheApplicationRule());
    ASSERT_TRUE(waitUntil([&] { return arrived(saveRule) == 1; }, kHangBound, appRunning))
        << "the rule was not sent" << failureContext();
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Home")));
    letGo(saveRule);
    // The wizard closes onto the rules, the new one among them.
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Add rule")).has_value()) << failureContext();
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto elements = driver->elements();
            return std::any_of(elements.begin(), elements.end(), [](const Element& element) {
                return element.showing() && element.name.contains(QStringLiteral("E2E Pad"));
            });
        },
        kHangBound, appRunning))
        << "the new rule does not show" << failureContext();
    EXPECT_TRUE(focusIsOn(QStringLiteral("Home"))) << "the end of the save moved the focus" << failureContext();
    EXPECT_EQ(arrived(saveRule), 1);
}

// With the service slow to switch the Blocker on, "Turn on Blocker" pressed by Space is busy through
// its wait and takes no key meanwhile, then the switch reads "Turn off Blocker" with the focus on it
// still.
TEST_F(SlowServiceKeyboardScenario, TheBlockersSwitchKeepsTheFocusThroughItsWait)
{
    ASSERT_NO_FATAL_FAILURE(switchTheBlockerOffElsewhere());
    const std::string switchBlocker = "PATCH /trigger-blocker/deactivate/blocking";
    holdBack(switchBlocker);
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    waitForActive(kMainTitle);
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Turn on Blocker")).has_value()) << failureContext();

    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Turn on Blocker")));
    key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return arrived(switchBlocker) == 1; }, kHangBound, appRunning))
        << "the switch was not sent" << failureContext();
    EXPECT_TRUE(waitUntil([&] { return saysBusy(QStringLiteral("Turn on Blocker")); }, kHangBound, appRunning))
        << "nothing says that the Blocker is being turned on" << failureContext();
    EXPECT_TRUE(focusIsOn(QStringLiteral("Turn on Blocker"))) << failureContext();
    // Meanwhile it takes no key.
    key(QStringLiteral("space"));
    letGo(switchBlocker);
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Turn off Blocker")).has_value()) << failureContext();
    EXPECT_TRUE(focusIsOn(QStringLiteral("Turn off Blocker"))) << "the focus left the switch" << failureContext();
    EXPECT_FALSE(saysBusy(QStringLiteral("Turn off Blocker")));
    EXPECT_EQ(arrived(switchBlocker), 1) << "a key pressed the busy switch again";
}

// A Monitor's switch-off that passes its Safe Wall wait in the background, while the focus is on
// the Monitor's switch, leaves the focus there: the switch, now "Turn on Monitor".
TEST_F(SlowServiceKeyboardScenario, AWaitThatPassesInTheBackgroundLeavesTheFocusOnTheSwitch)
{
    setSafeWall("timePassed", 1);
    const std::string switchMonitor = "PATCH /trigger-blocker/deactivate/monitoring";
    holdBack(switchMonitor);
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    waitForActive(kMainTitle);
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Turn off Monitor")));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Start Countdown")).has_value()) << failureContext();
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Start Countdown"), 10));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(focusIsOn(QStringLiteral("Continue in background"), kHangBound)) << failureContext();
    key(QStringLiteral("Return"));
    ASSERT_TRUE(focusIsOn(QStringLiteral("Turn off Monitor"), kHangBound)) << failureContext();

    // The wait passes (a minute) and the change goes; the service takes it.
    ASSERT_TRUE(waitUntil([&] { return arrived(switchMonitor) == 1; }, kHangBound, appRunning))
        << "the wait's change was not sent" << failureContext();
    EXPECT_TRUE(focusIsOn(QStringLiteral("Turn off Monitor"))) << failureContext();
    letGo(switchMonitor);
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Turn on Monitor")).has_value()) << failureContext();
    EXPECT_TRUE(focusIsOn(QStringLiteral("Turn on Monitor")))
        << "the focus left the Monitor's switch" << failureContext();
}

// Welcome to the main window by keys alone: Tab to "Sign in" and Return; the caret starts in the
// e-mail, Return goes on to the password, Return signs in.
TEST_F(KeyboardScenario, SignsInByKeysAlone)
{
    // The Safe Wall as set on another device; this device is not signed in.
    setSafeWall("timePassed", 60);
    keychain.deleteAccessToken();
    ASSERT_TRUE(AccessibilityBusSwitch::set(true));
    launch();

    ASSERT_TRUE(waitUntil([&] { return windowShown(kWelcomeTitle); }, kWindowBound, appRunning)) << failureContext();
    waitForActive(kWelcomeTitle);
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Sign in")));
    key(QStringLiteral("Return"));

    const QString signInTitle = QStringLiteral("Sign in to Quellstay");
    ASSERT_TRUE(waitUntil([&] { return windowShown(signInTitle); }, kWindowBound, appRunning)) << failureContext();
    waitForActive(signInTitle);
    ASSERT_TRUE(focusIsOn(QStringLiteral("Email"), 20s)) << failureContext();
    type(QString::fromLatin1(dev::DevServiceOptions::kDefaultEmail.data()));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(focusIsOn(QStringLiteral("Password"))) << failureContext();
    type(QString::fromLatin1(dev::DevServiceOptions::kDefaultPassword.data()));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return windowShown(kMainTitle); }, kWindowBound, appRunning)) << failureContext();
    waitForActive(kMainTitle);
    EXPECT_TRUE(keychain.getAccessToken().has_value());
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Turn off Blocker")).has_value()) << failureContext();
}

// From the main window by keys alone: an application rule through the wizard, saved.
TEST_F(KeyboardScenario, AddsAnApplicationRuleByKeysAlone)
{
    writeDesktopEntry(QStringLiteral("qst-e2e-pad"),
        "[Desktop Entry]\nType=Application\nName=E2E Pad\nStartupWMClass=QstE2ePad\nExec=/opt/qst-e2e/pad\n");
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    waitForActive(kMainTitle);
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Turn off Blocker")).has_value()) << failureContext();

    ASSERT_NO_FATAL_FAILURE(addTheApplicationRule());
    ASSERT_TRUE(waitUntil(
        [&] { return sentWith("POST", "/trigger-blocks/add-trigger-block", "E2E Pad"); }, kHangBound, appRunning))
        << "the rule was not saved" << failureContext();
}

// The Safe Wall's wait by keys alone: started at the gate, sent to the background, found on the
// card and cancelled on its countdown; the Blocker stays on.
TEST_F(KeyboardScenario, StartsAndCancelsASafeWallWaitByKeysAlone)
{
    setSafeWall("timePassed", 60);
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    waitForActive(kMainTitle);
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Turn off Blocker")).has_value()) << failureContext();

    const std::string switchOff = "/trigger-blocker/deactivate/blocking";
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Turn off Blocker")));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Start Countdown")).has_value()) << failureContext();
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Start Countdown"), 10));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Continue in background")).has_value()) << failureContext();
    // In the background: the focus is back on what opened the sheet, and the wait shows on the
    // card, the next control.
    ASSERT_TRUE(focusIsOn(QStringLiteral("Continue in background"))) << failureContext();
    key(QStringLiteral("Return"));
    ASSERT_TRUE(focusIsOn(QStringLiteral("Turn off Blocker"))) << "the focus did not come back" << failureContext();
    key(QStringLiteral("Tab"));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto now = focused();
            return now && now->name.startsWith(QStringLiteral("Turns off in"));
        },
        kHangBound))
        << "the wait is not on the card" << failureContext();
    // Its countdown again, cancelled there: the wait's line goes, and the focus with it to the
    // control before it.
    key(QStringLiteral("Return"));
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Continue in background")).has_value()) << failureContext();
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Cancel"), 10));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return !driver->find(kButton, QStringLiteral("Continue in background")); }, kHangBound))
        << "the countdown stayed" << failureContext();
    // Cancelled: the Blocker stays on, and the next "Turn off Blocker" asks for a new wait.
    ASSERT_TRUE(focusIsOn(QStringLiteral("Turn off Blocker"))) << "the focus went nowhere" << failureContext();
    key(QStringLiteral("Return"));
    EXPECT_TRUE(driver->waitFor(kButton, QStringLiteral("Start Countdown")).has_value()) << failureContext();
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([&] { return !driver->find(kButton, QStringLiteral("Start Countdown")); }, kHangBound))
        << "Escape left the gate open" << failureContext();
    EXPECT_TRUE(focusIsOn(QStringLiteral("Turn off Blocker"))) << "the focus did not come back" << failureContext();
    EXPECT_TRUE(requestsTo("PATCH", switchOff).empty()) << "switched off although the wait was cancelled";
}

// The "Custom" list's window closed (Alt+F4: the window manager closes it) with the focus on a
// rule's switch and asked for again (a second start, which asks as the tray's "Show" does): the
// focus is back on the switch. A Safe Wall sheet opened from a switch, its window closed and asked
// for again: the window comes back on the "Custom" list with the sheet, and Escape there gives the
// focus back to the switch that opened it; the same for the countdown sheet.
TEST_F(KeyboardScenario, ASheetEndedAfterItsWindowWasShownAgainGivesTheFocusBackToItsOpener)
{
    // The demo account's Safe Wall makes a switch-off wait.
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    waitForActive(kMainTitle);
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Block & Monitor")));
    key(QStringLiteral("Return"));
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Custom")));
    key(QStringLiteral("space"));

    // Closed with the sheet open, and asked for again.
    const auto closeAndShowAgain = [&] {
        const auto window = app.windowTitled(probe, kMainTitle);
        ASSERT_TRUE(window) << failureContext();
        probe.close(*window);
        ASSERT_TRUE(waitUntil([&] { return !windowShown(kMainTitle); }, kWindowBound, appRunning))
            << "the window did not close" << failureContext();
        QuellstayProcess second { QStringLiteral(QST_APP_BINARY) };
        second.setEnvironmentValue(QStringLiteral("XDG_DATA_HOME"), app.dataHome());
        ASSERT_TRUE(second.start(baseUrl()));
        ASSERT_TRUE(waitUntil([&] { return windowShown(kMainTitle); }, kWindowBound, appRunning)) << failureContext();
        waitForActive(kMainTitle);
        EXPECT_TRUE(waitUntil([&] { return !second.isRunning(); }, 60s)) << "the second start is still running";
    };
    // Closed with the focus on a rule's switch, and asked for again: the focus is back on it.
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Blocker: Reddit")));
    ASSERT_NO_FATAL_FAILURE(closeAndShowAgain());
    EXPECT_TRUE(focusIsOn(QStringLiteral("Blocker: Reddit"), kHangBound))
        << "the window shown again did not give the focus back to the switch" << failureContext();

    struct Sheet {
        // The switch that opens it, and the control of its page that shows it is there.
        QString opener;
        QString page;
    };
    for (const Sheet& sheet : { Sheet { QStringLiteral("Blocker: Reddit"), QStringLiteral("Start Countdown") },
             Sheet { QStringLiteral("Blocker: casino"), QStringLiteral("Continue in background") } }) {
        SCOPED_TRACE(sheet.page.toStdString());
        ASSERT_NO_FATAL_FAILURE(tabTo(sheet.opener));
        key(QStringLiteral("space"));
        ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Start Countdown")).has_value()) << failureContext();
        if (sheet.page != QStringLiteral("Start Countdown")) {
            ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Start Countdown"), 10));
            key(QStringLiteral("Return"));
            ASSERT_TRUE(focusIsOn(sheet.page, kHangBound)) << failureContext();
        }
        ASSERT_NO_FATAL_FAILURE(closeAndShowAgain());
        ASSERT_TRUE(driver->waitFor(kButton, sheet.page).has_value()) << "the sheet is not back" << failureContext();
        key(QStringLiteral("Escape"));
        ASSERT_TRUE(waitUntil([&] { return !driver->find(kButton, sheet.page); }, kHangBound))
            << "Escape left the sheet open" << failureContext();
        EXPECT_TRUE(focusIsOn(sheet.opener, kHangBound))
            << "the focus did not come back to the switch" << failureContext();
    }
}

} // namespace
} // namespace qst::test
