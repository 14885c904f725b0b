// A person who uses no pointer: every step of the scenario is a key press, sent as a keyboard
// sends it (xdotool, through the X server's test extension, to the window that has the focus).
// Neither the pointer nor an accessibility action is used; the accessibility bus is only read,
// to know where the focus is and what shows.

#include "ScenarioFixture.h"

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

    // The element with the keyboard focus, as the bus reports it: the innermost of those that say
    // they have it (a pane that holds the focused control may say so too).
    std::optional<Element> focused()
    {
        std::optional<Element> found;
        for (const Element& element : driver->elements()) {
            if (atspi::hasState(element.states, atspi::stateFocused) && element.showing()
                && (!found || element.depth >= found->depth)) {
                found = element;
            }
        }
        return found;
    }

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

    // Presses Tab until the control named `name` has the focus, as a person walks the page.
    void tabTo(const QString& name, int presses = 40)
    {
        for (int press = 0; press <= presses; ++press) {
            if (focusIsOn(name, press == 0 ? 2s : 1s)) {
                return;
            }
            key(QStringLiteral("Tab"));
        }
        const auto now = focused();
        FAIL() << "Tab never reached \"" << name.toStdString() << "\"; the focus is on \""
               << (now ? now->name.toStdString() : std::string("nothing")) << "\"" << failureContext();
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
};

TEST_F(KeyboardScenario, SignsInAddsAnApplicationRuleAndStartsAndCancelsASafeWallWaitByKeysAlone)
{
    writeDesktopEntry(QStringLiteral("qst-e2e-pad"),
        "[Desktop Entry]\nType=Application\nName=E2E Pad\nStartupWMClass=QstE2ePad\nExec=/opt/qst-e2e/pad\n");
    // The Safe Wall as set on another device; this device is not signed in.
    setSafeWall("timePassed", 60);
    keychain.deleteAccessToken();
    ASSERT_TRUE(AccessibilityBusSwitch::set(true));
    launch();

    // Welcome: Tab to "Sign in", Return.
    ASSERT_TRUE(waitUntil([&] { return windowShown(kWelcomeTitle); }, kWindowBound, appRunning)) << failureContext();
    waitForActive(kWelcomeTitle);
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Sign in")));
    key(QStringLiteral("Return"));

    // The form: the caret starts in the e-mail; Return goes on to the password, Return signs in.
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

    // An application rule through the wizard.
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
    ASSERT_TRUE(waitUntil(
        [&] { return sentWith("POST", "/trigger-blocks/add-trigger-block", "E2E Pad"); }, kHangBound, appRunning))
        << "the rule was not saved" << failureContext();

    // The Safe Wall's wait, started at the gate and cancelled on its countdown.
    const std::string switchOff = "/trigger-blocker/deactivate/blocking";
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Home")));
    key(QStringLiteral("Return"));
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

} // namespace
} // namespace qst::test
