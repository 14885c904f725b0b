// Every control within reach of the keys, as a person who uses no pointer meets the application:
// the shield's Close, once the window manager's keys have moved the focus to the shield, and every
// control of every window at a large scale on a small screen. Keys go through the X server's test
// extension (xdotool) to the window that has the focus; the accessibility bus is only read, to know
// where the focus is.

#include "ReportScenario.h"

#include <QDir>
#include <QElapsedTimer>

#include <set>

namespace qst::test {
namespace {

using namespace std::chrono_literals;
using Element = AtSpiUiDriver::Element;

// Presses keys ("Tab", "Return", "alt+Tab") one after the other.
::testing::AssertionResult keys(const QStringList& names)
{
    if (xdotool(QStringList { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60") } + names)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "xdotool key " << names.join(QLatin1Char(' ')).toStdString();
}

class ShieldByKeys : public ReportScenario {
protected:
    void SetUp() override
    {
        if (!xdotoolInstalled()) {
            GTEST_SKIP() << "xdotool is not installed (scripts/install-deps)";
        }
        ReportScenario::SetUp();
    }
};

// A shielded application, its shield reached with Alt+Tab (the window manager's keys, as for any
// window), Tab on the shield's Close, Return: the application ends, and the engine, whose own shield
// has had the focus all along, reported it once and kept the shield where it was.
TEST_F(ShieldByKeys, AltTabReachesTheShieldAndReturnOnCloseEndsTheApplication)
{
    const std::string ruleId = ruleForThePad(true);
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    // The main window goes to the tray: the pad and its shield are the windows the keys can go to.
    press(kButton, QStringLiteral("Close window"), kMainTitle);
    ASSERT_TRUE(waitUntil([&] { return !windowShown(kMainTitle); }, kWindowBound, appRunning)) << failureContext();

    const auto pad = shieldedPad();
    ASSERT_TRUE(pad);
    const QRect frame = *probe.outerFrame(pad->window());
    const xcb_window_t shield = *app.windowCovering(probe, frame);
    ASSERT_TRUE(waitUntil([&] { return reportsOf(ruleId).size() >= 1; }, kWindowBound, appRunning)) << failureContext();
    // It took no focus by itself.
    EXPECT_EQ(probe.activeWindow(), pad->window());

    ASSERT_TRUE(keys({ QStringLiteral("alt+Tab") }));
    ASSERT_TRUE(waitUntil([&] { return probe.activeWindow() == shield; }, 10s, appRunning))
        << "Alt+Tab did not move the focus to the shield; the active window is " << probe.activeWindow()
        << ", the shield " << shield << ", the pad " << pad->window() << failureContext();
    ASSERT_TRUE(keys({ QStringLiteral("Tab") }));
    ASSERT_TRUE(waitUntil(
        [&] { return focusedIn(QStringLiteral("You are Protected")) == QStringLiteral("Close"); }, 10s, appRunning))
        << "the bus does not say that Close has the focus" << failureContext();

    // Three ticks of the engine with its own shield active: the shield stays over the pad with
    // the focus, and nothing is reported again.
    QElapsedTimer watched;
    watched.start();
    std::string lost;
    while (watched.elapsed() < 3'500 && lost.empty()) {
        if (probe.activeWindow() != shield) {
            lost = "the shield lost the focus";
        } else if (!probe.isViewable(shield) || app.windowCovering(probe, frame) != shield) {
            lost = "the shield left the pad";
        }
        waitUntil([] { return false; }, 50ms);
    }
    EXPECT_EQ(lost, "") << failureContext();
    EXPECT_EQ(reportsOf(ruleId).size(), 1u) << failureContext();

    ASSERT_TRUE(keys({ QStringLiteral("Return") }));
    ASSERT_TRUE(pad->waitForExit()) << "Return on Close did not end the application" << failureContext();
    EXPECT_TRUE(waitUntil([&] { return !probe.isViewable(shield); }, kHangBound, appRunning));
    EXPECT_EQ(reportsOf(ruleId).size(), 1u) << failureContext();
}

// The application's windows at a large scale (QT_SCALE_FACTOR) on the screen of the desktop the
// test runs in ($QST_SCREEN_SIZE, such as 1366x768): each lies within the screen's work area, and
// Tab takes the focus to every control of it with the control on screen. Pictures of the screen go
// to the build folder's screenshots/windows-at-scale/.
class WindowsAtScale : public Scenario, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QST_SCREEN_SIZE")) {
            GTEST_SKIP() << "runs on the small screens it is meant for (QST_SCREEN_SIZE, tests/Quellstay/e2e)";
        }
        if (!xdotoolInstalled()) {
            GTEST_SKIP() << "xdotool is not installed (scripts/install-deps)";
        }
        Scenario::SetUp();
        if (IsSkipped()) {
            return;
        }
        app.setEnvironmentValue(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(GetParam()));
        ASSERT_NO_FATAL_FAILURE(addPanel());
    }

    void TearDown() override
    {
        if (panel != XCB_NONE) {
            xcb_destroy_window(probe.connection(), panel);
            xcb_flush(probe.connection());
        }
        Scenario::TearDown();
    }

    // A panel along the screen's bottom edge, as a desktop's task bar: the window manager keeps its
    // strip out of the work area.
    void addPanel()
    {
        const QRect screen = *probe.rectangle(probe.root());
        xcb_connection_t* c = probe.connection();
        panel = xcb_generate_id(c);
        const xcb_screen_t& display = screenNumbered(c, 0);
        // A grey strip, placed by its own request (openbox places windows without one itself).
        const uint32_t ground = 0x404048;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, panel, probe.root(), 0, int16_t(screen.height() - kPanelHeight),
            uint16_t(screen.width()), uint16_t(kPanelHeight), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, display.root_visual,
            XCB_CW_BACK_PIXEL, &ground);
        constexpr uint32_t userPositionAndSize = 1 | 2;
        uint32_t hints[18] = { userPositionAndSize, 0, uint32_t(screen.height() - kPanelHeight),
            uint32_t(screen.width()), uint32_t(kPanelHeight) };
        xcb_change_property(
            c, XCB_PROP_MODE_REPLACE, panel, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        const xcb_atom_t dock = probe.atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(
            c, XCB_PROP_MODE_REPLACE, panel, probe.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
        // left, right, top, bottom, then the start and end of each edge's strip.
        const uint32_t strut[12]
            = { 0, 0, 0, uint32_t(kPanelHeight), 0, 0, 0, 0, 0, 0, 0, uint32_t(screen.width() - 1) };
        xcb_change_property(
            c, XCB_PROP_MODE_REPLACE, panel, probe.atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12, strut);
        xcb_map_window(c, panel);
        xcb_flush(c);
        const QRect strip(0, screen.height() - kPanelHeight, screen.width(), kPanelHeight);
        ASSERT_TRUE(waitUntil(
            [&] { return workArea().height() == screen.height() - kPanelHeight && probe.outerFrame(panel) == strip; },
            30s))
            << "the window manager did not put the panel along the bottom edge and keep its strip out of the work "
               "area";
    }

    static constexpr int kPanelHeight = 48;

    // The work area of the first desktop, in screen pixels.
    QRect workArea() const
    {
        const std::vector<uint32_t> area = probe.values(probe.root(), "_NET_WORKAREA");
        return area.size() >= 4 ? QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3])) : QRect();
    }

    // The screen as it shows the window titled `title` once it has the focus, kept as a picture;
    // the window lies within the work area.
    void expectWithinTheWorkArea(const QString& title, const char* picture)
    {
        std::optional<xcb_window_t> window;
        ASSERT_TRUE(
            waitUntil([&] { return (window = app.windowTitled(probe, title)) && probe.activeWindow() == *window; },
                kWindowBound, appRunning))
            << "the window \"" << title.toStdString() << "\" never took the focus" << failureContext();
        ASSERT_NO_FATAL_FAILURE(keepPicture(title, picture));
        const QRect area = workArea();
        ASSERT_FALSE(area.isEmpty()) << "no _NET_WORKAREA on the root window";
        const QRect placed = probe.outerFrame(*window).value_or(QRect());
        EXPECT_TRUE(area.contains(placed))
            << "\"" << title.toStdString() << "\" at " << placed.x() << "," << placed.y() << " " << placed.width()
            << "x" << placed.height() << " reaches past the work area " << area.x() << "," << area.y() << " "
            << area.width() << "x" << area.height();
    }

    // Keeps a picture of the screen once it shows the window titled `title` as the window drew
    // itself, the pointer resting on the panel.
    void keepPicture(const QString& title, const char* picture)
    {
        const QRect screen = *probe.rectangle(probe.root());
        ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(screen.width() / 2),
            QString::number(screen.height() - kPanelHeight / 2) }));
        EXPECT_TRUE(waitUntil([&] { return shownAsDrawn(title); }, 10s, appRunning)) << shownAgainstDrawn(title);
        const QString folder = QStringLiteral(QST_SCALE_PICTURES_DIR);
        QDir().mkpath(folder);
        const QString name = QStringLiteral("%1-at-%2-%3.png")
                                 .arg(qEnvironmentVariable("QST_SCREEN_SIZE"), QString::fromLatin1(GetParam()),
                                     QString::fromLatin1(picture));
        EXPECT_TRUE(X11Probe::screenMemory(screen).save(QDir(folder).filePath(name)));
    }

    // Where `element`, a control of the window titled `title`, lies on the screen: its place from
    // the accessibility bus, relative to its window's (`frame`, the window's element, found when
    // not given), scaled to the window's size on the X server.
    std::optional<QRect> onScreenBox(
        const Element& element, const QString& title, std::optional<Element> frame = std::nullopt)
    {
        if (!frame) {
            frame = driver->find(QStringLiteral("frame"), title);
        }
        const auto window = app.windowTitled(probe, title);
        const auto box = frame && window ? driver->extents(element) : std::nullopt;
        const auto frameBox = frame && window ? driver->extents(*frame) : std::nullopt;
        const auto drawn = window ? probe.rectangle(*window) : std::nullopt;
        if (!box || !frameBox || !drawn || frameBox->isEmpty()) {
            return std::nullopt;
        }
        const double scale = double(drawn->width()) / frameBox->width();
        const QPointF topLeft = QPointF(drawn->topLeft()) + QPointF(box->topLeft() - frameBox->topLeft()) * scale;
        return QRectF(topLeft, QSizeF(box->size()) * scale).toAlignedRect();
    }

    // Where the window titled `title` lies on the screen.
    QRect windowRectangle(const QString& title)
    {
        const auto shown = app.windowTitled(probe, title);
        return shown ? probe.rectangle(*shown).value_or(QRect()) : QRect();
    }

    // Walks the window titled `title` with Tab, round to where it started (`presses` at most):
    // every control that takes the focus lies on the screen, within the window (within `inside`,
    // a part of it such as a sheet, when given). The names walked.
    QStringList walkWithTab(const QString& title, int presses = 40, std::optional<QRect> inside = std::nullopt)
    {
        const QRect window = inside.value_or(windowRectangle(title));
        EXPECT_FALSE(window.isEmpty());
        // The window's own element: where it lies does not change during the walk.
        const std::optional<Element> frame = driver->find(QStringLiteral("frame"), title);
        EXPECT_TRUE(frame) << "no frame \"" << title.toStdString() << "\"" << failureContext();
        QStringList walked;
        std::set<QString> seen;
        std::optional<Element> now = focusedElement(title);
        for (int press = 0; press < presses; ++press) {
            now = tabFrom(now, title, press == 0 ? kFirstTabBound : kFocusMoveBound);
            if (!now) {
                ADD_FAILURE() << "nothing has the focus after " << walked.join(QStringLiteral(", ")).toStdString();
                break;
            }
            // The ring shows once the control has scrolled into view: waited for.
            std::optional<QRect> box;
            waitUntil([&] { return (box = onScreenBox(*now, title, frame)) && window.contains(*box); }, 3s, appRunning);
            EXPECT_TRUE(box && window.contains(*box))
                << "\"" << now->name.toStdString() << "\" (" << now->role.toStdString() << ") at "
                << (box ? std::to_string(box->x()) + "," + std::to_string(box->y()) + " " + std::to_string(box->width())
                               + "x" + std::to_string(box->height())
                        : std::string("no place"))
                << " is not within its window at " << window.x() << "," << window.y() << " " << window.width() << "x"
                << window.height();
            const QString key = now->role + QLatin1Char('/') + now->name;
            if (!seen.insert(key).second) {
                break;
            }
            walked << now->name;
        }
        return walked;
    }

    // The showing element with `role` and `name` of the main window (a sheet, a menu) and what it
    // holds, in reading order.
    std::vector<Element> elementAndItsOwn(const QString& role, const QString& name)
    {
        std::vector<Element> found;
        for (const Element& element : driver->elements()) {
            if (!found.empty() && element.depth <= found.front().depth) {
                break;
            }
            if (!found.empty() || (element.role == role && element.name == name && element.showing())) {
                found.push_back(element);
            }
        }
        return found;
    }

    // Once the sheet (or menu) with `role` and `name` shows over the main window, kept as a
    // picture: it lies within the window, and so does each of its `buttons`; Tab brings each of its
    // controls into view within it.
    void expectWithinReach(const QString& role, const QString& name, const QStringList& buttons, const char* picture)
    {
        ASSERT_TRUE(driver->waitFor(role, name).has_value()) << failureContext();
        ASSERT_NO_FATAL_FAILURE(keepPicture(kMainTitle, picture));
        const QRect window = windowRectangle(kMainTitle);
        const std::vector<Element> own = elementAndItsOwn(role, name);
        ASSERT_FALSE(own.empty()) << failureContext();
        const std::optional<Element> frame = driver->find(QStringLiteral("frame"), kMainTitle);
        const std::optional<QRect> sheet = onScreenBox(own.front(), kMainTitle, frame);
        ASSERT_TRUE(sheet) << failureContext();
        EXPECT_TRUE(window.contains(*sheet)) << describe(role + u' ' + name, *sheet, window);
        // Its buttons (a menu's entries), also one that the window's edge cuts off: each shows,
        // within the sheet and the window.
        for (const QString& button : buttons) {
            const auto found = std::find_if(own.begin(), own.end(), [&](const Element& element) {
                return element.name == button
                    && (element.role == kButton || element.role == QLatin1String("menu item"));
            });
            ASSERT_TRUE(found != own.end())
                << "no " << button.toStdString() << " in " << name.toStdString() << failureContext();
            const std::optional<QRect> box = onScreenBox(*found, kMainTitle, frame);
            EXPECT_TRUE(found->showing() && box && window.contains(*box) && sheet->contains(*box))
                << describe(button, box.value_or(QRect()), *sheet) << " in the window at " << window.x() << ","
                << window.y() << " " << window.width() << "x" << window.height()
                << (found->showing() ? "" : ", and it is not showing");
        }
        const QStringList walked = walkWithTab(kMainTitle, 40, *sheet);
        EXPECT_GE(walked.size(), 1) << "Tab reached nothing in " << name.toStdString();
    }

    // Brings the control with `role` and `name` of the main window into view, as a person who sees
    // it does: where it lies out of the window's view (its page scrolls at a large scale), Tab
    // brings it there. The control, once it shows.
    std::optional<Element> bringIntoView(const QString& role, const QString& name)
    {
        std::optional<Element> found = driver->find(role, name);
        std::optional<Element> now;
        for (int step = 0; step < 80 && !found; ++step) {
            now = step == 0 ? tabFrom(focusedElement(kMainTitle), kMainTitle, kFirstTabBound)
                            : tabFrom(now, kMainTitle);
            found = driver->find(role, name);
        }
        return found;
    }

    void pressInView(const QString& role, const QString& name)
    {
        const std::optional<Element> found = bringIntoView(role, name);
        if (!found) {
            // Waited for as a control that has yet to show.
            press(role, name);
            return;
        }
        ASSERT_TRUE(driver->press(*found)) << driver->lastError().toStdString();
    }

    // Presses the button `button` of the sheet with `role` and `name`, which then goes.
    void closeWith(const QString& role, const QString& name, const QString& button)
    {
        const std::vector<Element> own = elementAndItsOwn(role, name);
        const auto found = std::find_if(own.begin(), own.end(),
            [&](const Element& element) { return element.role == kButton && element.name == button; });
        ASSERT_TRUE(found != own.end()) << "no " << button.toStdString() << " in " << name.toStdString()
                                        << failureContext();
        ASSERT_TRUE(driver->press(*found)) << driver->lastError().toStdString();
        ASSERT_TRUE(waitUntil([&] { return !driver->find(role, name); }, kHangBound, appRunning)) << failureContext();
    }

    static std::string describe(const QString& what, const QRect& box, const QRect& within)
    {
        return "\"" + what.toStdString() + "\" at " + std::to_string(box.x()) + "," + std::to_string(box.y()) + " "
            + std::to_string(box.width()) + "x" + std::to_string(box.height()) + " is not within "
            + std::to_string(within.x()) + "," + std::to_string(within.y()) + " " + std::to_string(within.width()) + "x"
            + std::to_string(within.height());
    }

    xcb_window_t panel = XCB_NONE;
};

TEST_P(WindowsAtScale, EveryWindowFitsTheWorkAreaAndTabReachesEachControlOnScreen)
{
    ASSERT_TRUE(AccessibilityBusSwitch::set(false));
    launch();
    ASSERT_NO_FATAL_FAILURE(expectWithinTheWorkArea(kWelcomeTitle, "welcome"));
    EXPECT_TRUE(walkWithTab(kWelcomeTitle).contains(QStringLiteral("Sign in")));
    press(kButton, QStringLiteral("Sign in"));

    ASSERT_NO_FATAL_FAILURE(expectWithinTheWorkArea(kSignInTitle, "sign-in"));
    const QStringList signIn = walkWithTab(kSignInTitle);
    EXPECT_TRUE(signIn.contains(QStringLiteral("Close window"))) << signIn.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(signIn.contains(QStringLiteral("Login"))) << signIn.join(QStringLiteral(", ")).toStdString();
    signInThroughTheForm(QString::fromLatin1(dev::DevServiceOptions::kDefaultPassword.data()));

    const QString permissions = QStringLiteral("Quellstay permissions");
    ASSERT_NO_FATAL_FAILURE(expectWithinTheWorkArea(permissions, "permissions"));
    EXPECT_TRUE(walkWithTab(permissions).contains(QStringLiteral("Grant permission")));
    press(kButton, QStringLiteral("Grant permission"));
    ASSERT_TRUE(waitUntil([&] { return AccessibilityBusSwitch::get() == true; }, kHangBound)) << failureContext();
    press(kButton, QStringLiteral("All Set"));

    ASSERT_NO_FATAL_FAILURE(expectWithinTheWorkArea(kMainTitle, "main"));
    const QStringList main = walkWithTab(kMainTitle, 60);
    for (const char* control : { "Refresh", "Minimize", "Close window", "Home", "Block & Monitor", "You" }) {
        EXPECT_TRUE(main.contains(QString::fromLatin1(control)))
            << control << " not reached: " << main.join(QStringLiteral(", ")).toStdString();
    }
    // A picture with the tab bar scrolled into view.
    std::optional<Element> now = focusedElement(kMainTitle);
    for (int press = 0; press < 60 && !(now && now->name == QStringLiteral("You")); ++press) {
        now = tabFrom(now, kMainTitle, press == 0 ? kFirstTabBound : kFocusMoveBound);
    }
    ASSERT_EQ(focusedIn(kMainTitle), QStringLiteral("You"));
    ASSERT_NO_FATAL_FAILURE(keepPicture(kMainTitle, "main-at-its-tab-bar"));
}

// Every sheet of the main window at a large scale on a small screen, and the drop-down menu of the
// wait times: it lies within the window with every button of it, as it opens, and Tab brings each
// of its controls into view (what it holds scrolls, its buttons stay). Pictures of each go to the
// build folder's screenshots/windows-at-scale/.
TEST_P(WindowsAtScale, EverySheetFitsItsWindowAndTabBringsEachControlIntoView)
{
    writeDesktopEntry(QStringLiteral("qst-e2e-pad"),
        "[Desktop Entry]\nType=Application\nName=E2E Pad\nStartupWMClass=QstE2ePad\nExec=/opt/qst-e2e/pad\n");
    ruleForThePad();
    setSafeWall("timePassed", 60);
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    ASSERT_NO_FATAL_FAILURE(expectWithinTheWorkArea(kMainTitle, "main"));
    const QString dialog = QStringLiteral("dialog");
    const QString cancel = QStringLiteral("Cancel");
    const QString ok = QStringLiteral("OK");

    // The Safe Wall's wait and its countdown, as the Blocker's switch-off opens them.
    ASSERT_NO_FATAL_FAILURE(pressInView(kButton, QStringLiteral("Turn off Blocker")));
    ASSERT_NO_FATAL_FAILURE(expectWithinReach(
        dialog, QStringLiteral("Safe Wall"), { QStringLiteral("Start Countdown"), cancel }, "sheet-wait"));
    ASSERT_NO_FATAL_FAILURE(pressInView(kButton, QStringLiteral("Start Countdown")));
    ASSERT_NO_FATAL_FAILURE(expectWithinReach(
        dialog, QStringLiteral("Wait time!"), { QStringLiteral("Continue in background"), cancel }, "sheet-countdown"));
    ASSERT_NO_FATAL_FAILURE(closeWith(dialog, QStringLiteral("Wait time!"), cancel));

    // The question before a rule's deletion.
    ASSERT_NO_FATAL_FAILURE(pressInView(kTab, QStringLiteral("Block & Monitor")));
    ASSERT_NO_FATAL_FAILURE(pressInView(kTab, QStringLiteral("Custom")));
    ASSERT_NO_FATAL_FAILURE(pressInView(kButton, QStringLiteral("E2E Pad")));
    ASSERT_NO_FATAL_FAILURE(pressInView(kButton, QStringLiteral("Delete E2E Pad")));
    ASSERT_NO_FATAL_FAILURE(expectWithinReach(
        dialog, QStringLiteral("Are you sure?"), { cancel, QStringLiteral("Delete") }, "sheet-delete"));
    ASSERT_NO_FATAL_FAILURE(closeWith(dialog, QStringLiteral("Are you sure?"), cancel));

    // The sheets of the rule's conditions.
    ASSERT_NO_FATAL_FAILURE(pressInView(kButton, QStringLiteral("Add rule")));
    ASSERT_NO_FATAL_FAILURE(pressInView(kRadio, QStringLiteral("Websites or Apps")));
    ASSERT_NO_FATAL_FAILURE(pressInView(kButton, QStringLiteral("Next")));
    ASSERT_NO_FATAL_FAILURE(bringIntoView(QStringLiteral("text"), QStringLiteral("Apps or Website")));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("text"), QStringLiteral("Apps or Website"), QStringLiteral("E2E")));
    ASSERT_NO_FATAL_FAILURE(pressInView(QStringLiteral("list item"), QStringLiteral("E2E Pad")));
    ASSERT_NO_FATAL_FAILURE(pressInView(kButton, QStringLiteral("Next")));
    ASSERT_NO_FATAL_FAILURE(pressInView(kRadio, QStringLiteral("During certain times")));
    ASSERT_NO_FATAL_FAILURE(
        expectWithinReach(dialog, QStringLiteral("Days and time"), { cancel, ok }, "sheet-days-and-time"));
    ASSERT_NO_FATAL_FAILURE(closeWith(dialog, QStringLiteral("Days and time"), cancel));
    ASSERT_NO_FATAL_FAILURE(pressInView(kRadio, QStringLiteral("Always")));
    ASSERT_NO_FATAL_FAILURE(pressInView(kButton, QStringLiteral("Next")));
    ASSERT_NO_FATAL_FAILURE(pressInView(kRadio, QStringLiteral("Stay for too long")));
    ASSERT_NO_FATAL_FAILURE(
        expectWithinReach(dialog, QStringLiteral("Select Duration"), { cancel, ok }, "sheet-duration"));
    ASSERT_NO_FATAL_FAILURE(closeWith(dialog, QStringLiteral("Select Duration"), cancel));
    ASSERT_NO_FATAL_FAILURE(pressInView(kRadio, QStringLiteral("Access too many times")));
    ASSERT_NO_FATAL_FAILURE(
        expectWithinReach(dialog, QStringLiteral("Select No of times"), { cancel, ok }, "sheet-times"));
    ASSERT_NO_FATAL_FAILURE(closeWith(dialog, QStringLiteral("Select No of times"), cancel));

    // The menu of the wait times.
    ASSERT_NO_FATAL_FAILURE(pressInView(kTab, QStringLiteral("You")));
    ASSERT_NO_FATAL_FAILURE(pressInView(kTab, QStringLiteral("Safe Wall")));
    ASSERT_NO_FATAL_FAILURE(pressInView(QStringLiteral("combo box"), QStringLiteral("Time")));
    ASSERT_NO_FATAL_FAILURE(expectWithinReach(QStringLiteral("popup menu"), QStringLiteral("Wait times"),
        { QStringLiteral("1 hour"), QStringLiteral("3 hours"), QStringLiteral("6 hours") }, "menu-wait-times"));
    ASSERT_TRUE(keys({ QStringLiteral("Escape") }));
    ASSERT_TRUE(waitUntil(
        [&] { return !driver->find(QStringLiteral("popup menu"), QStringLiteral("Wait times")); }, kHangBound))
        << failureContext();

    // A device's removal, through the wait.
    ASSERT_NO_FATAL_FAILURE(pressInView(kTab, QStringLiteral("Quellstay")));
    ASSERT_NO_FATAL_FAILURE(pressInView(kButton, QStringLiteral("Manage Devices")));
    ASSERT_NO_FATAL_FAILURE(pressInView(kButton, QStringLiteral("Remove iPhone15,2")));
    ASSERT_NO_FATAL_FAILURE(expectWithinReach(
        dialog, QStringLiteral("Safe Wall"), { QStringLiteral("Start Countdown"), cancel }, "sheet-device-removal"));
    ASSERT_NO_FATAL_FAILURE(closeWith(dialog, QStringLiteral("Safe Wall"), cancel));
    ASSERT_NO_FATAL_FAILURE(pressInView(kButton, QStringLiteral("Back")));

    // The log-out, through the partner's approval (the Safe Wall made stronger needs none): each
    // page of its road.
    ASSERT_NO_FATAL_FAILURE(pressInView(kTab, QStringLiteral("Safe Wall")));
    ASSERT_NO_FATAL_FAILURE(pressInView(kRadio, QStringLiteral("Fortress Mode")));
    ASSERT_NO_FATAL_FAILURE(pressInView(kButton, QStringLiteral("Save")));
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::vector<Element> elements = driver->elements();
            return std::any_of(elements.begin(), elements.end(), [](const Element& element) {
                return element.name.contains(QStringLiteral("Settings were updated successfully."));
            });
        },
        kHangBound, appRunning))
        << "the Safe Wall was not saved" << failureContext();
    EXPECT_TRUE(sentWith("PATCH", "/trigger-blocker/configs", "partnerApprove"));
    ASSERT_NO_FATAL_FAILURE(pressInView(kTab, QStringLiteral("Quellstay")));
    ASSERT_NO_FATAL_FAILURE(pressInView(kButton, QStringLiteral("Logout")));
    ASSERT_NO_FATAL_FAILURE(expectWithinReach(dialog, QStringLiteral("Partner approval required"),
        { QStringLiteral("Continue"), cancel }, "sheet-log-out-partners"));
    ASSERT_NO_FATAL_FAILURE(pressInView(kRadio, QStringLiteral("Pat Partner")));
    ASSERT_NO_FATAL_FAILURE(pressInView(kButton, QStringLiteral("Continue")));
    ASSERT_TRUE(driver->waitFor(QStringLiteral("text"), QStringLiteral("Write the reason for your request")))
        << failureContext();
    ASSERT_NO_FATAL_FAILURE(expectWithinReach(dialog, QStringLiteral("Partner approval required"),
        { QStringLiteral("Confirm"), cancel }, "sheet-log-out-reason"));
    ASSERT_NO_FATAL_FAILURE(typeInto(
        QStringLiteral("text"), QStringLiteral("Write the reason for your request"), QStringLiteral("A break")));
    ASSERT_NO_FATAL_FAILURE(pressInView(kButton, QStringLiteral("Confirm")));
    ASSERT_NO_FATAL_FAILURE(expectWithinReach(
        dialog, QStringLiteral("Approval request sent!"), { QStringLiteral("Okay") }, "sheet-log-out-sent"));
    ASSERT_NO_FATAL_FAILURE(closeWith(dialog, QStringLiteral("Approval request sent!"), QStringLiteral("Okay")));
}

INSTANTIATE_TEST_SUITE_P(Scales, WindowsAtScale, ::testing::Values("1.5", "2"),
    [](const auto& info) { return std::string(info.param == std::string("2") ? "Twice" : "OneAndAHalf"); });

} // namespace
} // namespace qst::test
