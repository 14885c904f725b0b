// What a screen reader is told of the application, read over the accessibility bus as it reads it:
// the tree of each page (roles, names, states, actions, reading order) and the events a change
// sends. The application is the real binary, driven over the bus; a key is sent as a keyboard
// sends it where a person would press one (xdotool).

#include "atspi/AtSpiEventRecorder.h"
#include "FirstRequestHeld.h"
#include "ScenarioFixture.h"

#include <QAccessible>
#include <QProcess>
#include <QStandardPaths>

namespace qst::test {
namespace {

using namespace std::chrono_literals;
using Element = AtSpiUiDriver::Element;

class ScreenReader : public Scenario {
protected:
    void SetUp() override
    {
        Scenario::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(AccessibilityBusSwitch::set(true));
        QString error;
        ASSERT_TRUE(events.listen(error)) << error.toStdString();
    }

    // The showing elements of the application, in reading order (the tree's, depth first).
    std::vector<Element> showing()
    {
        std::vector<Element> found;
        for (const Element& element : driver->elements()) {
            if (element.showing()) {
                found.push_back(element);
            }
        }
        return found;
    }

    // Where the first showing element with `role` and `name` stands in reading order; -1 if none.
    static int positionOf(const std::vector<Element>& elements, const QString& role, const QString& name)
    {
        for (std::size_t index = 0; index < elements.size(); ++index) {
            if (elements[index].role == role && elements[index].name == name) {
                return int(index);
            }
        }
        return -1;
    }

    // Whether the elements with these roles and names come in this order, each found.
    static bool inReadingOrder(
        const std::vector<Element>& elements, const std::vector<std::pair<QString, QString>>& order)
    {
        int last = -1;
        for (const auto& [role, name] : order) {
            const int at = positionOf(elements, role, name);
            if (at <= last) {
                return false;
            }
            last = at;
        }
        return true;
    }

    // What a screen reader is told wrong of what shows now, one line each: an action listed twice,
    // a scroll bar that offers to take the focus, a text that offers to take it (which Tab never
    // gives a text), a dialog without a name, more than one element that says it has the focus (a
    // pane around the focused control, say); and of the whole tree, shown or not, a scroll bar or a
    // menu without a name.
    QStringList faultsShowing()
    {
        static const QStringList withActions { QStringLiteral("push button"), QStringLiteral("page tab"),
            QStringLiteral("link"), QStringLiteral("menu item"), QStringLiteral("radio button"),
            QStringLiteral("check box"), QStringLiteral("combo box"), QStringLiteral("list item"),
            QStringLiteral("scroll bar") };
        static const QStringList texts { QStringLiteral("label"), QStringLiteral("heading"), QStringLiteral("static") };
        static const QStringList named { QStringLiteral("scroll bar"), QStringLiteral("popup menu"),
            QStringLiteral("menu") };
        const QString setFocus = QAccessibleActionInterface::setFocusAction();
        QStringList faults;
        std::vector<const Element*> focused;
        const std::vector<Element> all = driver->elements();
        for (const Element& element : all) {
            const QString what = element.role + QStringLiteral(" \"") + element.name + u'"';
            if (named.contains(element.role) && element.name.isEmpty()) {
                faults << what + QStringLiteral(" has no name");
            }
            if (!element.showing()) {
                continue;
            }
            const bool focusable = atspi::hasState(element.states, atspi::stateFocusable);
            const bool text = texts.contains(element.role);
            const QStringList actions
                = withActions.contains(element.role) || text ? driver->actions(element) : QStringList();
            if (QSet<QString>(actions.begin(), actions.end()).size() != actions.size()) {
                faults << what + QStringLiteral(" lists ") + actions.join(u',');
            }
            if ((element.role == QLatin1String("scroll bar") || text) && focusable) {
                faults << what + QStringLiteral(" is focusable");
            }
            if (text && actions.contains(setFocus)) {
                faults << what + QStringLiteral(" offers to take the focus");
            }
            if (element.role == QLatin1String("dialog") && element.name.isEmpty()) {
                faults << what + QStringLiteral(" has no name");
            }
            if (atspi::hasState(element.states, atspi::stateFocused)) {
                focused.push_back(&element);
            }
        }
        if (focused.size() > 1) {
            QStringList names;
            for (const Element* element : focused) {
                names << element->role + QStringLiteral(" \"") + element->name + u'"';
            }
            faults << QStringLiteral("focused: ") + names.join(QStringLiteral(", "));
        }
        return faults;
    }

    // The faults of what shows once `role` `name` shows, one line each (see faultsShowing).
    std::string faultsOnceShown(const QString& role, const QString& name)
    {
        if (!driver->waitFor(role, name).has_value()) {
            return "no " + role.toStdString() + " \"" + name.toStdString() + "\"" + failureContext();
        }
        return faultsShowing().join(u'\n').toStdString();
    }

    // Whether `element` announced its state `state` turning to `value` on the bus.
    bool announced(const Element& element, const QString& state, int value)
    {
        const auto heard = events.eventsFrom(element.service);
        return std::any_of(heard.begin(), heard.end(), [&](const AtSpiEventRecorder::Event& event) {
            return event.path == element.path && event.member == QLatin1String("StateChanged") && event.kind == state
                && event.detail1 == value;
        });
    }

    // Presses `keys` ("Down", "Escape") on the window titled `title`, as a keyboard does.
    void key(const QString& title, const QString& keys)
    {
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto window = app.windowTitled(probe, title);
                return window && probe.activeWindow() == *window;
            },
            kWindowBound, appRunning))
            << "the window \"" << title.toStdString() << "\" never took the focus" << failureContext();
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), { QStringLiteral("key"), keys });
        ASSERT_TRUE(xdotool.waitForFinished(20'000) && xdotool.exitCode() == 0) << keys.toStdString();
    }

    AtSpiEventRecorder events;
};

// The main window is read from its header down; its tabs are page tabs; the You tab's pages read
// whole: the primary partner, the link to the web site, the wait times with the one set checked,
// each paragraph of the data use. Every control lists each action once, the one focused element
// alone says it has the focus, and no scroll bar offers to take it.
TEST_F(ScreenReader, ReadsTheMainWindowAndTheYouTabAsTheirControlsAskFromTheHeaderDown)
{
    setSafeWall("timePassed", 60);
    launchSignedIn();
    const QString close = QStringLiteral("Close window");
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Turn off Blocker")).has_value()) << failureContext();
    std::vector<Element> elements = showing();
    EXPECT_TRUE(inReadingOrder(elements,
        { { kButton, QStringLiteral("Refresh") }, { kButton, QStringLiteral("Minimize") }, { kButton, close },
            { kButton, QStringLiteral("Turn off Blocker") }, { kTab, QStringLiteral("Home") },
            { kTab, QStringLiteral("You") } }))
        << "the header first, then the tab, then the tab bar" << failureContext();
    const auto home = driver->find(kTab, QStringLiteral("Home"));
    ASSERT_TRUE(home) << failureContext();
    EXPECT_TRUE(atspi::hasState(home->states, atspi::stateSelected));
    EXPECT_EQ(faultsShowing().join(u'\n').toStdString(), "");

    // The partners: the primary one by name, and the web site as a link.
    press(kTab, QStringLiteral("You"));
    ASSERT_TRUE(driver->waitFor(QStringLiteral("heading"), QStringLiteral("Primary")).has_value()) << failureContext();
    EXPECT_TRUE(driver->find(QStringLiteral("label"), QStringLiteral("Pat Partner")))
        << "the primary partner's name is not read" << failureContext();
    EXPECT_TRUE(
        driver->find(QStringLiteral("link"), QStringLiteral("Get the Quellstay app to edit your partner settings.")))
        << failureContext();
    EXPECT_EQ(faultsShowing().join(u'\n').toStdString(), "");

    // The Safe Wall: its tab says it is selected, and says so on the bus; the wait times are a menu
    // whose entry set now is checked.
    const auto safeWall = driver->waitFor(kTab, QStringLiteral("Safe Wall"));
    ASSERT_TRUE(safeWall) << failureContext();
    ASSERT_TRUE(driver->press(*safeWall)) << driver->lastError().toStdString();
    EXPECT_TRUE(waitUntil([&] { return announced(*safeWall, QStringLiteral("selected"), 1); }, kHangBound))
        << "no selected state heard from the Safe Wall tab";
    press(QStringLiteral("combo box"), QStringLiteral("Time"));
    const auto hour = driver->waitFor(QStringLiteral("menu item"), QStringLiteral("1 hour"));
    ASSERT_TRUE(hour) << failureContext();
    EXPECT_TRUE(atspi::hasState(hour->states, atspi::stateChecked)) << "the wait set now is not checked";
    const auto threeHours = driver->find(QStringLiteral("menu item"), QStringLiteral("3 hours"));
    ASSERT_TRUE(threeHours) << failureContext();
    EXPECT_FALSE(atspi::hasState(threeHours->states, atspi::stateChecked));
    EXPECT_TRUE(driver->find(QStringLiteral("popup menu"), QStringLiteral("Wait times"))) << failureContext();
    EXPECT_EQ(faultsShowing().join(u'\n').toStdString(), "");
    ASSERT_TRUE(driver->press(*threeHours)) << driver->lastError().toStdString();
    EXPECT_TRUE(waitUntil([&] { return announced(*threeHours, QStringLiteral("checked"), 1); }, kHangBound))
        << "no checked state heard from the wait chosen";
    ASSERT_TRUE(
        waitUntil([&] { return !driver->find(QStringLiteral("menu item"), QStringLiteral("3 hours")); }, kHangBound))
        << failureContext();

    // The data use: every paragraph's text, under the header and the page's back arrow.
    press(kTab, QStringLiteral("Quellstay"));
    press(kButton, QStringLiteral("Data Use"));
    ASSERT_TRUE(driver->waitFor(QStringLiteral("list"), QStringLiteral("Data Use")).has_value()) << failureContext();
    elements = showing();
    // The first paragraph: its title, then its text.
    const int why = positionOf(elements, QStringLiteral("list item"), QStringLiteral("Why Statement"));
    EXPECT_GE(why, 0) << failureContext();
    if (why >= 0 && std::size_t(why + 1) < elements.size()) {
        EXPECT_EQ(elements[why + 1].role.toStdString(), "label");
        EXPECT_TRUE(elements[why + 1].name.startsWith(QStringLiteral("We’ll periodically remind you")))
            << elements[why + 1].name.toStdString();
    }
    EXPECT_TRUE(inReadingOrder(elements,
        { { kButton, close }, { kButton, QStringLiteral("Back") },
            { QStringLiteral("list"), QStringLiteral("Data Use") }, { kTab, QStringLiteral("Home") } }))
        << failureContext();
    EXPECT_EQ(faultsShowing().join(u'\n').toStdString(), "");
}

// On the rule wizard the suggestion that Down comes to is selected, in a named list, and the bus
// hears it; the field is named once. The custom rules read without a focusable scroll bar; the
// question before a deletion reads whole; on the partner approval pages the partners' list has a
// name of its own and the reason field is one element.
TEST_F(ScreenReader, HearsTheSuggestionDownComesToAndReadsTheDeletionAndTheApprovalPages)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps)";
    }
    ruleForThePad();
    setSafeWall("partnerApprove", 60);
    launchSignedIn();
    press(kTab, QStringLiteral("Block & Monitor"));
    press(kTab, QStringLiteral("Custom"));
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("E2E Pad")).has_value()) << failureContext();
    EXPECT_EQ(faultsShowing().join(u'\n').toStdString(), "");

    // Down from the field to the suggestion.
    press(kButton, QStringLiteral("Add rule"));
    press(kRadio, QStringLiteral("Websites or Apps"));
    press(kButton, QStringLiteral("Next"));
    typeInto(QStringLiteral("text"), QStringLiteral("Apps or Website"), QStringLiteral("E2E Pad"));
    auto suggestion = driver->waitFor(QStringLiteral("list item"), QStringLiteral("E2E Pad"));
    ASSERT_TRUE(suggestion) << failureContext();
    EXPECT_FALSE(atspi::hasState(suggestion->states, atspi::stateSelected));
    ASSERT_NO_FATAL_FAILURE(key(kMainTitle, QStringLiteral("Down")));
    EXPECT_TRUE(waitUntil([&] { return announced(*suggestion, QStringLiteral("selected"), 1); }, kHangBound))
        << "no selected state heard from the suggestion" << failureContext();
    suggestion = driver->find(QStringLiteral("list item"), QStringLiteral("E2E Pad"));
    ASSERT_TRUE(suggestion) << failureContext();
    EXPECT_TRUE(atspi::hasState(suggestion->states, atspi::stateSelected));
    std::vector<Element> elements = showing();
    EXPECT_TRUE(inReadingOrder(elements,
        { { QStringLiteral("list"), QStringLiteral("Suggestions") },
            { QStringLiteral("list item"), QStringLiteral("E2E Pad") } }))
        << failureContext();
    EXPECT_EQ(std::count_if(elements.begin(), elements.end(),
                  [](const Element& element) { return element.name == QLatin1String("Apps or Website"); }),
        1)
        << failureContext();
    EXPECT_EQ(faultsShowing().join(u'\n').toStdString(), "");
    // Return takes it.
    ASSERT_NO_FATAL_FAILURE(key(kMainTitle, QStringLiteral("Return")));
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Remove E2E Pad")).has_value()) << failureContext();
    EXPECT_FALSE(driver->find(QStringLiteral("list"), QStringLiteral("Suggestions"))) << failureContext();

    // The question before the pad's rule goes, then the partner's approval.
    press(kButton, QStringLiteral("Back"));
    press(kButton, QStringLiteral("Back"));
    press(kButton, QStringLiteral("E2E Pad"));
    press(kButton, QStringLiteral("Delete E2E Pad"));
    ASSERT_TRUE(driver->waitFor(QStringLiteral("dialog"), QStringLiteral("Are you sure?")).has_value())
        << failureContext();
    EXPECT_TRUE(driver->find(QStringLiteral("label"),
        QStringLiteral(
            "Monitor and Blocker will stop working for “E2E Pad”\n\n(You will need to pass your Safe Wall)")))
        << failureContext();
    EXPECT_EQ(faultsShowing().join(u'\n').toStdString(), "");
    press(kButton, QStringLiteral("Delete"));
    const QString sheet = QStringLiteral("Partner approval required");
    ASSERT_TRUE(driver->waitFor(QStringLiteral("dialog"), sheet).has_value()) << failureContext();
    EXPECT_TRUE(inReadingOrder(showing(),
        { { QStringLiteral("dialog"), sheet }, { QStringLiteral("list"), QStringLiteral("Accountability partners") },
            { kRadio, QStringLiteral("Pat Partner") } }))
        << failureContext();
    press(kRadio, QStringLiteral("Pat Partner"));
    press(kButton, QStringLiteral("Continue"));
    const QString reason = QStringLiteral("Write the reason for your request");
    ASSERT_TRUE(driver->waitFor(QStringLiteral("text"), reason).has_value()) << failureContext();
    elements = showing();
    EXPECT_EQ(
        std::count_if(elements.begin(), elements.end(), [&](const Element& element) { return element.name == reason; }),
        1)
        << failureContext();
    EXPECT_EQ(faultsShowing().join(u'\n').toStdString(), "");
    press(kButton, QStringLiteral("Cancel"));
    EXPECT_TRUE(waitUntil([&] { return !driver->find(QStringLiteral("dialog"), sheet); }, kHangBound))
        << failureContext();
}

// No text of the main window's tabs, the rule wizard's pages and the sheets offers to take the focus
// (a screen reader would announce each as something Tab stops at), and every scroll bar and menu
// is named: each place, as it shows.
TEST_F(ScreenReader, NoTextOfTheTabsTheWizardOrTheSheetsOffersTheFocusAndEveryScrollBarHasAName)
{
    writeDesktopEntry(QStringLiteral("qst-e2e-pad"),
        "[Desktop Entry]\nType=Application\nName=E2E Pad\nStartupWMClass=QstE2ePad\nExec=/opt/qst-e2e/pad\n");
    ruleForThePad();
    setSafeWall("timePassed", 60);
    launchSignedIn();
    const QString dialog = QStringLiteral("dialog");

    // Home, and its Safe Wall's wait and countdown.
    EXPECT_EQ(faultsOnceShown(QStringLiteral("label"), QStringLiteral("You’re in a safe digital space.")), "");
    press(kButton, QStringLiteral("Turn off Blocker"));
    EXPECT_EQ(faultsOnceShown(kButton, QStringLiteral("Start Countdown")), "");
    press(kButton, QStringLiteral("Start Countdown"));
    EXPECT_EQ(faultsOnceShown(kButton, QStringLiteral("Continue in background")), "");
    press(kButton, QStringLiteral("Cancel"));
    ASSERT_TRUE(waitUntil([&] { return !driver->find(kButton, QStringLiteral("Continue in background")); }, kHangBound))
        << failureContext();

    // Block & Monitor: the standard and the custom rules, and the question before a deletion.
    press(kTab, QStringLiteral("Block & Monitor"));
    EXPECT_EQ(faultsOnceShown(kButton, QStringLiteral("Adult Websites & Apps")), "");
    press(kTab, QStringLiteral("Custom"));
    EXPECT_EQ(faultsOnceShown(kButton, QStringLiteral("E2E Pad")), "");
    press(kButton, QStringLiteral("E2E Pad"));
    press(kButton, QStringLiteral("Delete E2E Pad"));
    EXPECT_EQ(faultsOnceShown(dialog, QStringLiteral("Are you sure?")), "");
    press(kButton, QStringLiteral("Cancel"));

    // The wizard's pages, and the sheets of its conditions.
    press(kButton, QStringLiteral("Add rule"));
    EXPECT_EQ(faultsOnceShown(kRadio, QStringLiteral("Websites or Apps")), "");
    press(kRadio, QStringLiteral("Websites or Apps"));
    press(kButton, QStringLiteral("Next"));
    typeInto(QStringLiteral("text"), QStringLiteral("Apps or Website"), QStringLiteral("E2E"));
    EXPECT_EQ(faultsOnceShown(QStringLiteral("list item"), QStringLiteral("E2E Pad")), "");
    press(QStringLiteral("list item"), QStringLiteral("E2E Pad"));
    press(kButton, QStringLiteral("Next"));
    EXPECT_EQ(faultsOnceShown(kRadio, QStringLiteral("Always")), "");
    press(kRadio, QStringLiteral("During certain times"));
    EXPECT_EQ(faultsOnceShown(dialog, QStringLiteral("Days and time")), "");
    press(kButton, QStringLiteral("Cancel"));
    ASSERT_TRUE(waitUntil([&] { return !driver->find(dialog, QStringLiteral("Days and time")); }, kHangBound))
        << failureContext();
    press(kRadio, QStringLiteral("Always"));
    press(kButton, QStringLiteral("Next"));
    EXPECT_EQ(faultsOnceShown(kRadio, QStringLiteral("Access them")), "");
    for (const auto& [option, title] :
        { std::pair { QStringLiteral("Stay for too long"), QStringLiteral("Select Duration") },
            std::pair { QStringLiteral("Access too many times"), QStringLiteral("Select No of times") } }) {
        const QString& sheet = title;
        press(kRadio, option);
        EXPECT_EQ(faultsOnceShown(dialog, sheet), "") << sheet.toStdString();
        press(kButton, QStringLiteral("Cancel"));
        ASSERT_TRUE(waitUntil([&] { return !driver->find(dialog, sheet); }, kHangBound)) << failureContext();
    }

    // The You tab: the partners, the Safe Wall and its menu of wait times, the application's page
    // with its version, its devices with their dates, and the data use.
    press(kTab, QStringLiteral("You"));
    EXPECT_EQ(faultsOnceShown(QStringLiteral("label"), QStringLiteral("Pat Partner")), "");
    press(kTab, QStringLiteral("Safe Wall"));
    press(QStringLiteral("combo box"), QStringLiteral("Time"));
    EXPECT_EQ(faultsOnceShown(QStringLiteral("popup menu"), QStringLiteral("Wait times")), "");
    ASSERT_NO_FATAL_FAILURE(key(kMainTitle, QStringLiteral("Escape")));
    press(kTab, QStringLiteral("Quellstay"));
    EXPECT_EQ(faultsOnceShown(kButton, QStringLiteral("Manage Devices")), "");
    press(kButton, QStringLiteral("Manage Devices"));
    EXPECT_EQ(faultsOnceShown(kButton, QStringLiteral("Remove iPhone15,2")), "");
    press(kButton, QStringLiteral("Back"));
    press(kButton, QStringLiteral("Data Use"));
    EXPECT_EQ(faultsOnceShown(QStringLiteral("list"), QStringLiteral("Data Use")), "");
}

// While a sign-in waits for a slow service, its form takes no text over the bus, as it takes no
// press: the Email field keeps what was typed before. Once the service's refusal ends the wait, the
// field takes text over the bus again.
TEST_F(ScreenReader, TheWaitingSignInFormTakesNoTextUntilTheWaitEnds)
{
    FirstRequestHeld held;
    server->setHandler([this, pass = held.passage()](const dev::LoopbackService::Request& request) {
        if (request.method == "POST" && request.path == "/user/sign-in") {
            pass();
        }
        return model.handle(request);
    });
    launch();
    press(kButton, QStringLiteral("Sign in"), kWelcomeTitle);
    ASSERT_TRUE(waitUntil([&] { return windowShown(kSignInTitle); }, kWindowBound, appRunning)) << failureContext();
    signInThroughTheForm(QStringLiteral("not-the-password"));
    ASSERT_TRUE(waitUntil([&] { return held.arrived() == 1; }, kWindowBound, appRunning)) << failureContext();
    const auto email = driver->find(QStringLiteral("text"), QStringLiteral("Email"), kSignInTitle);
    ASSERT_TRUE(email) << failureContext();
    const QString typed = QString::fromLatin1(dev::DevServiceOptions::kDefaultEmail.data());
    const QString intruder = QStringLiteral("intruder@example.test");
    driver->type(*email, intruder);
    EXPECT_EQ(driver->text(*email).toStdString(), typed.toStdString()) << "the waiting field took text over the bus";

    held.open();
    ASSERT_TRUE(driver->waitFor(QStringLiteral("alert message"), QStringLiteral("Wrong e-mail address or password")))
        << failureContext();
    press(kButton, QStringLiteral("OK"));
    ASSERT_TRUE(driver->type(*email, intruder)) << driver->lastError().toStdString();
    EXPECT_EQ(driver->text(*email).toStdString(), intruder.toStdString()) << "the field takes no text after the wait";
}

// The accessibility bus's address on the X server's root window (AT_SPI_BUS), as a bus launcher
// that knows the display publishes it once the bus runs (on most X11 desktops, whatever the
// switches say; the test session's launcher knows no display). Taken off again at the end.
class BusAddressOnTheRootWindow {
public:
    explicit BusAddressOnTheRootWindow(const X11Probe& probe) : probe_(probe) { }
    ~BusAddressOnTheRootWindow()
    {
        if (published_) {
            xcb_delete_property(probe_.connection(), probe_.root(), probe_.atom(kProperty));
            xcb_flush(probe_.connection());
        }
    }
    BusAddressOnTheRootWindow(const BusAddressOnTheRootWindow&) = delete;
    BusAddressOnTheRootWindow& operator=(const BusAddressOnTheRootWindow&) = delete;

    // Whether the launcher named the bus and the root window holds its address.
    bool publish()
    {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
            QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return false;
        }
        const QByteArray address = reply.arguments().constFirst().toString().toLatin1();
        if (address.isEmpty()) {
            return false;
        }
        published_ = true;
        xcb_change_property(probe_.connection(), XCB_PROP_MODE_REPLACE, probe_.root(), probe_.atom(kProperty),
            XCB_ATOM_STRING, 8, uint32_t(address.size()), address.constData());
        xcb_flush(probe_.connection());
        return probe_.text(probe_.root(), probe_.atom(kProperty)) == QString::fromLatin1(address);
    }

private:
    static constexpr const char* kProperty = "AT_SPI_BUS";
    const X11Probe& probe_;
    bool published_ = false;
};

// How the desktop's accessibility bus comes on under the running application.
enum class Switching {
    // The person presses "Grant permission" by keys (the application turns "IsEnabled" on).
    grantPermission,
    // A screen reader starts ("ScreenReaderEnabled" turns on).
    screenReader,
};

struct LateCase {
    const char* name;
    // Whether the bus's address lies on the root window when the application starts.
    bool addressOnTheRootWindow;
    Switching switching;
};

void PrintTo(const LateCase& row, std::ostream* out)
{
    *out << row.name;
}

// An application started while both switches of the desktop's accessibility bus are off (as on
// most desktops before any assistive technology ran) joins the bus once it is switched on: its
// open window, and those it opens later, are read and pressed over the bus.
class LateAccessibility : public XInputScenario, public ::testing::WithParamInterface<LateCase> {
protected:
    void SetUp() override
    {
        XInputScenario::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        savedScreenReader = AccessibilityBusSwitch::get(AccessibilityBusSwitch::Switch::screenReader);
        ASSERT_TRUE(savedScreenReader.has_value());
        ASSERT_TRUE(AccessibilityBusSwitch::set(false, AccessibilityBusSwitch::Switch::screenReader));
        ASSERT_TRUE(AccessibilityBusSwitch::set(false));
    }

    void TearDown() override
    {
        if (savedScreenReader) {
            AccessibilityBusSwitch::set(*savedScreenReader, AccessibilityBusSwitch::Switch::screenReader);
        }
        XInputScenario::TearDown();
    }

    std::optional<bool> savedScreenReader;
    BusAddressOnTheRootWindow rootAddress { probe };
};

TEST_P(LateAccessibility, TheApplicationJoinsTheBusWhenItIsSwitchedOnAfterTheStart)
{
    // The fault never joins: the bound only leaves room for a loaded machine, it measures no speed.
    constexpr std::chrono::seconds joinBound { 30 };
    if (GetParam().addressOnTheRootWindow) {
        ASSERT_TRUE(rootAddress.publish());
    }
    storeDemoSession();
    ASSERT_TRUE(app.start(baseUrl()));
    driver = std::make_unique<AtSpiUiDriver>(app.pid());
    // With the bus off, the Accessibility permission is missing: the permissions window opens.
    const QString permissions = QStringLiteral("Quellstay permissions");
    ASSERT_TRUE(waitUntil([&] { return windowShown(permissions); }, kWindowBound, appRunning)) << failureContext();
    if (!driver->elements().empty()) {
        GTEST_SKIP() << "the application is on the bus while its switches are off: its toolkit joins whenever it "
                        "finds the bus's address";
    }

    switch (GetParam().switching) {
    case Switching::grantPermission:
        // The window gives "Grant permission" the focus; the first Tab draws it there.
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto window = app.windowTitled(probe, permissions);
                return window && probe.activeWindow() == *window;
            },
            kWindowBound, appRunning))
            << "the permissions window never took the focus" << failureContext();
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("Return") }));
        ASSERT_TRUE(waitUntil([] { return AccessibilityBusSwitch::get() == true; }, kWindowBound, appRunning))
            << "\"Grant permission\" did not switch the bus on" << failureContext();
        break;
    case Switching::screenReader:
        ASSERT_TRUE(AccessibilityBusSwitch::set(true, AccessibilityBusSwitch::Switch::screenReader));
        break;
    }

    // On the bus's desktop, its open window read by name.
    ASSERT_TRUE(
        driver->waitFor(QStringLiteral("heading"), QStringLiteral("Permissions"), joinBound, permissions).has_value())
        << "the application did not join the bus" << failureContext();
    press(kButton, QStringLiteral("All Set"));
    ASSERT_TRUE(waitUntil([&] { return windowShown(kMainTitle); }, kWindowBound, appRunning)) << failureContext();
    EXPECT_TRUE(driver->waitFor(kTab, QStringLiteral("Home"), kHangBound, kMainTitle).has_value()) << failureContext();
}

INSTANTIATE_TEST_SUITE_P(Desktops, LateAccessibility,
    ::testing::Values(LateCase { "AddressOnTheRootWindowGrantPermission", true, Switching::grantPermission },
        LateCase { "AddressOnTheRootWindowScreenReader", true, Switching::screenReader },
        LateCase { "AddressAskedOfTheLauncherGrantPermission", false, Switching::grantPermission }),
    [](const ::testing::TestParamInfo<LateCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qst::test
