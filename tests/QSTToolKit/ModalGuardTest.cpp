// The modal guard of a window: what lies behind an open popup is out of reach of the mouse, the
// keyboard and the accessibility bus, and is back in reach as soon as the popup goes, however it
// goes.

#include "QSTToolKit/ModalGuard.h"
#include "QSTToolKit/QmlModuleImportPath.h"

#include "AccessibleReach.h"
#include "Async.h"
#include "FocusChain.h"
#include "KeyboardWalk.h"
#include "OffscreenByDefault.h"
#include "QmlScene.h"

#include <QTest>

#include <gtest/gtest.h>

namespace qst {
namespace {

// A page with a button (enabled while `behindEnabled`), and a sheet over it with two buttons
// that a Loader makes while `sheetShown` (as the application's windows host their sheets),
// closing through an exit transition of `exitMs`.
constexpr const char* kPageWithASheet = R"(
    import QtQuick
    import QtQuick.Templates as T
    import QSTToolKit
    Item {
        id: page
        width: 480; height: 360
        property bool sheetShown: false
        property bool keepLoaded: true
        property int exitMs: 0
        property int presses: 0
        property int sheetPresses: 0
        property bool behindEnabled: true
        TKRoundedButton {
            objectName: "behindButton"
            width: 120; height: 40
            enabled: page.behindEnabled
            text: "Behind"
            Accessible.role: Accessible.Button
            Accessible.name: text
            onClicked: page.presses++
        }
        Loader {
            objectName: "sheetLoader"
            active: page.keepLoaded || page.sheetShown
            sourceComponent: T.Popup {
                objectName: "sheet"
                property string title: "A sheet"
                parent: T.Overlay.overlay
                x: 100; y: 100; width: 200; height: 120
                modal: true
                closePolicy: T.Popup.NoAutoClose
                visible: page.sheetShown
                exit: Transition { NumberAnimation { property: "opacity"; to: 0; duration: page.exitMs } }
                contentItem: Row {
                    TKRoundedButton {
                        objectName: "sheetButton"
                        text: "In the sheet"
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        onClicked: page.sheetPresses++
                    }
                    TKRoundedButton {
                        objectName: "otherSheetButton"
                        text: "Other"
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                    }
                }
            }
        }
    })";

class ModalGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        addQmlModuleImportPath(scene.engine);
        ModalGuard::install(&scene.window);
    }

    QQuickItem* page = nullptr;
    test::QmlScene scene;

    bool showPage()
    {
        page = scene.load(kPageWithASheet);
        if (!page) {
            return false;
        }
        scene.window.resize(480, 360);
        scene.window.show();
        return QTest::qWaitForWindowExposed(&scene.window);
    }

    QObject* sheet() const
    {
        auto* loader = scene.find<QObject>(QStringLiteral("sheetLoader"));
        return loader ? loader->property("item").value<QObject*>() : nullptr;
    }

    // The sheet's item on the overlay once it is open and the guard has looked at it.
    QQuickItem* openSheet()
    {
        page->setProperty("sheetShown", true);
        if (!test::waitUntil([&] { return sheet() && sheet()->property("opened").toBool(); })) {
            return nullptr;
        }
        test::drainEvents();
        return test::popupItemOf(sheet());
    }

    // Presses the named item as assistive technology does, and lets the event loop come back.
    void press(const char* objectName)
    {
        QQuickItem* item = scene.find(QString::fromLatin1(objectName));
        ASSERT_TRUE(item) << objectName;
        ASSERT_TRUE(test::pressThroughAccessibility(item)) << objectName;
        test::drainEvents();
    }

    int presses() const { return page->property("presses").toInt(); }
    std::string reachable(const QQuickItem* except = nullptr)
    {
        return test::reachableOutside(scene.window, except).join(QStringLiteral(", ")).toStdString();
    }
};

struct GoneCase {
    const char* name;
    bool keepLoaded; // false: the sheet is destroyed with its loader as it closes
    int exitMs; // the length of its exit transition
};

class ASheetThatGoes : public ModalGuardTest, public ::testing::WithParamInterface<GoneCase> { };

TEST_P(ASheetThatGoes, GivesThePageBackAtOnce)
{
    const GoneCase& c = GetParam();
    ASSERT_TRUE(showPage());
    page->setProperty("keepLoaded", c.keepLoaded);
    page->setProperty("exitMs", c.exitMs);
    ASSERT_TRUE(test::activate(scene.window));
    // What opens the sheet has the focus, which goes into the sheet and comes back after.
    scene.find(QStringLiteral("behindButton"))->forceActiveFocus(Qt::TabFocusReason);
    QQuickItem* sheetItem = openSheet();
    ASSERT_TRUE(sheetItem);
    EXPECT_EQ(test::focusedName(scene.window), QStringLiteral("In the sheet"));

    EXPECT_EQ(reachable(sheetItem), "");
    press("behindButton");
    EXPECT_EQ(presses(), 0) << "pressed behind the sheet";

    // The sheet's own button, pressed through its action, does what its click does.
    press("sheetButton");
    EXPECT_EQ(page->property("sheetPresses").toInt(), 1);

    page->setProperty("sheetShown", false);
    test::drainEvents();
    if (c.exitMs > 0) {
        ASSERT_TRUE(sheetItem->isVisible()) << "the exit transition runs on";
    }
    if (!c.keepLoaded) {
        ASSERT_EQ(sheet(), nullptr) << "the loader let the sheet go";
    }
    EXPECT_EQ(test::focusedName(scene.window), QStringLiteral("Behind"));
    // The very next press behind it counts.
    press("behindButton");
    EXPECT_EQ(presses(), 1) << "the page behind the closed sheet took no press";
    EXPECT_EQ(reachable(c.exitMs > 0 ? sheetItem : nullptr), "Behind (2b)");
    EXPECT_TRUE(scene.find(QStringLiteral("behindButton"))->isEnabled());

    // And it is taken again when the sheet opens again.
    ASSERT_TRUE(openSheet());
    press("behindButton");
    EXPECT_EQ(presses(), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, ASheetThatGoes,
    ::testing::Values(GoneCase { "Closed", true, 0 }, GoneCase { "DestroyedWithItsLoader", false, 0 },
        GoneCase { "InItsExitTransition", true, 600000 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModalGuardTest, AnAlertOverASheetLeavesOnlyItselfAndEachGivesBackOnlyWhatItTook)
{
    ASSERT_TRUE(showPage());
    // A button the page disabled itself stays disabled through it all.
    QQuickItem* off = scene.load(R"(
        import QtQuick
        import QSTToolKit
        TKRoundedButton {
            objectName: "offButton"
            y: 300; width: 120; height: 40
            enabled: false
            text: "Off"
            Accessible.role: Accessible.Button
            Accessible.name: text
        })");
    ASSERT_TRUE(off);
    QQuickItem* sheetItem = openSheet();
    ASSERT_TRUE(sheetItem);

    // A page made while the sheet shows is behind it too.
    QQuickItem* later = scene.load(R"(
        import QtQuick
        import QSTToolKit
        TKRoundedButton {
            objectName: "laterButton"
            x: 300; width: 120; height: 40
            text: "Later"
            Accessible.role: Accessible.Button
            Accessible.name: text
        })");
    ASSERT_TRUE(later);
    test::drainEvents();
    EXPECT_EQ(reachable(sheetItem), "") << "what came while the sheet shows";

    ASSERT_TRUE(scene.load(R"(
        import QtQuick
        import QtQuick.Templates as T
        import QSTToolKit
        Item {
            T.Popup {
                objectName: "alert"
                parent: T.Overlay.overlay
                modal: true
                closePolicy: T.Popup.NoAutoClose
                x: 150; y: 120; width: 120; height: 60
                contentItem: TKRoundedButton {
                    text: "OK"
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                }
            }
        })"));
    auto* alert = scene.find<QObject>(QStringLiteral("alert"));
    ASSERT_TRUE(alert);
    QMetaObject::invokeMethod(alert, "open");
    ASSERT_TRUE(test::waitUntil([&] { return alert->property("opened").toBool(); }));
    test::drainEvents();
    QQuickItem* alertItem = test::popupItemOf(alert);
    EXPECT_EQ(reachable(alertItem), "") << "the sheet under the alert";
    press("sheetButton");
    EXPECT_EQ(page->property("sheetPresses").toInt(), 0);

    QMetaObject::invokeMethod(alert, "close");
    test::drainEvents();
    EXPECT_EQ(reachable(sheetItem), "") << "the sheet alone is back";
    press("sheetButton");
    EXPECT_EQ(page->property("sheetPresses").toInt(), 1);

    page->setProperty("sheetShown", false);
    test::drainEvents();
    EXPECT_EQ(reachable(), "Behind (2b), Later (2b)");
    EXPECT_FALSE(off->isEnabled());
}

// A page with two buttons; the second opens a sheet whose "OK" closes it.
constexpr const char* kPageWithAnOpener = R"(
    import QtQuick
    import QtQuick.Templates as T
    import QSTToolKit
    Item {
        width: 480; height: 360
        TKRoundedButton { objectName: "before"; x: 10; y: 10; width: 100; height: 40; text: "Before" }
        TKRoundedButton {
            objectName: "opener"
            x: 10; y: 60; width: 100; height: 40
            text: "Open"
            onClicked: sheet.open()
        }
        T.Popup {
            id: sheet
            objectName: "sheet"
            parent: T.Overlay.overlay
            x: 150; y: 100; width: 260; height: 80
            modal: true
            closePolicy: T.Popup.NoAutoClose
            contentItem: Row {
                TKRoundedButton { objectName: "ok"; width: 100; height: 40; text: "OK"; onClicked: sheet.close() }
                TKRoundedButton { objectName: "other"; width: 100; height: 40; text: "Other" }
            }
        }
    })";

// Whether the control shows its focus ring.
bool guardRingShown(QQuickItem* control)
{
    auto* ring = test::QmlScene::findItem(control, QStringLiteral("focusRing"));
    return ring && ring->isVisible();
}

// The focus the guard moves into a sheet and back out shows its ring when the keyboard moved it,
// and none when a click did: the ring is the keyboard's.
TEST_F(ModalGuardTest, TheFocusItMovesShowsItsRingOnlyWhenTheKeyboardMovedIt)
{
    ASSERT_TRUE(scene.load(kPageWithAnOpener));
    ASSERT_TRUE(test::activate(scene.window));
    QQuickItem* before = scene.find(QStringLiteral("before"));
    QQuickItem* opener = scene.find(QStringLiteral("opener"));
    QQuickItem* ok = scene.find(QStringLiteral("ok"));
    auto* sheet = scene.find<QObject>(QStringLiteral("sheet"));
    ASSERT_TRUE(before && opener && ok && sheet);
    const auto waitOpen = [&](bool open) {
        const bool reached = test::waitUntil([&] { return sheet->property("opened").toBool() == open; });
        test::drainEvents();
        return reached;
    };
    const auto tabToOpener = [&] {
        before->forceActiveFocus(Qt::TabFocusReason);
        test::pressKey(scene.window, Qt::Key_Tab);
        return scene.window.activeFocusItem() == opener && guardRingShown(opener);
    };

    // By keys: Space opens, Return on "OK" closes; the ring goes in and comes back.
    ASSERT_TRUE(tabToOpener());
    test::pressKey(scene.window, Qt::Key_Space);
    ASSERT_TRUE(waitOpen(true));
    EXPECT_EQ(scene.window.activeFocusItem(), ok);
    EXPECT_TRUE(guardRingShown(ok)) << "opened by a key";
    test::pressKey(scene.window, Qt::Key_Return);
    ASSERT_TRUE(waitOpen(false));
    EXPECT_EQ(scene.window.activeFocusItem(), opener);
    EXPECT_TRUE(guardRingShown(opener)) << "closed by a key";

    // Opened by a key, closed by a click inside the sheet: the focus comes back without a ring.
    ASSERT_TRUE(tabToOpener());
    test::pressKey(scene.window, Qt::Key_Space);
    ASSERT_TRUE(waitOpen(true));
    EXPECT_TRUE(guardRingShown(ok)) << "opened by a key";
    QTest::mouseClick(&scene.window, Qt::LeftButton, {}, test::QmlScene::centreOf(ok));
    ASSERT_TRUE(waitOpen(false));
    EXPECT_EQ(scene.window.activeFocusItem(), opener);
    EXPECT_FALSE(guardRingShown(opener)) << "closed by a click in the sheet";

    // By clicks, also from a button the keyboard had reached: no ring in, none back.
    for (const bool tabbedFirst : { false, true }) {
        SCOPED_TRACE(tabbedFirst ? "tabbed to first" : "clicked only");
        if (tabbedFirst) {
            ASSERT_TRUE(tabToOpener());
        }
        QTest::mouseClick(&scene.window, Qt::LeftButton, {}, test::QmlScene::centreOf(opener));
        ASSERT_TRUE(waitOpen(true));
        EXPECT_EQ(scene.window.activeFocusItem(), ok);
        EXPECT_FALSE(guardRingShown(ok)) << "opened by a click";
        QTest::mouseClick(&scene.window, Qt::LeftButton, {}, test::QmlScene::centreOf(ok));
        ASSERT_TRUE(waitOpen(false));
        EXPECT_EQ(scene.window.activeFocusItem(), opener);
        EXPECT_FALSE(guardRingShown(opener)) << "closed by a click";
        // The next Tab shows the ring again.
        test::pressKey(scene.window, Qt::Key_Tab);
        EXPECT_TRUE(guardRingShown(scene.window.activeFocusItem()));
    }
}

// A sheet with an alert over it, both closed in the same turn: the focus goes back to what the
// sheet took it from (or, when that control is gone, to the page that held it), whichever closes
// first and however the guard keeps them.
constexpr const char* kSheetWithAnAlert = R"(
    import QtQuick
    import QtQuick.Templates as T
    import QSTToolKit
    Item {
        id: page
        width: 480; height: 360
        property bool sheetShown: false
        property bool alertShown: false
        property bool loaded: true
        Item {
            objectName: "pageBody"
            width: 200; height: 100
            TKRoundedButton {
                objectName: "behindButton"
                width: 120; height: 40
                text: "Behind"
                Accessible.role: Accessible.Button
                Accessible.name: text
            }
        }
        Loader {
            objectName: "sheetLoader"
            active: page.loaded
            sourceComponent: T.Popup {
                parent: T.Overlay.overlay
                x: 100; y: 100; width: 300; height: 120
                modal: true
                closePolicy: T.Popup.NoAutoClose
                visible: page.sheetShown
                contentItem: Item {
                    TKRoundedButton {
                        objectName: "sheetButton"
                        width: 120; height: 40
                        text: "In the sheet"
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                    }
                    T.Popup {
                        objectName: "alert"
                        parent: T.Overlay.overlay
                        x: 150; y: 120; width: 140; height: 60
                        modal: true
                        closePolicy: T.Popup.NoAutoClose
                        visible: page.alertShown
                        contentItem: TKRoundedButton {
                            text: "OK"
                            Accessible.role: Accessible.Button
                            Accessible.name: text
                        }
                    }
                }
            }
        }
    })";

TEST_F(ModalGuardTest, ASheetAndItsAlertClosedTogetherGiveTheFocusBackToThePage)
{
    QQuickItem* root = scene.load(kSheetWithAnAlert);
    ASSERT_TRUE(root);
    ASSERT_TRUE(test::activate(scene.window));
    QQuickItem* behind = scene.find(QStringLiteral("behindButton"));
    ASSERT_TRUE(behind);
    const auto openBoth = [&] {
        behind->forceActiveFocus(Qt::TabFocusReason);
        root->setProperty("sheetShown", true);
        if (!test::waitUntil([&] { return test::focusedName(scene.window) == QStringLiteral("In the sheet"); })) {
            return false;
        }
        scene.find(QStringLiteral("sheetButton"))->forceActiveFocus(Qt::TabFocusReason);
        root->setProperty("alertShown", true);
        return test::waitUntil([&] { return test::focusedName(scene.window) == QStringLiteral("OK"); });
    };
    // Several rounds, each with a sheet made anew (so the guard meets new items), closed without
    // going, then let go.
    for (int round = 0; round < 4; ++round) {
        for (const bool alertFirst : { true, false }) {
            SCOPED_TRACE(std::string(alertFirst ? "alert first" : "sheet first") + ", round " + std::to_string(round));
            root->setProperty("loaded", true);
            ASSERT_TRUE(openBoth());
            root->setProperty(alertFirst ? "alertShown" : "sheetShown", false);
            root->setProperty(alertFirst ? "sheetShown" : "alertShown", false);
            test::drainEvents();
            EXPECT_EQ(test::focusedName(scene.window), QStringLiteral("Behind"));
            root->setProperty("loaded", false);
            test::drainEvents();
        }
    }
    root->setProperty("loaded", true);

    // The control that the sheet took it from went while the sheet showed: its page has it.
    ASSERT_TRUE(openBoth());
    behind->setVisible(false);
    root->setProperty("sheetShown", false);
    root->setProperty("alertShown", false);
    test::drainEvents();
    EXPECT_EQ(test::focusedName(scene.window), QStringLiteral("pageBody"));
}

// What assistive technology is told while the sheet shows: a dialog named by its title, over a
// page that is not enabled; and, once it goes, the page as it was.
TEST_F(ModalGuardTest, TellsTheBusOfTheDialogAndOfThePageBehindIt)
{
    ASSERT_TRUE(showPage());
    QQuickItem* behind = scene.find(QStringLiteral("behindButton"));
    const auto disabled
        = [](QObject* object) { return QAccessible::queryAccessibleInterface(object)->state().disabled; };
    EXPECT_FALSE(disabled(behind));
    QQuickItem* sheetItem = openSheet();
    ASSERT_TRUE(sheetItem);

    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(sheetItem);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("A sheet"));
    EXPECT_TRUE(dialog->state().modal);
    EXPECT_TRUE(disabled(behind));
    EXPECT_FALSE(disabled(scene.find(QStringLiteral("sheetButton"))));
    EXPECT_FALSE(disabled(&scene.window));

    page->setProperty("sheetShown", false);
    test::drainEvents();
    EXPECT_FALSE(disabled(behind));
    // A button its page disabled is told as not enabled, sheet or no sheet.
    page->setProperty("behindEnabled", false);
    EXPECT_TRUE(disabled(behind));
}

// Tab and Shift+Tab go round the sheet's own controls, never behind it.
TEST_F(ModalGuardTest, TabStaysInsideTheSheet)
{
    ASSERT_TRUE(showPage());
    ASSERT_TRUE(test::activate(scene.window));
    ASSERT_TRUE(openSheet());
    EXPECT_EQ(test::tabWalk(scene.window, 3).join(QStringLiteral(" > ")).toStdString(),
        "In the sheet > Other > In the sheet > Other");
    EXPECT_EQ(
        test::tabWalk(scene.window, 2, true).join(QStringLiteral(" > ")).toStdString(), "Other > In the sheet > Other");
}

// The page's own `enabled`, bound in QML, is the page's: it changes while the sheet shows without
// bringing the page into reach, and it is what the page has once the sheet goes.
struct BoundCase {
    const char* name;
    bool before; // the bound value as the sheet opens
    bool during; // what it turns to while the sheet shows
};

class ABindingBehindTheSheet : public ModalGuardTest, public ::testing::WithParamInterface<BoundCase> { };

TEST_P(ABindingBehindTheSheet, HoldsAndStaysOutOfReach)
{
    const BoundCase& c = GetParam();
    ASSERT_TRUE(showPage());
    QQuickItem* behind = scene.find(QStringLiteral("behindButton"));
    page->setProperty("behindEnabled", c.before);
    QQuickItem* sheetItem = openSheet();
    ASSERT_TRUE(sheetItem);

    page->setProperty("behindEnabled", c.during);
    test::drainEvents();
    EXPECT_EQ(reachable(sheetItem), "");
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(behind)->state().disabled);
    press("behindButton");
    EXPECT_EQ(presses(), 0) << "pressed behind the sheet";

    page->setProperty("sheetShown", false);
    test::drainEvents();
    EXPECT_EQ(behind->isEnabled(), c.during);
    EXPECT_EQ(reachable(), c.during ? "Behind (2b)" : "");
    // The binding still holds.
    page->setProperty("behindEnabled", !c.during);
    EXPECT_EQ(behind->isEnabled(), !c.during);
}

INSTANTIATE_TEST_SUITE_P(Ways, ABindingBehindTheSheet,
    ::testing::Values(BoundCase { "TurnsTrue", false, true }, BoundCase { "TurnsFalse", true, false }),
    [](const auto& info) { return std::string(info.param.name); });

// A page with a row of buttons made by a Repeater from `names` (remade whenever the names are
// set), inside a part that waits while `loading`, and a sheet whose "OK" closes it.
constexpr const char* kPageWithARowMadeAnew = R"(
    import QtQuick
    import QtQuick.Templates as T
    import QSTToolKit
    Item {
        id: page
        width: 480; height: 360
        property var names: ["One", "Two", "Three"]
        property bool loading: false
        function openSheet() { sheet.open() }
        TKRoundedButton { objectName: "before"; x: 10; y: 10; width: 80; height: 40; text: "Before" }
        TKBusyPart {
            y: 70; width: 480; height: 60
            busy: page.loading
            Row {
                objectName: "row"
                x: 10; y: 10; spacing: 10
                Repeater {
                    model: page.names
                    TKRoundedButton {
                        required property string modelData
                        width: 80; height: 40
                        text: modelData
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                    }
                }
            }
        }
        T.Popup {
            id: sheet
            objectName: "sheet"
            parent: T.Overlay.overlay
            x: 150; y: 200; width: 120; height: 60
            modal: true
            closePolicy: T.Popup.NoAutoClose
            contentItem: TKRoundedButton {
                text: "OK"
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: sheet.close()
            }
        }
    })";

// A control that goes comes back drawn where the keys left it: the control made anew for the
// same thing, else its nearest neighbour (the next, else the one before), when it went with the
// focus, while its part waited, or while a sheet showed.
TEST_F(ModalGuardTest, TheFocusOfAControlThatGoesComesBackToWhatStandsInItsPlace)
{
    struct Case {
        const char* name;
        QStringList names; // the row's names afterwards
        bool whileLoading;
        bool whileASheetShows;
        const char* focused; // afterwards
    };
    const QStringList three { "One", "Two", "Three" };
    const Case cases[] = {
        { "made anew", three, false, false, "Two" },
        { "made anew while it waits", three, true, false, "Two" },
        { "removed", { "One", "Three" }, false, false, "Three" },
        { "removed while it waits", { "One", "Three" }, true, false, "Three" },
        { "removed with those after it", { "One" }, false, false, "One" },
        { "made anew while a sheet showed", three, false, true, "Two" },
        { "removed while a sheet showed", { "One", "Three" }, false, true, "Three" },
    };
    QQuickItem* root = scene.load(kPageWithARowMadeAnew);
    ASSERT_TRUE(root);
    ASSERT_TRUE(test::activate(scene.window));
    const auto buttonNamed = [&](const QString& name) -> QQuickItem* {
        for (QQuickItem* button : scene.find(QStringLiteral("row"))->childItems()) {
            if (button->property("text").toString() == name) {
                return button;
            }
        }
        return nullptr;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->setProperty("names", three);
        test::drainEvents();
        // Tab brings the focus to "Two".
        buttonNamed(QStringLiteral("One"))->forceActiveFocus(Qt::TabFocusReason);
        test::pressKey(scene.window, Qt::Key_Tab);
        ASSERT_EQ(test::focusedName(scene.window), QStringLiteral("Two"));
        if (c.whileASheetShows) {
            QMetaObject::invokeMethod(root, "openSheet");
            ASSERT_TRUE(test::waitUntil([&] { return test::focusedName(scene.window) == QStringLiteral("OK"); }));
        }
        root->setProperty("loading", c.whileLoading);
        root->setProperty("names", c.names);
        test::drainEvents();
        if (c.whileLoading) {
            // Meanwhile it is in the waiting part already.
            EXPECT_EQ(test::focusedName(scene.window), QString::fromLatin1(c.focused));
            root->setProperty("loading", false);
        }
        if (c.whileASheetShows) {
            test::pressKey(scene.window, Qt::Key_Return);
        }
        ASSERT_TRUE(test::waitUntil([&] { return test::focusedName(scene.window) == QString::fromLatin1(c.focused); }))
            << test::focusedName(scene.window).toStdString();
        EXPECT_TRUE(guardRingShown(scene.window.activeFocusItem())) << "drawn, as the keys left it";
    }
}

} // namespace
} // namespace qst
