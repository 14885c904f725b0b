// A part of a page that waits for its work: its controls stay where they are, the focused one
// keeps the focus through the wait, and none of them is pressed meanwhile, by a key, a click or
// assistive technology, nor takes text, by a key, assistive technology or an input method; Tab
// goes on past them.

#include "QSTToolKit/ModalGuard.h"
#include "QSTToolKit/QmlModuleImportPath.h"

#include "AccessibleReach.h"
#include "Async.h"
#include "FocusChain.h"
#include "KeyboardWalk.h"
#include "OffscreenByDefault.h"
#include "QmlScene.h"

#include <QDir>
#include <QInputMethodEvent>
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

// A form whose part with the "Email" field and "Login" waits (`busy`); "Nested" waits inside it
// (`innerBusy`) in a part of its own.
constexpr const char* kFormWithAField = R"(
    import QtQuick
    import QSTToolKit
    Item {
        id: form
        width: 480; height: 360
        property bool busy: false
        property bool innerBusy: false
        TKBusyPart {
            y: 20; width: 480; height: 300
            busy: form.busy
            BorderedTextField {
                objectName: "email"
                x: 10; y: 10; width: 300
                header: "Email"
            }
            TKBusyPart {
                y: 100; width: 480; height: 100
                busy: form.innerBusy
                BorderedTextField {
                    objectName: "nested"
                    x: 10; width: 300
                    header: "Nested"
                }
            }
            TKRoundedButton {
                x: 10; y: 220; width: 100; height: 40
                text: "Login"
                Accessible.role: Accessible.Button
                Accessible.name: text
            }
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

// The roads by which text comes into a field other than the keys: assistive technology's editing
// (the calls the accessibility bus makes of the field's element: insert, replace, set the value),
// and the text an input method commits (IBus, fcitx), sent to the focused item.
void typeThroughAccessibility(QQuickItem* input, const QString& text)
{
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(input);
    ASSERT_TRUE(element && element->editableTextInterface()) << "the field is no editable text";
    element->editableTextInterface()->insertText(0, text);
    element->editableTextInterface()->replaceText(0, 1, text);
    element->setText(QAccessible::Value, text);
}

void commitThroughInputMethod(QQuickWindow& window, const QString& text)
{
    QObject* focused = window.focusObject();
    ASSERT_TRUE(focused);
    QInputMethodEvent preedit(text, {});
    QCoreApplication::sendEvent(focused, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(focused, &commit);
}

// A field of a waiting part keeps its text, focus and caret whatever the road, and says it is read
// only; once the wait ends it takes text by each road again, from where its caret was. A part that
// waits inside another holds its fields until both are done.
TEST(BusyPartText, AWaitingFieldTakesNoTextByAnyRoadAndTakesItOnceTheWaitEnds)
{
    test::QmlScene scene { QSize(480, 360) };
    addQmlModuleImportPath(scene.engine);
    ModalGuard::install(&scene.window);
    QQuickItem* form = scene.load(kFormWithAField);
    ASSERT_TRUE(form);
    ASSERT_TRUE(test::activate(scene.window));
    QQuickItem* input = test::QmlScene::findItem(scene.find(QStringLiteral("email")), QStringLiteral("fieldInput"));
    QQuickItem* nested = test::QmlScene::findItem(scene.find(QStringLiteral("nested")), QStringLiteral("fieldInput"));
    ASSERT_TRUE(input && nested);
    test::focusByTab(input);
    test::typeText(scene.window, QStringLiteral("me@example.test"));
    // The caret after "me".
    for (int left = 0; left < 13; ++left) {
        test::pressKey(scene.window, Qt::Key_Left);
    }
    ASSERT_EQ(input->property("text").toString().toStdString(), "me@example.test");
    ASSERT_EQ(input->property("cursorPosition").toInt(), 2);
    const auto text = [&] { return input->property("text").toString().toStdString(); };

    form->setProperty("busy", true);
    test::drainEvents();
    ASSERT_NO_FATAL_FAILURE(typeThroughAccessibility(input, QStringLiteral("intruder@example.test")));
    ASSERT_NO_FATAL_FAILURE(commitThroughInputMethod(scene.window, QStringLiteral("x")));
    test::typeText(scene.window, QStringLiteral("k"));
    ASSERT_NO_FATAL_FAILURE(typeThroughAccessibility(nested, QStringLiteral("intruder")));
    test::drainEvents();
    EXPECT_EQ(text(), "me@example.test");
    EXPECT_EQ(nested->property("text").toString().toStdString(), "");
    EXPECT_EQ(scene.window.activeFocusItem(), input) << "the waiting field lost the focus";
    const QAccessible::State state = QAccessible::queryAccessibleInterface(input)->state();
    EXPECT_TRUE(state.readOnly && !state.editable) << "the waiting field says it takes text";
    EXPECT_TRUE(state.busy);
    EXPECT_TRUE(scene.find(QStringLiteral("busyVeil"))->isVisible());

    // The inner part waits on past the outer one; the outer one's field takes text again.
    form->setProperty("innerBusy", true);
    form->setProperty("busy", false);
    test::drainEvents();
    EXPECT_EQ(input->property("cursorPosition").toInt(), 2) << "the caret moved through the wait";
    ASSERT_NO_FATAL_FAILURE(commitThroughInputMethod(scene.window, QStringLiteral("x")));
    EXPECT_EQ(text(), "mex@example.test");
    ASSERT_NO_FATAL_FAILURE(typeThroughAccessibility(nested, QStringLiteral("intruder")));
    EXPECT_EQ(nested->property("text").toString().toStdString(), "") << "a field of a part still waiting took text";
    form->setProperty("innerBusy", false);
    test::drainEvents();
    ASSERT_NO_FATAL_FAILURE(typeThroughAccessibility(nested, QStringLiteral("ok")));
    EXPECT_EQ(nested->property("text").toString().toStdString(), "ok");
    ASSERT_NO_FATAL_FAILURE(typeThroughAccessibility(input, QStringLiteral("back@example.test")));
    EXPECT_EQ(text(), "back@example.test");
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(input)->state().editable);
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
