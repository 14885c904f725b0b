// A part of a page that waits for its work: its controls stay where they are, the focused one
// keeps the focus through the wait, and none of them is pressed meanwhile, by a key, a click or
// assistive technology; Tab goes on past them.

#include "QSTToolKit/ModalGuard.h"
#include "QSTToolKit/QmlModuleImportPath.h"

#include "AccessibleReach.h"
#include "Async.h"
#include "FocusChain.h"
#include "KeyboardWalk.h"
#include "OffscreenByDefault.h"
#include "QmlScene.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qst {
namespace {

// A page whose part with "Save" and "Next" waits (`busy`) from "Save"'s press on. "Before" and
// "After" lie outside the part.
constexpr const char* kPageBusyAfterSave = R"(
    import QtQuick
    import QSTToolKit
    Item {
        id: page
        width: 480; height: 360
        property bool busy: false
        property int saves: 0
        property int nexts: 0
        TKRoundedButton {
            x: 10; y: 10; width: 100; height: 40
            text: "Before"
            Accessible.role: Accessible.Button
            Accessible.name: text
        }
        TKBusyPart {
            objectName: "part"
            y: 80; width: 480; height: 200
            busy: page.busy
            TKRoundedButton {
                objectName: "save"
                x: 10; y: 10; width: 100; height: 40
                text: "Save"
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: {
                    page.saves++
                    page.busy = true
                }
            }
            TKRoundedButton {
                objectName: "next"
                x: 130; y: 10; width: 100; height: 40
                text: "Next"
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: page.nexts++
            }
        }
        TKRoundedButton {
            x: 10; y: 300; width: 100; height: 40
            text: "After"
            Accessible.role: Accessible.Button
            Accessible.name: text
        }
    })";

class BusyPartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        addQmlModuleImportPath(scene.engine);
        ModalGuard::install(&scene.window);
        page = scene.load(kPageBusyAfterSave);
        ASSERT_TRUE(page);
        save = scene.find(QStringLiteral("save"));
        next = scene.find(QStringLiteral("next"));
        ASSERT_TRUE(save && next);
        ASSERT_TRUE(test::activate(scene.window));
    }

    // Presses "Save" by `input` ("Return", "Space", "click") from where the focus is now.
    void pressSave(const std::string& input)
    {
        if (input == "click") {
            QTest::mouseClick(&scene.window, Qt::LeftButton, {}, test::QmlScene::centreOf(save));
        } else {
            test::focusByTab(save);
            test::pressKey(scene.window, input == "Space" ? Qt::Key_Space : Qt::Key_Return);
        }
        test::drainEvents();
    }

    int saves() const { return page->property("saves").toInt(); }
    int nexts() const { return page->property("nexts").toInt(); }
    static bool saysBusy(QQuickItem* item) { return QAccessible::queryAccessibleInterface(item)->state().busy; }
    bool ringShown(QQuickItem* item) const
    {
        QQuickItem* ring = test::focusRingOf(item);
        return ring && ring->isVisible();
    }

    test::QmlScene scene { QSize(480, 360) };
    QQuickItem* page = nullptr;
    QQuickItem* save = nullptr;
    QQuickItem* next = nullptr;
};

// "Save", pressed by Return, Space or a click, keeps the focus through the wait: it alone says it
// has it, and it and the other control of its part say they are busy; no key or click presses
// them meanwhile. Once the wait ends, "Save" has the focus still, with its ring after a key only.
TEST_F(BusyPartTest, AButtonBusyAfterItsPressKeepsTheFocusAndTakesNoInputThroughTheWait)
{
    for (const std::string input : { "Return", "Space", "click" }) {
        SCOPED_TRACE("by " + input);
        page->setProperty("busy", false);
        page->setProperty("saves", 0);
        pressSave(input);
        ASSERT_TRUE(page->property("busy").toBool());
        EXPECT_EQ(test::focusedName(scene.window), QStringLiteral("Save"));
        EXPECT_EQ(test::focusedElements(scene.window).join(QStringLiteral(", ")).toStdString(), "Save");
        EXPECT_TRUE(save->isVisible() && save->isEnabled()) << "hidden or disabled while it waits";
        EXPECT_TRUE(saysBusy(save));
        EXPECT_TRUE(saysBusy(next));
        for (const Qt::Key key : { Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter }) {
            test::pressKey(scene.window, key);
        }
        EXPECT_EQ(saves(), 1) << "a key pressed it again while it waits";

        page->setProperty("busy", false);
        test::drainEvents();
        EXPECT_EQ(scene.window.activeFocusItem(), save);
        EXPECT_EQ(ringShown(save), input != "click");
        EXPECT_FALSE(saysBusy(save));
        // A button again; and, waiting again, no click presses it or its neighbour.
        test::pressKey(scene.window, Qt::Key_Return);
        ASSERT_EQ(saves(), 2);
        QTest::mouseClick(&scene.window, Qt::LeftButton, {}, test::QmlScene::centreOf(save));
        QTest::mouseClick(&scene.window, Qt::LeftButton, {}, test::QmlScene::centreOf(next));
        test::drainEvents();
        EXPECT_EQ(saves(), 2) << "a click pressed it while it waits";
        EXPECT_EQ(nexts(), 0) << "a click pressed a control of the waiting part";
        EXPECT_EQ(scene.window.activeFocusItem(), save) << "a click in the waiting part took the focus";
    }
}

// An action of assistive technology on a control of a waiting part does nothing; the same action
// presses it once the part is done.
TEST_F(BusyPartTest, AnAccessibilityPressOnAWaitingControlDoesNothing)
{
    page->setProperty("busy", true);
    test::drainEvents();
    for (QQuickItem* control : { save, next }) {
        EXPECT_TRUE(test::pressThroughAccessibility(control)) << "it lists no press";
    }
    test::drainEvents();
    EXPECT_EQ(saves(), 0);
    EXPECT_EQ(nexts(), 0);

    page->setProperty("busy", false);
    EXPECT_TRUE(test::pressThroughAccessibility(next));
    test::drainEvents();
    EXPECT_EQ(nexts(), 1);
}

// Tab and Shift+Tab go on from a waiting button to the next control outside its part, and pass
// over the part's controls from outside it, drawn; with the part done, Tab comes to them again.
TEST_F(BusyPartTest, TabPassesOverTheControlsOfAWaitingPart)
{
    for (const std::string input : { "Return", "click" }) {
        SCOPED_TRACE("by " + input);
        page->setProperty("busy", false);
        pressSave(input);
        ASSERT_TRUE(page->property("busy").toBool());
        test::pressTab(scene.window);
        EXPECT_EQ(test::focusedName(scene.window).toStdString(), "After");
        EXPECT_TRUE(ringShown(scene.window.activeFocusItem()));
        EXPECT_EQ(test::focusedElements(scene.window).join(QStringLiteral(", ")).toStdString(), "After");
        test::pressTab(scene.window, true);
        EXPECT_EQ(test::focusedName(scene.window).toStdString(), "Before");
        test::pressTab(scene.window);
        EXPECT_EQ(test::focusedName(scene.window).toStdString(), "After");
        // The wait ends: the focus stays where the Tab put it.
        page->setProperty("busy", false);
        test::drainEvents();
        EXPECT_EQ(test::focusedName(scene.window).toStdString(), "After");
    }
    test::expectTabRound(scene.window, scene.find(QStringLiteral("save")), { "Save", "Next", "After", "Before" });
}

// The look of a waiting part, for a reviewer: its controls under a veil with the spinner over them.
TEST_F(BusyPartTest, AWaitingPartShowsItsSpinnerOverItsControls)
{
    pressSave("Return");
    QQuickItem* veil = scene.find(QStringLiteral("busyVeil"));
    ASSERT_TRUE(veil);
    EXPECT_TRUE(veil->isVisible());
    const QImage image = scene.settle();
    const QString folder = qEnvironmentVariable("QST_GALLERY_DIR", QStringLiteral(QST_GALLERY_DIR));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(image.save(QDir(folder).filePath(QStringLiteral("busy-part.png"))));
    page->setProperty("busy", false);
    EXPECT_FALSE(veil->isVisible());
}

} // namespace
} // namespace qst
