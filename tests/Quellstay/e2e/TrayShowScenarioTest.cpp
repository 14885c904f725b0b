// The tray's "Show" and a click on the tray icon, with another application active, on both kinds
// of tray: one that docks the icon's own window (XEmbed, the desktop's trayer), where the person's
// clicks are X input in the application's icon and menu; and a panel that draws the icon and its
// menu itself (StatusNotifierItem), played here by the test on the session bus, which tells the
// application of a click over D-Bus only (com.canonical.dbusmenu Event "clicked" with a time of 0,
// org.kde.StatusNotifierItem Activate). Whatever the road, the window that "Show" brings (the
// welcome, without a session) comes to the front, active, and the next key the person types lands
// in it: the window manager's active window and stacking, and the X server's input focus, are
// read from outside. The menu that the application draws itself (a docked icon's) is on the
// accessibility bus while it is open, and a screen reader follows the keys through it; the menu
// that the panel draws names its items.

#include "atspi/AtSpiEventRecorder.h"
#include "ScenarioFixture.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace qst::test {
namespace {

using namespace std::chrono_literals;

// The panel's side of the StatusNotifierItem protocol: the watcher, where the application's icon
// registers, and the host that the watcher knows of.
class StatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    static constexpr char kService[] = "org.kde.StatusNotifierWatcher";

    // On the test's session bus, where the application it starts looks for it; false if the name
    // or the path was taken.
    bool publish()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties
                       | QDBusConnection::ExportAllSignals)
            && bus.registerService(QString::fromLatin1(kService));
    }

    ~StatusNotifierWatcher() override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QString::fromLatin1(kService));
        bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    }

    bool isHostRegistered() const { return true; }
    QStringList items() const { return items_; }
    int protocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString& service) { items_ << service; }
    void RegisterStatusNotifierHost(const QString&) { }

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList items_;
};

// The id of the item labelled `label` in a dbusmenu layout (id, properties, children).
std::optional<int> itemLabelled(const QDBusArgument& layout, const QString& label)
{
    int id = 0;
    QVariantMap properties;
    std::optional<int> found;
    layout.beginStructure();
    layout >> id >> properties;
    if (properties.value(QStringLiteral("label")).toString() == label) {
        found = id;
    }
    layout.beginArray();
    while (!layout.atEnd()) {
        QDBusVariant child;
        layout >> child;
        if (!found) {
            found = itemLabelled(child.variant().value<QDBusArgument>(), label);
        }
    }
    layout.endArray();
    layout.endStructure();
    return found;
}

// The items of a dbusmenu layout below its root, depth first, each as the panel shows it: its label,
// or "separator".
QStringList itemsOf(const QDBusArgument& layout, bool root = true)
{
    int id = 0;
    QVariantMap properties;
    QStringList items;
    layout.beginStructure();
    layout >> id >> properties;
    if (!root) {
        items << (properties.value(QStringLiteral("type")).toString() == QLatin1String("separator")
                ? QStringLiteral("separator")
                : properties.value(QStringLiteral("label")).toString());
    }
    layout.beginArray();
    while (!layout.atEnd()) {
        QDBusVariant child;
        layout >> child;
        items << itemsOf(child.variant().value<QDBusArgument>(), false);
    }
    layout.endArray();
    layout.endStructure();
    return items;
}

enum class Tray { StatusNotifierItem, XEmbed };
enum class Before { Closed, Covered, Minimised };
enum class Road {
    // "Show" in the menu that the panel shows (StatusNotifierItem); a docked icon has no menu but
    // the one its click opens.
    Menu,
    // A primary click on the icon opens the application's menu; "Show" is chosen in it: by keys
    // in a docked icon's menu, and as the panel tells it over D-Bus (dbusmenu) on the panel.
    IconClick,
};

struct Case {
    const char* name;
    Tray tray;
    Before before;
    Road road;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// What the tray scenarios share: the application's icon on either kind of tray, its menu, and the
// welcome window that "Show" brings.
class TrayScenario : public XInputScenario {
protected:
    std::optional<xcb_window_t> welcome() { return app.windowTitled(probe, kWelcomeTitle); }

    // Starts the application without a session, its icon on the tray that `tray` names (a panel:
    // the test's watcher takes the icon), up to its welcome window on the accessibility bus.
    void launchInTheTray(Tray tray)
    {
        ASSERT_TRUE(AccessibilityBusSwitch::set(true));
        if (tray == Tray::StatusNotifierItem) {
            panel = std::make_unique<StatusNotifierWatcher>();
            ASSERT_TRUE(panel->publish()) << "the watcher's name is taken on the session bus";
        }
        launch();
        ASSERT_TRUE(waitUntil([&] { return welcome().has_value(); }, kWindowBound, appRunning)) << failureContext();
        if (tray == Tray::StatusNotifierItem) {
            ASSERT_TRUE(waitUntil([&] { return !panel->items().isEmpty(); }, kWindowBound, appRunning))
                << "the icon never registered with the panel" << failureContext();
            sniService = panel->items().constFirst();
            EXPECT_FALSE(app.isTrayIconDocked(probe)) << "the icon docked in the XEmbed tray beside the panel";
        } else {
            ASSERT_TRUE(waitUntil([&] { return app.isTrayIconDocked(probe); }, kWindowBound, appRunning))
                << "the tray icon did not dock";
        }
        ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Sign in"), 20s, kWelcomeTitle)) << failureContext();
    }

    // Calls `method` on the application's StatusNotifierItem (or its menu at `path`); the reply.
    QDBusMessage callItem(
        const QString& path, const QString& interface, const QString& method, const QVariantList& arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(sniService, path, interface, method);
        call.setArguments(arguments);
        return QDBusConnection::sessionBus().call(call, QDBus::Block, 20'000);
    }

    // The icon's menu as the panel reads it: its path on the application's connection and its
    // layout (dbusmenu GetLayout, the whole tree).
    void readThePanelsMenu(QString& menu, QDBusMessage& layout)
    {
        const QDBusMessage menuPath
            = callItem(QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("Get"), { QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Menu") });
        ASSERT_EQ(menuPath.type(), QDBusMessage::ReplyMessage) << menuPath.errorMessage().toStdString();
        menu = menuPath.arguments().value(0).value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
        ASSERT_FALSE(menu.isEmpty()) << "the icon names no menu";
        layout = callItem(menu, kDbusMenu, QStringLiteral("GetLayout"), { 0, -1, QStringList() });
        ASSERT_EQ(layout.type(), QDBusMessage::ReplyMessage) << layout.errorMessage().toStdString();
        ASSERT_EQ(layout.arguments().size(), 2);
    }

    // "Show" clicked in the menu that the panel shows: the menu's item found in its layout and
    // its click told to the application, as the panel tells it.
    void clickShowInThePanelsMenu()
    {
        QString menu;
        QDBusMessage layout;
        ASSERT_NO_FATAL_FAILURE(readThePanelsMenu(menu, layout));
        const auto show = itemLabelled(layout.arguments().at(1).value<QDBusArgument>(), QStringLiteral("Show"));
        ASSERT_TRUE(show) << "no \"Show\" in the icon's menu";
        const QDBusMessage clicked = callItem(menu, kDbusMenu, QStringLiteral("Event"),
            { *show, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u });
        ASSERT_EQ(clicked.type(), QDBusMessage::ReplyMessage) << clicked.errorMessage().toStdString();
    }

    // A primary click on the icon: on the docked icon's window through the X server (XEmbed), or
    // told over D-Bus with the pointer's place (a panel's Activate).
    void clickTheIcon(Tray tray)
    {
        if (tray == Tray::XEmbed) {
            const auto icon = app.trayIcon(probe);
            ASSERT_TRUE(icon) << "the tray icon is not docked";
            const auto box = probe.rectangle(*icon);
            ASSERT_TRUE(box);
            ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(box->center().x()),
                QString::number(box->center().y()), QStringLiteral("click"), QStringLiteral("1") }));
            return;
        }
        // The panel at the top right, where the pointer clicked it.
        const QPoint at(1200, 12);
        ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()) }));
        const QDBusMessage activated = callItem(QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"), { at.x(), at.y() });
        ASSERT_EQ(activated.type(), QDBusMessage::ReplyMessage) << activated.errorMessage().toStdString();
    }

    // Opens the docked icon's menu with the pointer. A click that the tray host drops on a loaded
    // machine (seen once in eight with trayer) is clicked again, as a person would.
    void openTheDockedIconsMenu()
    {
        bool opened = false;
        for (int click = 0; click < 3 && !opened; ++click) {
            ASSERT_NO_FATAL_FAILURE(clickTheIcon(Tray::XEmbed));
            opened = waitUntil([&] { return menuOpen(); }, 20s, appRunning);
        }
        ASSERT_TRUE(opened) << "the icon's clicks opened no menu" << failureContext();
    }

    // Whether a popup of the application (its menu, not managed by the window manager) shows.
    bool menuOpen()
    {
        for (const xcb_window_t window : probe.rootChildren()) {
            if (probe.isOverrideRedirect(window) && probe.isViewable(window) && probe.pidOf(window) == app.pid()) {
                return true;
            }
        }
        return false;
    }

    // The window that has the X server's input focus, where typed keys go.
    xcb_window_t inputFocus()
    {
        auto* reply = xcb_get_input_focus_reply(probe.connection(), xcb_get_input_focus(probe.connection()), nullptr);
        const xcb_window_t focus = reply ? reply->focus : XCB_NONE;
        std::free(reply);
        return focus;
    }

    inline static const QString kDbusMenu = QStringLiteral("com.canonical.dbusmenu");
    std::unique_ptr<StatusNotifierWatcher> panel;
    QString sniService;
};

class TrayShow : public TrayScenario, public ::testing::WithParamInterface<Case> {
protected:
    // The welcome window is the window manager's active window and the top of its stacking.
    bool welcomeInFront()
    {
        const auto window = welcome();
        if (!window || probe.activeWindow() != *window) {
            return false;
        }
        const auto stacking = probe.clientStacking();
        const auto at = std::find(stacking.begin(), stacking.end(), *window);
        const auto otherAt = std::find(stacking.begin(), stacking.end(), other->window());
        return at != stacking.end() && otherAt != stacking.end() && at > otherAt
            && probe.isDrawnAbove(*window, other->window());
    }

    std::string where()
    {
        const auto window = welcome();
        std::string text = window ? "the welcome window shows" : "no welcome window shows";
        text += probe.activeWindow() == other->window() ? ", the other application is active"
            : window && probe.activeWindow() == *window ? ", the welcome window is active"
                                                        : ", another window is active";
        if (window) {
            text += probe.isDrawnAbove(*window, other->window()) ? ", drawn above the other application"
                                                                 : ", drawn under the other application";
        }
        const xcb_window_t focus = inputFocus();
        text += ", the X input focus is on " + std::to_string(focus) + " (welcome "
            + std::to_string(window ? *window : 0) + ", other " + std::to_string(other->window()) + ")";
        return text;
    }

    // "Show" chosen in the application's own menu, open on the screen: it takes the keys while it
    // is open (version line, "Check for updates...", "Show").
    void chooseShowInTheApplicationsMenu()
    {
        ASSERT_TRUE(waitUntil([&] { return menuOpen(); }, kWindowBound, appRunning))
            << "the icon's click opened no menu";
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100"),
            QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return") }));
    }

    std::unique_ptr<X11TestClient> other;
};

TEST_P(TrayShow, BringsTheWindowToTheFrontWithTheKeys)
{
    ASSERT_NO_FATAL_FAILURE(launchInTheTray(GetParam().tray));

    // The other application lies over the welcome window and has the keys.
    other = X11TestClient::testWindow({ QStringLiteral("--class"), QStringLiteral("qstE2eEditor,QstE2eEditor"),
                                          QStringLiteral("--geometry"), QStringLiteral("1000x800+100+100") },
        probe);
    ASSERT_TRUE(other) << "the test window did not come up";
    const xcb_window_t window = *welcome();
    switch (GetParam().before) {
    case Before::Closed:
        probe.close(window);
        ASSERT_TRUE(waitUntil([&] { return !welcome().has_value(); }, kWindowBound, appRunning))
            << "the welcome window did not close";
        break;
    case Before::Covered:
        break;
    case Before::Minimised:
        probe.minimise(window);
        ASSERT_TRUE(waitUntil([&] { return !probe.isViewable(window); }, kWindowBound, appRunning))
            << "the welcome window was not minimised";
        break;
    }
    probe.activate(other->window());
    ASSERT_TRUE(waitUntil([&] { return probe.activeWindow() == other->window(); }))
        << "the other application never had the keys";
    ASSERT_FALSE(welcomeInFront());

    if (GetParam().tray == Tray::StatusNotifierItem && GetParam().road == Road::Menu) {
        ASSERT_NO_FATAL_FAILURE(clickShowInThePanelsMenu());
    } else if (GetParam().tray == Tray::StatusNotifierItem) {
        // The panel's click is a call over the session bus, answered once the application has
        // taken it: it cannot be lost, and the first one opens the menu. The choice in the menu
        // comes over the bus too, as the panel tells it.
        ASSERT_NO_FATAL_FAILURE(clickTheIcon(Tray::StatusNotifierItem));
        ASSERT_TRUE(waitUntil([&] { return menuOpen(); }, kWindowBound, appRunning))
            << "the icon's click opened no menu" << failureContext();
        ASSERT_NO_FATAL_FAILURE(clickShowInThePanelsMenu());
    } else {
        ASSERT_NO_FATAL_FAILURE(openTheDockedIconsMenu());
        ASSERT_NO_FATAL_FAILURE(chooseShowInTheApplicationsMenu());
    }

    ASSERT_TRUE(waitUntil([&] { return welcomeInFront(); }, 30s, appRunning)) << where() << failureContext();
    // The next key lands in it: the X server's input focus, where typed keys go, is the window.
    EXPECT_TRUE(waitUntil([&] { return welcome() && inputFocus() == *welcome(); }, 20s, appRunning)) << where();
    EXPECT_TRUE(welcomeInFront()) << where();
    // No menu of the application stays open over it, holding the keys.
    EXPECT_TRUE(waitUntil([&] { return !menuOpen(); }, 20s, appRunning)) << "the application's menu stays open";
}

INSTANTIATE_TEST_SUITE_P(Trays, TrayShow,
    ::testing::Values(Case { "PanelMenuClosed", Tray::StatusNotifierItem, Before::Closed, Road::Menu },
        Case { "PanelMenuCovered", Tray::StatusNotifierItem, Before::Covered, Road::Menu },
        Case { "PanelMenuMinimised", Tray::StatusNotifierItem, Before::Minimised, Road::Menu },
        Case { "PanelIconClickCovered", Tray::StatusNotifierItem, Before::Covered, Road::IconClick },
        Case { "DockedClosed", Tray::XEmbed, Before::Closed, Road::IconClick },
        Case { "DockedCovered", Tray::XEmbed, Before::Covered, Road::IconClick },
        Case { "DockedMinimised", Tray::XEmbed, Before::Minimised, Road::IconClick }),
    [](const auto& info) { return std::string(info.param.name); });

// The menu of a docked icon, which the application draws itself: while it is open it is on the
// accessibility bus, a popup menu of the application named for it, with its items by name and role; the keys move
// through the items and the bus announces each one they come to as focused; Escape closes the menu,
// and Return on "Show" brings the window.
class TrayMenu : public TrayScenario {
protected:
    using Element = AtSpiUiDriver::Element;

    void SetUp() override
    {
        TrayScenario::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(AccessibilityBusSwitch::set(true));
        QString error;
        ASSERT_TRUE(events.listen(error)) << error.toStdString();
    }

    // The showing popup menu among the application's own elements (its windows), if any.
    std::optional<Element> menuOnTheBus()
    {
        for (const Element& element : driver->elements()) {
            if (element.depth == 1 && element.role == QLatin1String("popup menu") && element.showing()) {
                return element;
            }
        }
        return std::nullopt;
    }

    // The items of the showing popup menu, in order, each as "role: name".
    QStringList itemsOnTheBus()
    {
        QStringList items;
        std::optional<int> menuDepth;
        for (const Element& element : driver->elements()) {
            if (menuDepth && element.depth <= *menuDepth) {
                menuDepth.reset();
            }
            if (menuDepth && element.depth == *menuDepth + 1) {
                items << element.role + QStringLiteral(": ") + element.name;
            } else if (!menuDepth && element.depth == 1 && element.role == QLatin1String("popup menu")
                && element.showing()) {
                menuDepth = element.depth;
            }
        }
        return items;
    }

    // The names of the elements of `service` announced as focused (focus events), in order.
    QStringList focusesHeard(const QString& service)
    {
        QStringList names;
        for (const AtSpiEventRecorder::Event& event : events.eventsFrom(service)) {
            if (event.member == QLatin1String("Focus")) {
                names << events.readingsOf(event.sender, event.path).section(u'|', 0, 0);
            }
        }
        return names;
    }

    // Whether the last focus events of `service` announced `names`, in this order.
    bool lastFocusesHeard(const QString& service, const QStringList& names)
    {
        const QStringList heard = focusesHeard(service);
        return heard.size() >= names.size() && heard.mid(heard.size() - names.size()) == names;
    }

    // Presses `key` in the open menu, as a keyboard does.
    static void key(const QString& key) { ASSERT_TRUE(xdotool({ QStringLiteral("key"), key })); }

    AtSpiEventRecorder events;
};

TEST_F(TrayMenu, TheDockedIconsMenuIsOnTheBusAndTheKeysMoveItsFocus)
{
    ASSERT_NO_FATAL_FAILURE(launchInTheTray(Tray::XEmbed));
    // No window: "Show" brings the welcome back.
    probe.close(*welcome());
    ASSERT_TRUE(waitUntil([&] { return !welcome().has_value(); }, kWindowBound, appRunning))
        << "the welcome window did not close";
    EXPECT_FALSE(menuOnTheBus()) << "a menu is on the bus before any opened";

    ASSERT_NO_FATAL_FAILURE(openTheDockedIconsMenu());
    ASSERT_TRUE(waitUntil([&] { return menuOnTheBus().has_value(); }, kHangBound, appRunning))
        << "the open menu is not on the bus" << failureContext();
    EXPECT_EQ(menuOnTheBus()->name.toStdString(), "Quellstay") << "the menu is not named for what it holds";
    const QStringList items = itemsOnTheBus();
    ASSERT_EQ(items.size(), 5) << items.join(u'\n').toStdString() << failureContext();
    EXPECT_TRUE(items.at(0).startsWith(QStringLiteral("menu item: Quellstay "))) << items.at(0).toStdString();
    EXPECT_EQ(items.mid(1).join(u'\n').toStdString(),
        "menu item: Check for updates...\nmenu item: Show\nseparator: \nmenu item: Quit");
    const QString service = menuOnTheBus()->service;
    const QString version = items.at(0).section(QStringLiteral(": "), 1);

    // Down to the third item, up one, down again: each item the keys come to is announced.
    const QStringList walked { version, QStringLiteral("Check for updates..."), QStringLiteral("Show"),
        QStringLiteral("Check for updates..."), QStringLiteral("Show") };
    for (const char* press : { "Down", "Down", "Down", "Up", "Down" }) {
        ASSERT_NO_FATAL_FAILURE(key(QString::fromLatin1(press)));
    }
    EXPECT_TRUE(waitUntil([&] { return lastFocusesHeard(service, walked); }, kHangBound, appRunning))
        << "heard focused: " << focusesHeard(service).join(QStringLiteral(", ")).toStdString();
    const auto show = driver->find(QStringLiteral("menu item"), QStringLiteral("Show"));
    ASSERT_TRUE(show) << failureContext();
    EXPECT_TRUE(atspi::hasState(show->states, atspi::stateFocused)) << "the item under the keys says it has no focus";

    // Escape closes it, and it leaves the bus.
    ASSERT_NO_FATAL_FAILURE(key(QStringLiteral("Escape")));
    ASSERT_TRUE(waitUntil([&] { return !menuOpen(); }, kHangBound, appRunning)) << "Escape left the menu open";
    EXPECT_TRUE(waitUntil([&] { return !menuOnTheBus(); }, kHangBound, appRunning)) << "the closed menu is on the bus";
    EXPECT_FALSE(welcome()) << "Escape chose an item";

    // Opened again, Return on "Show" brings the window.
    ASSERT_NO_FATAL_FAILURE(openTheDockedIconsMenu());
    ASSERT_TRUE(waitUntil([&] { return menuOnTheBus().has_value(); }, kHangBound, appRunning)) << failureContext();
    for (const char* press : { "Down", "Down", "Down" }) {
        ASSERT_NO_FATAL_FAILURE(key(QString::fromLatin1(press)));
    }
    ASSERT_TRUE(waitUntil([&] { return lastFocusesHeard(service, walked.mid(0, 3)); }, kHangBound, appRunning))
        << "heard focused: " << focusesHeard(service).join(QStringLiteral(", ")).toStdString();
    ASSERT_NO_FATAL_FAILURE(key(QStringLiteral("Return")));
    EXPECT_TRUE(waitUntil([&] { return welcome().has_value(); }, kWindowBound, appRunning))
        << "Return on \"Show\" brought no window" << failureContext();
    EXPECT_TRUE(waitUntil([&] { return !menuOpen() && !menuOnTheBus(); }, kHangBound, appRunning))
        << "the menu stays open";
}

// The menu that a panel draws itself (StatusNotifierItem) names every item, as its screen reader
// reads them: the version line, "Check for updates...", "Show", a separator and "Quit".
TEST_F(TrayMenu, ThePanelsMenuNamesItsItems)
{
    ASSERT_NO_FATAL_FAILURE(launchInTheTray(Tray::StatusNotifierItem));
    QString menu;
    QDBusMessage layout;
    ASSERT_NO_FATAL_FAILURE(readThePanelsMenu(menu, layout));
    const QStringList items = itemsOf(layout.arguments().at(1).value<QDBusArgument>());
    ASSERT_EQ(items.size(), 5) << items.join(u'\n').toStdString();
    EXPECT_TRUE(items.at(0).startsWith(QStringLiteral("Quellstay "))) << items.at(0).toStdString();
    EXPECT_EQ(items.mid(1).join(u'\n').toStdString(), "Check for updates...\nShow\nseparator\nQuit");
}

} // namespace
} // namespace qst::test

#include "TrayShowScenarioTest.moc"
