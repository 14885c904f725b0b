// The You tab drawn offscreen over the real view models: each page saved as a picture under the
// build folder (you-tab/), with the tab's navigation checked on the scene as a person uses it.

#include "tests/Quellstay/GateSheetHost.h"
#include "tests/Quellstay/PageLegibility.h"
#include "YouTabTestSupport.h"

#include "Quellstay/SafeWall/ConfigureSafeWallViewModel.h"
#include "Quellstay/Shell/QmlEngineSetup.h"
#include "Quellstay/You/PartnersListViewModel.h"
#include "Quellstay/You/YouTabNavigationFlow.h"

#include "QSTToolKit/ModalGuard.h"

#include "AccessibleReach.h"
#include "FocusChain.h"
#include "HeldAnswer.h"
#include "KeyboardWalk.h"
#include "OffscreenByDefault.h"
#include "QmlScene.h"
#include "QmlWarningWatch.h"
#include "ScopedTimeZone.h"
#include "SteppedAnimations.h"

#include <QAccessible>
#include <QDir>
#include <QKeySequence>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace qst {
namespace {

using test::QmlScene;

QString picturesFolder()
{
    return qEnvironmentVariable("QST_YOU_PICTURES_DIR", QStringLiteral(QST_YOU_PICTURES_DIR));
}

class YouTabPagesTest : public test::YouTabTest {
protected:
    // Goes last, after the pages: what they print while they go counts too.
    test::QmlWarningWatch qmlWarnings;
    test::ScopedTimeZone zone { "UTC" };
    ConfigureSafeWallViewModel settings { safeWallStore, safeWallRepository, users,
        ConfigureSafeWallViewModel::SafeWallMode::settings, ConfigureSafeWallViewModel::Mode::guarded };
    PartnersListViewModel partners { safeWallStore, PartnersListStrings::youTab(), [](const QUrl&) { return true; } };
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    void SetUp() override
    {
        YouTabTest::SetUp();
        service.respond("GET", "/partner-notification",
            { 200,
                test::listJson({ test::partnerJson("p-1", "Ann Lee"), test::partnerJson("p-2", "Bo Stone"),
                    test::partnerJson("p-3", "Cy Ortega") }) });
        service.respond("GET", "/v1/devices/list/own",
            { 200,
                test::listJson(
                    { test::deviceJson("rec-1", "d-1", "active", "macos", "MacBook Air", "2026-03-05T10:00:00.000Z"),
                        test::deviceJson("rec-2", "d-2", "active", "android", "Pixel 8"),
                        test::deviceJson(
                            "rec-3", "d-3", "inactive", "windows", "Surface Laptop", "2026-11-09T08:00:00.000Z") }) });
        loadSafeWall("timePassed");

        setUpQmlEngine(engine);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Quellstay/You/YouTabView.qml")));
        QObject* created = component.createWithInitialProperties({
            { QStringLiteral("safeWallViewModel"), QVariant::fromValue(&settings) },
            { QStringLiteral("aboutViewModel"), QVariant::fromValue(&about) },
            { QStringLiteral("manageDevicesViewModel"), QVariant::fromValue(&devices) },
            { QStringLiteral("partnersViewModel"), QVariant::fromValue(&partners) },
        });
        root.reset(qobject_cast<QQuickItem*>(created));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        root->setParentItem(window.contentItem());
        ModalGuard::install(&window);
        window.resize(720, 430);
        root->setSize(QSizeF(720, 430));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override
    {
        root.reset();
        test::drainEvents();
        YouTabTest::TearDown();
    }

    QQuickItem* find(const char* objectName) const
    {
        return QmlScene::findItem(window.contentItem(), QString::fromLatin1(objectName));
    }

    YouTabNavigationFlow& navigation() const
    {
        return *root->property("navigationFlow").value<YouTabNavigationFlow*>();
    }

    int selectedTile() const
    {
        return root->property("tabBar").value<QQuickItem*>()->property("selectedIndex").toInt();
    }

    void click(const char* objectName)
    {
        test::drainEvents();
        QQuickItem* item = find(objectName);
        ASSERT_NE(item, nullptr) << objectName;
        QTest::mouseClick(&window, Qt::LeftButton, {}, QmlScene::centreOf(item));
        test::drainEvents();
    }

    // The visible controls that a person uses but that have no accessible name.
    QStringList unnamedControls() const
    {
        QStringList unnamed;
        std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
            if (!item->isVisible()) {
                return;
            }
            if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item)) {
                const QAccessible::Role role = accessible->role();
                if ((role == QAccessible::Button || role == QAccessible::Link || role == QAccessible::PageTab)
                    && accessible->text(QAccessible::Name).isEmpty()) {
                    unnamed << item->objectName();
                }
            }
            for (QQuickItem* child : item->childItems()) {
                visit(child);
            }
        };
        visit(window.contentItem());
        return unnamed;
    }

    void picture(const QString& name)
    {
        test::drainEvents();
        const QImage image = window.grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(unnamedControls().join(QStringLiteral(", ")).toStdString(), "") << name.toStdString();
        // A partner's initials too, on their badge.
        EXPECT_EQ(test::illegibleTexts(window.contentItem(), image).join(QStringLiteral(", ")).toStdString(), "")
            << name.toStdString();
        EXPECT_EQ(test::unreadTexts(window).join(QStringLiteral(" | ")).toStdString(), "") << name.toStdString();
        const QDir folder(picturesFolder());
        ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
        EXPECT_TRUE(image.save(folder.filePath(name + QStringLiteral(".png"))));
    }
};

TEST_F(YouTabPagesTest, EachPageOfTheTabAsAPersonReachesIt)
{
    // A new tab starts at its tab bar with "Partner" selected.
    EXPECT_EQ(navigation().depth(), 0);
    EXPECT_EQ(selectedTile(), 0);
    ASSERT_NE(find("partnersListView"), nullptr);
    // The primary partner shows once, in its own section; the others below.
    EXPECT_EQ(find("primaryPartnerName")->property("text").toString(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(partners.otherRows().rowCount(), 2);
    picture(QStringLiteral("you-partners"));

    click("tile1");
    EXPECT_EQ(selectedTile(), 1);
    ASSERT_NE(find("fortressRow"), nullptr);
    picture(QStringLiteral("you-safewall"));

    click("tile2");
    ASSERT_NE(find("aboutView"), nullptr);
    EXPECT_EQ(find("versionText")->property("text").toString(), QStringLiteral("Version " QST_TEST_PROJECT_VERSION));
    picture(QStringLiteral("you-about"));

    // Data use: pushed from the About menu; the back arrow removes that page only and the About
    // tile is still selected.
    click("dataUseRow");
    ASSERT_EQ(navigation().depth(), 1);
    ASSERT_NE(find("dataUseView"), nullptr);
    EXPECT_EQ(find("dataUseView")->property("count").toInt(), 15);
    EXPECT_FALSE(root->property("tabBar").value<QQuickItem*>()->isVisible());
    picture(QStringLiteral("you-datause"));
    click("backButton");
    EXPECT_EQ(navigation().depth(), 0);
    EXPECT_EQ(selectedTile(), 2);

    // Device management opens from the About menu too and loads the devices as it appears.
    click("manageDevicesRow");
    ASSERT_NE(find("manageDevicesView"), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return devices.isLimitKnown() && !devices.isLoading(); }));
    EXPECT_EQ(find("deviceList")->property("count").toInt(), 3);
    EXPECT_EQ(find("activeCount")->property("text").toString(), QStringLiteral("2"));
    EXPECT_EQ(find("deviceLimit")->property("text").toString(), QStringLiteral("/5"));
    picture(QStringLiteral("you-devices"));

    // A row's delete button hands the deletion to the gate; the tab's own stack stays.
    click("deleteDeviceButton");
    EXPECT_TRUE(flow.isPresented());
    EXPECT_EQ(navigation().depth(), 1);
    click("backButton");
    EXPECT_EQ(navigation().depth(), 0);
}

// Each page of the tab by keyboard alone: Tab walks every control in reading order and comes back
// round, Shift+Tab the same way back, and each control shows that it has the focus.
TEST_F(YouTabPagesTest, TabWalksEachPageInReadingOrder)
{
    struct Page {
        const char* name;
        std::function<void()> open;
        const char* first;
        QStringList order;
    };
    const Page pages[] = {
        { "partners", [] {}, "tile0",
            { "Partner", "Safe Wall", "Quellstay", "Get the Quellstay app to edit your partner settings." } },
        { "safe wall settings", [&] { click("tile1"); }, "tile0",
            { "Partner", "Safe Wall", "Quellstay", "Fortress Mode", "Guarded Mode", "Time", "Save" } },
        { "about", [&] { click("tile2"); }, "tile0",
            { "Partner", "Safe Wall", "Quellstay", "About Us", "Data Use", "Manage Devices", "Contact Support",
                "Send feedback", "Logout", "Privacy Policy" } },
        { "data use", [&] { click("dataUseRow"); }, "backButton", { "Back" } },
        { "devices",
            [&] {
                click("backButton");
                click("manageDevicesRow");
                ASSERT_TRUE(test::waitUntil([&] { return devices.isLimitKnown() && !devices.isLoading(); }));
            },
            "backButton", { "Back", "Remove MacBook Air", "Remove Pixel 8", "Remove Surface Laptop" } },
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        page.open();
        test::drainEvents();
        QQuickItem* first = find(page.first);
        ASSERT_TRUE(first) << page.first;
        test::expectTabRound(window, first, page.order);
        test::expectVisibleFocus(window, first);
    }
}

// In the main window the tab is 720 by 427, its last 10 under the window's tab bar, whose shadow
// reaches 5 higher: what lies below 412 cannot be seen.
constexpr QSize kTabInWindow(720, 427);
constexpr qreal kSeenBottom = 412;

TEST_F(YouTabPagesTest, AfterASaveEveryControlOfTheSafeWallPageStaysInView)
{
    window.resize(kTabInWindow);
    root->setSize(kTabInWindow);
    service.respond("PATCH", "/trigger-blocker/configs", { 200, "{}" });
    click("tile1");
    ASSERT_NE(find("saveButton"), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !settings.isLoading(); }));
    click("saveButton");
    ASSERT_TRUE(test::waitUntil([&] { return settings.bannerData() && !settings.isLoading(); }));
    ASSERT_TRUE(test::waitUntil([&] {
        QQuickItem* slot = find("bannerSlot");
        QQuickItem* view = find("settingsScroller");
        QQuickItem* body = find("bannerBody");
        return slot && slot->opacity() >= 1.0 && view && body
            && view->mapToScene(QPointF(0, 0)).y() >= body->mapToScene(QPointF(0, body->height())).y();
    }));
    test::drainEvents();
    const auto area = [&](const char* name) {
        QQuickItem* item = find(name);
        return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
    };
    const QRectF view = area("settingsScroller").intersected(QRectF(0, 0, 720, kSeenBottom));
    EXPECT_TRUE(view.contains(area("saveButton")))
        << "Save ends at " << area("saveButton").bottom() << ", the page's view at " << view.bottom();
    picture(QStringLiteral("you-safewall-saved"));
    // Each control is reached by Tab and scrolled into view as it gets the focus.
    for (const char* name : { "fortressRow", "timeField", "saveButton" }) {
        SCOPED_TRACE(name);
        QQuickItem* item = find(name);
        ASSERT_NE(item, nullptr);
        QQuickItem* control = item->activeFocusOnTab() ? item : item->nextItemInFocusChain(true);
        control->forceActiveFocus(Qt::TabFocusReason);
        test::drainEvents();
        EXPECT_TRUE(view.contains(area(name))) << "it lies at " << area(name).top() << " to " << area(name).bottom();
    }
    settings.clearBanner();
}

// "Save" keeps the focus through the save, while the page shows only its spinner: by keys (its
// ring drawn) and after a click (no ring), so that the next key acts on it, not on a tab.
TEST_F(YouTabPagesTest, SaveKeepsTheFocusThroughTheSave)
{
    window.resize(kTabInWindow);
    root->setSize(kTabInWindow);
    service.respond("PATCH", "/trigger-blocker/configs", { 200, "{}" });
    ASSERT_TRUE(test::activate(window));
    // Space on the "Safe Wall" tile, Tab on to "Fortress Mode", Space, Tab on to "Save", Return.
    test::focusByTab(find("tile1"));
    test::pressKey(window, Qt::Key_Space);
    ASSERT_TRUE(test::waitUntil([&] { return find("saveButton") && !settings.isLoading(); }));
    for (int tab = 0; tab < 4 && test::focusedName(window) != QStringLiteral("Fortress Mode"); ++tab) {
        test::pressKey(window, Qt::Key_Tab);
    }
    ASSERT_EQ(test::focusedName(window), QStringLiteral("Fortress Mode"));
    test::pressKey(window, Qt::Key_Space);
    ASSERT_TRUE(settings.isFortressSelected());
    for (int tab = 0; tab < 4 && test::focusedName(window) != QStringLiteral("Save"); ++tab) {
        test::pressKey(window, Qt::Key_Tab);
    }
    ASSERT_EQ(test::focusedName(window), QStringLiteral("Save"));
    QQuickItem* save = find("saveButton");
    const auto saved = [&, patches = countOf("PATCH", "/trigger-blocker/configs")] {
        return countOf("PATCH", "/trigger-blocker/configs") > patches && settings.bannerData() && !settings.isLoading();
    };
    test::pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil(saved));
    EXPECT_TRUE(test::waitUntil([&] {
        return window.activeFocusItem() == save && save->property("visualFocus").toBool();
    })) << test::focusedName(window).toStdString();
    settings.clearBanner();

    // A click on "Save": the focus stays on it, without its ring.
    const auto clicked = [&, patches = countOf("PATCH", "/trigger-blocker/configs")] {
        return countOf("PATCH", "/trigger-blocker/configs") > patches && settings.bannerData() && !settings.isLoading();
    };
    click("saveButton");
    ASSERT_TRUE(test::waitUntil(clicked));
    EXPECT_TRUE(test::waitUntil([&] { return window.activeFocusItem() == save; }))
        << test::focusedName(window).toStdString();
    EXPECT_FALSE(save->property("visualFocus").toBool());
    settings.clearBanner();
}

// A slow save (the service's answer held until the test lets it go): "Save", pressed by Return,
// Space or a click, keeps the focus through the whole save behind the page's spinner; it alone
// says it has the focus, and it has it still (ring only after a key) once the save ends. A Tab in
// the wait moves on from it, and the save's end leaves the focus where the Tab put it.
TEST_F(YouTabPagesTest, SaveKeepsTheFocusThroughASlowSave)
{
    window.resize(kTabInWindow);
    root->setSize(kTabInWindow);
    ASSERT_TRUE(test::activate(window));
    click("tile1");
    ASSERT_TRUE(test::waitUntil([&] { return find("saveButton") && !settings.isLoading(); }));
    QQuickItem* save = find("saveButton");
    for (const bool tabInTheWait : { false, true }) {
        for (const char* input : { "Return", "Space", "click" }) {
            SCOPED_TRACE(std::string("by ") + input + (tabInTheWait ? ", Tab in the wait" : ""));
            const bool byKey = input != std::string("click");
            settings.setFortressSelected(true);
            test::HeldAnswer held(service);
            const auto patches = countOf("PATCH", "/trigger-blocker/configs");
            if (byKey) {
                test::focusByTab(save);
                test::pressKey(window, input == std::string("Space") ? Qt::Key_Space : Qt::Key_Return);
            } else {
                click("saveButton");
            }
            ASSERT_TRUE(test::waitUntil([&] { return held.arrived() == 1 && find("settingsSpinner")->isVisible(); }));
            window.grabWindow();
            test::drainEvents();
            EXPECT_EQ(test::focusedName(window).toStdString(), "Save");
            EXPECT_EQ(test::focusedElements(window).join(QStringLiteral(", ")).toStdString(), "Save");
            if (tabInTheWait) {
                test::pressTab(window);
                test::drainEvents();
                EXPECT_EQ(test::focusedName(window).toStdString(), "Partner") << "Tab moves on from Save";
            } else {
                // Hidden behind the spinner, it takes no key.
                test::pressKey(window, Qt::Key_Space);
            }
            held.release();
            ASSERT_TRUE(test::waitUntil([&] {
                return countOf("PATCH", "/trigger-blocker/configs") > patches && settings.bannerData()
                    && !settings.isLoading();
            }));
            test::drainEvents();
            if (tabInTheWait) {
                EXPECT_EQ(test::focusedName(window).toStdString(), "Partner");
                EXPECT_TRUE(window.activeFocusItem()->property("visualFocus").toBool());
            } else {
                EXPECT_TRUE(test::waitUntil([&] { return window.activeFocusItem() == save; }))
                    << test::focusedName(window).toStdString();
                EXPECT_EQ(save->property("visualFocus").toBool(), byKey);
            }
            EXPECT_EQ(countOf("PATCH", "/trigger-blocker/configs"), patches + 1) << "a key pressed Save again";
            settings.clearBanner();
            test::drainEvents();
        }
    }
}

// A banner that closes slides down over the page as it fades; a click on "Save" while it passes
// over it presses "Save": the closed banner takes no click of its own.
TEST_F(YouTabPagesTest, AClickOnSaveUnderTheClosingBannerPressesIt)
{
    window.resize(kTabInWindow);
    root->setSize(kTabInWindow);
    service.respond("PATCH", "/trigger-blocker/configs", { 200, "{}" });
    click("tile1");
    ASSERT_TRUE(test::waitUntil([&] { return find("saveButton") && !settings.isLoading(); }));
    click("saveButton");
    ASSERT_TRUE(test::waitUntil([&] {
        QQuickItem* slot = find("bannerSlot");
        return settings.bannerData() && !settings.isLoading() && slot && slot->opacity() >= 1.0;
    }));
    QQuickItem* save = find("saveButton");
    QQuickItem* banner = find("bannerBody");
    const auto sceneRect
        = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    const auto patches = countOf("PATCH", "/trigger-blocker/configs");
    {
        // Frame by frame: the banner is over Save for a few frames only.
        test::SteppedAnimations frames;
        settings.clearBanner();
        test::drainEvents();
        const auto over = [&] { return banner->isVisible() && sceneRect(banner).contains(sceneRect(save).center()); };
        for (int frame = 0; frame < 60 && !over(); ++frame) {
            frames.step(std::chrono::milliseconds(16));
        }
        ASSERT_TRUE(over()) << "the closing banner does not pass over Save";
        QTest::mouseClick(&window, Qt::LeftButton, {}, sceneRect(save).center().toPoint());
        EXPECT_TRUE(test::waitUntil([&] { return countOf("PATCH", "/trigger-blocker/configs") > patches; }))
            << "the click on Save saved nothing";
    }
    ASSERT_TRUE(test::waitUntil([&] { return settings.bannerData() && !settings.isLoading(); }));
    settings.clearBanner();
}

// "Save", busy with its save, says so to assistive technology and takes none of its presses: the
// settings go once. Once the save is over, the same press saves again.
TEST_F(YouTabPagesTest, SaveBusyWithItsSaveTakesNoPressOfAssistiveTechnology)
{
    click("tile1");
    ASSERT_TRUE(test::waitUntil([&] { return find("saveButton") && !settings.isLoading(); }));
    QQuickItem* save = find("saveButton");
    settings.setFortressSelected(true);
    const auto patches = countOf("PATCH", "/trigger-blocker/configs");
    {
        test::HeldAnswer held(service);
        click("saveButton");
        ASSERT_TRUE(test::waitUntil([&] { return held.arrived() == 1; }));
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(save)->state().busy) << "Save does not say it is busy";
        EXPECT_TRUE(test::pressThroughAccessibility(save)) << "Save lists no press";
        EXPECT_FALSE(test::waitUntil([&] { return held.arrived() > 1; }, std::chrono::seconds(2)))
            << "a press of assistive technology saved again";
    }
    ASSERT_TRUE(test::waitUntil([&] { return settings.bannerData() && !settings.isLoading(); }));
    EXPECT_EQ(countOf("PATCH", "/trigger-blocker/configs"), patches + 1);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(save)->state().busy);
    settings.clearBanner();
    service.respond("PATCH", "/trigger-blocker/configs", { 200, "{}" });
    ASSERT_TRUE(test::pressThroughAccessibility(save));
    EXPECT_TRUE(test::waitUntil([&] { return countOf("PATCH", "/trigger-blocker/configs") == patches + 2; }));
    ASSERT_TRUE(test::waitUntil([&] { return settings.bannerData() && !settings.isLoading(); }));
    settings.clearBanner();
}

// After a save, the banner that says so at the top of the page comes before "Save" at its bottom
// in the order of Tab, as in reading order.
TEST_F(YouTabPagesTest, TheBannerOfASaveComesBeforeSaveInTheOrderOfTab)
{
    window.resize(kTabInWindow);
    root->setSize(kTabInWindow);
    service.respond("PATCH", "/trigger-blocker/configs", { 200, "{}" });
    ASSERT_TRUE(test::activate(window));
    click("tile1");
    ASSERT_TRUE(test::waitUntil([&] { return find("saveButton") && !settings.isLoading(); }));
    test::focusByTab(find("saveButton"));
    test::pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] {
        QQuickItem* slot = find("bannerSlot");
        return settings.bannerData() && !settings.isLoading() && slot && slot->opacity() >= 1.0;
    }));
    test::expectTabRound(window, find("tile0"),
        { "Partner", "Safe Wall", "Quellstay", "Close", "Fortress Mode", "Guarded Mode", "Time", "Save" });
    settings.clearBanner();
}

// The pages that the About menu opens, by keys: the page's first control takes the focus, its
// text scrolls by the keys to its very end, whole above the window's tab bar, and Back gives the
// focus back to the row that opened it.
TEST_F(YouTabPagesTest, ThePagesOfTheAboutMenuByKeys)
{
    window.resize(kTabInWindow);
    root->setSize(kTabInWindow);
    click("tile2");
    ASSERT_TRUE(test::activate(window));
    QQuickItem* dataUseRow = QmlScene::findItem(find("dataUseRow"), QStringLiteral("menuButton"));
    ASSERT_NE(dataUseRow, nullptr);
    dataUseRow->forceActiveFocus(Qt::TabFocusReason);
    test::pressKey(window, Qt::Key_Return);
    ASSERT_NE(find("dataUseView"), nullptr);
    EXPECT_EQ(test::focusedName(window), QStringLiteral("Back")) << "the page's first control has the focus";
    EXPECT_GE(test::focusMarkContrast(window, window.activeFocusItem()), 3.0);

    QQuickItem* text = find("dataUseView");
    const auto at = [&] { return text->property("contentY").toReal(); };
    for (const Qt::Key key : { Qt::Key_Down, Qt::Key_PageDown }) {
        const qreal before = at();
        test::pressKey(window, key);
        EXPECT_GT(at(), before) << QKeySequence(key).toString().toStdString() << " scrolls nothing";
    }
    for (const Qt::Key key : { Qt::Key_Up, Qt::Key_PageUp }) {
        const qreal before = at();
        test::pressKey(window, key);
        EXPECT_LT(at(), before) << QKeySequence(key).toString().toStdString() << " scrolls nothing";
    }
    test::pressKey(window, Qt::Key_End);
    test::drainEvents();
    picture(QStringLiteral("you-datause-end"));
    // The last paragraph is whole above the window's tab bar.
    QQuickItem* last = nullptr;
    ASSERT_TRUE(QMetaObject::invokeMethod(text, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, last), Q_ARG(int, 14)));
    ASSERT_NE(last, nullptr) << "End does not reach the last paragraph";
    const QRectF lastArea = last->mapRectToScene(QRectF(0, 0, last->width(), last->height()));
    const QRectF view = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
    EXPECT_LE(lastArea.bottom(), std::min(view.bottom(), kSeenBottom)) << "the last paragraph is cut";
    test::pressKey(window, Qt::Key_Home);
    EXPECT_TRUE(text->property("atYBeginning").toBool()) << "Home is not at the start";

    // Back by keys: the focus is on the row that opened the page.
    test::pressKey(window, Qt::Key_Return);
    ASSERT_EQ(navigation().depth(), 0);
    EXPECT_EQ(window.activeFocusItem(), dataUseRow) << "the focus went to " << test::focusedName(window).toStdString();
    EXPECT_GE(test::focusMarkContrast(window, dataUseRow), 3.0);

    // The device page the same way.
    test::pressTab(window);
    test::drainEvents();
    ASSERT_EQ(test::focusedName(window), QStringLiteral("Manage Devices"));
    QQuickItem* devicesRow = window.activeFocusItem();
    test::pressKey(window, Qt::Key_Return);
    ASSERT_NE(find("manageDevicesView"), nullptr);
    EXPECT_EQ(test::focusedName(window), QStringLiteral("Back"));
    ASSERT_TRUE(test::waitUntil([&] { return devices.isLimitKnown() && !devices.isLoading(); }));
    test::pressKey(window, Qt::Key_Return);
    EXPECT_EQ(window.activeFocusItem(), devicesRow);
}

TEST_F(YouTabPagesTest, WhileThePartnersLoadOnlyTheSpinnerShows)
{
    safeWallStore.setIsLoading(true);
    test::drainEvents();
    EXPECT_TRUE(find("partnersSpinner")->isVisible());
    EXPECT_FALSE(find("partnersContent")->isVisible());
    picture(QStringLiteral("you-partners-loading"));
    safeWallStore.setIsLoading(false);
}

TEST_F(YouTabPagesTest, TheOpenWaitListIsAllThatIsInReachAndItsEntriesPressThroughTheirActions)
{
    click("tile1");
    ASSERT_NE(find("timeField"), nullptr);
    click("timeField");
    QObject* list = root->findChild<QObject*>(QStringLiteral("waitTimeList"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return list->property("opened").toBool(); }));
    QQuickItem* listItem = test::popupItemOf(list);
    ASSERT_NE(listItem, nullptr);
    test::drainEvents();
    window.grabWindow();
    EXPECT_EQ(test::reachableOutside(window, listItem).join(QStringLiteral(", ")).toStdString(), "")
        << "the tab bar, the options and Save wait behind the list";
    const QRectF listArea = listItem->mapRectToScene(QRectF(0, 0, listItem->width(), listItem->height()));
    QQuickItem* save = find("saveButton");
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(listArea.intersects(save->mapRectToScene(QRectF(0, 0, save->width(), save->height()))))
        << "the list covers Save";
    picture(QStringLiteral("you-safewall-time-list"));
    // The field behind the list, pressed as assistive technology presses it, does nothing.
    QQuickItem* fieldButton = QmlScene::findItem(find("timeField"), QStringLiteral("fieldMenuButton"));
    ASSERT_TRUE(test::pressThroughAccessibility(fieldButton));
    test::drainEvents();
    EXPECT_TRUE(list->property("opened").toBool()) << "the field behind the list took a press";
    QQuickItem* longest = find("waitTimeItem2");
    ASSERT_NE(longest, nullptr);
    ASSERT_TRUE(test::pressThroughAccessibility(longest));
    test::drainEvents();
    EXPECT_EQ(settings.selectedTime(), 360);
    ASSERT_TRUE(test::waitUntil([&] { return !list->property("visible").toBool(); }));
    EXPECT_NE(test::reachableOutside(window), QStringList()) << "the page is back in reach";
    // The very next press on the field opens the list again, as a click does.
    ASSERT_TRUE(test::pressThroughAccessibility(fieldButton));
    EXPECT_TRUE(test::waitUntil([&] { return list->property("opened").toBool(); }))
        << "the field behind the closed list took no press";
}

// The tab with the Safe Wall's gate sheet over it, as the main window shows it.
class YouTabSheetTest : public YouTabPagesTest {
protected:
    std::unique_ptr<QQuickItem> sheetHost;

    void SetUp() override
    {
        YouTabPagesTest::SetUp();
        std::string error;
        sheetHost = test::makeGateSheetHost(engine, flow, gate, window, error);
        ASSERT_TRUE(sheetHost) << error;
        ASSERT_TRUE(test::activate(window));
    }

    void TearDown() override
    {
        sheetHost.reset();
        YouTabPagesTest::TearDown();
    }

    // Waits until the control named `name` has the focus with its ring drawn; where the focus is
    // otherwise.
    std::string focusAfterwards(const QString& name)
    {
        const auto ringShown = [&] {
            QQuickItem* focused = window.activeFocusItem();
            QQuickItem* ring = focused ? test::focusRingOf(focused) : nullptr;
            return ring && ring->isVisible();
        };
        test::waitUntil([&] { return test::focusedName(window) == name && ringShown(); });
        return (test::focusedName(window) + (ringShown() ? QString() : QStringLiteral(" (no ring)"))).toStdString();
    }
};

// A device removed by keys through the sheet: its row goes once the list has loaded again, and
// the focus goes to the nearest device's button (the next one, or the one before the last), drawn,
// whether the sheet was still open or had been sent to the background.
TEST_F(YouTabSheetTest, ARemovedDeviceLeavesTheFocusOnTheNearestDevice)
{
    struct Case {
        const char* name;
        const char* removed;
        std::string deviceId;
        std::vector<std::string> left;
        bool inBackground;
        const char* focused;
    };
    const std::string mac = test::deviceJson("rec-1", "d-1", "active", "macos", "MacBook Air");
    const std::string pixel = test::deviceJson("rec-2", "d-2", "active", "android", "Pixel 8");
    const std::string surface = test::deviceJson("rec-3", "d-3", "inactive", "windows", "Surface Laptop");
    const Case cases[] = {
        { "a middle one, the wait run out on the sheet", "Remove Pixel 8", "d-2", { mac, surface }, false,
            "Remove Surface Laptop" },
        { "the last one, the wait gone to the background", "Remove Surface Laptop", "d-3", { mac, pixel }, true,
            "Remove Pixel 8" },
    };
    click("tile2");
    click("manageDevicesRow");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.respond("GET", "/v1/devices/list/own", { 200, test::listJson({ mac, pixel, surface }) });
        test::await(devicesStore.reload());
        test::drainEvents();
        // The shown button named `name`, in the item tree.
        const std::function<QQuickItem*(QQuickItem*, const QString&)> button
            = [&](QQuickItem* from, const QString& name) -> QQuickItem* {
            for (QQuickItem* child : from->childItems()) {
                if (child->objectName() == QStringLiteral("deleteDeviceButton") && child->isVisible()
                    && test::focusLabel(child) == name) {
                    return child;
                }
                if (QQuickItem* found = button(child, name)) {
                    return found;
                }
            }
            return nullptr;
        };
        QQuickItem* remove = nullptr;
        ASSERT_TRUE(test::waitUntil(
            [&] { return (remove = button(window.contentItem(), QString::fromLatin1(c.removed))) != nullptr; }));
        remove->forceActiveFocus(Qt::TabFocusReason);
        service.respond("DELETE", "/v1/devices/" + c.deviceId, { 200, "{}" });
        service.respond("GET", "/v1/devices/list/own", { 200, test::listJson(c.left) });

        test::pressKey(window, Qt::Key_Return);
        ASSERT_TRUE(flow.isPresented());
        EXPECT_EQ(focusAfterwards(QStringLiteral("Start Countdown")), "Start Countdown");
        test::pressKey(window, Qt::Key_Return);
        EXPECT_EQ(focusAfterwards(QStringLiteral("Continue in background")), "Continue in background");
        if (c.inBackground) {
            test::pressKey(window, Qt::Key_Return);
            EXPECT_EQ(focusAfterwards(QString::fromLatin1(c.removed)), c.removed) << "back on what opened the sheet";
        }
        scheduler.advance(std::chrono::minutes(61));
        ASSERT_TRUE(test::waitUntil([&] { return !flow.isPresented() && !devices.isLoading(); }));
        ASSERT_TRUE(test::waitUntil([&] { return find("deviceList")->property("count").toInt() == 2; }));
        EXPECT_EQ(focusAfterwards(QString::fromLatin1(c.focused)), c.focused);
    }
}

} // namespace
} // namespace qst
