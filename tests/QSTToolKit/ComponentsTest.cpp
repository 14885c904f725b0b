#include "QSTToolKit/CustomTabBar/CustomTabBarModel.h"
#include "QSTToolKit/PersonInput.h"
#include "QSTToolKit/QmlModuleImportPath.h"
#include "QSTToolKit/StandardRuleRow/BlockMonitorRule.h"
#include "QSTToolKit/TKColor.h"
#include "QSTToolKit/TKWindowHeader/WindowHeaderActions.h"

#include "AccessibleReach.h"
#include "Async.h"
#include "Contrast.h"
#include "FakeWindowControls.h"
#include "OffscreenByDefault.h"
#include "QmlScene.h"

#include <QAccessible>
#include <QSignalSpy>

#include <algorithm>
#include <climits>
#include <cmath>

#include <gtest/gtest.h>

namespace qst {
namespace {

class Components : public ::testing::Test {
protected:
    void SetUp() override { addQmlModuleImportPath(scene.engine); }

    QQuickItem* load(const char* body) { return scene.load(QByteArray("import QtQuick\nimport QSTToolKit\n") + body); }

    void click(const char* objectName)
    {
        QQuickItem* item = scene.find(QString::fromLatin1(objectName));
        ASSERT_TRUE(item) << objectName;
        QTest::mouseClick(&scene.window, Qt::LeftButton, {}, test::QmlScene::centreOf(item));
    }

    QRectF sceneRect(const char* objectName) const
    {
        QQuickItem* item = scene.find(QString::fromLatin1(objectName));
        return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
    }

    test::QmlScene scene { QSize(640, 480) };
};

// --- RuleRow

TEST_F(Components, RuleRowFlipsOnlyThroughItsOwnerAndLeavesTheSwitchesAlone)
{
    QQuickItem* root = load(R"(
        Item {
            width: 600; height: 400
            property var rule
            property bool expanded: true
            property bool blocks: false
            property bool monitors: true
            property int blockRequests: 0
            RuleRow {
                objectName: "row"
                width: 600
                rule: parent.rule
                isExpanded: parent.expanded
                onExpandedToggled: (value) => parent.expanded = value
                blockToggle: parent.blocks
                // The owner refuses: the switch must go on showing the owner's value.
                onBlockToggled: (value) => parent.blockRequests++
                monitorToggle: parent.monitors
                onMonitorToggled: (value) => parent.monitors = value
            }
        })");
    ASSERT_TRUE(root);
    root->setProperty(
        "rule", QVariant::fromValue(BlockMonitorRule { "Adult Websites & Apps", "Blocks adult content." }));
    scene.settle();

    // Created expanded: description and purple border at once.
    EXPECT_TRUE(scene.find("ruleDescription")->isVisible());
    EXPECT_EQ(scene.find("ruleDescription")->property("text").toString(), QStringLiteral("Blocks adult content."));
    QObject* border = scene.find("ruleBorder")->property("border").value<QObject*>();
    EXPECT_EQ(border->property("color").value<QColor>(), TKColor::purple6());
    EXPECT_EQ(scene.find("headerBackground")->property("color").value<QColor>(), TKColor::backgroundLight());
    EXPECT_TRUE(scene.find("ruleChevron")->property("source").toString().endsWith("chevron.up.svg"));
    const qreal expandedHeight = scene.find("row")->height();

    click("ruleTitleButton");
    EXPECT_FALSE(root->property("expanded").toBool());
    scene.settle();
    EXPECT_FALSE(scene.find("ruleDescription")->isVisible());
    EXPECT_EQ(border->property("color").value<QColor>().alpha(), 0);
    EXPECT_TRUE(scene.find("ruleChevron")->property("source").toString().endsWith("chevron.down.svg"));
    EXPECT_LT(scene.find("row")->height(), expandedHeight);
    click("ruleTitleButton");
    EXPECT_TRUE(root->property("expanded").toBool());
    EXPECT_FALSE(root->property("blocks").toBool());
    EXPECT_TRUE(root->property("monitors").toBool());

    click("blockSwitch");
    EXPECT_EQ(root->property("blockRequests").toInt(), 1);
    EXPECT_FALSE(scene.find("blockSwitch")->property("checked").toBool());
    click("monitorSwitch");
    EXPECT_FALSE(root->property("monitors").toBool());
    EXPECT_FALSE(scene.find("monitorSwitch")->property("checked").toBool());
    EXPECT_TRUE(root->property("expanded").toBool());
}

TEST_F(Components, RuleRowKeepsALongTitleOnOneLineAndItsSwitchesAtTheTrailingEdge)
{
    QQuickItem* row = load(R"(
        RuleRow {
            width: 420
            isExpanded: true
            rule: ({ title: "A rule whose name is much too long to fit beside its switches", description: "" })
        })");
    ASSERT_TRUE(row);
    scene.settle();
    const QRectF title = sceneRect("ruleTitleButton");
    EXPECT_GE(title.width(), 150.0);
    EXPECT_EQ(scene.find("ruleTitle")->property("lineCount").toInt(), 1);
    EXPECT_TRUE(scene.find("ruleTitle")->property("truncated").toBool());
    // Each switch is centred in its 60-point slot; the slots end 16 points inside the frame.
    const QRectF monitor = sceneRect("monitorSwitch");
    const QRectF block = sceneRect("blockSwitch");
    // (Centred items snap to whole pixels.)
    EXPECT_NEAR(monitor.center().x(), 16 + 420 - 32 - 16 - 30, 0.5);
    EXPECT_NEAR(block.center().x(), monitor.center().x() - 60 - 8, 0.5);
    EXPECT_LE(title.right(), block.left());
    // An empty description still takes its 24-point padding while expanded.
    EXPECT_GE(scene.find("ruleDescription")->height(), 48.0);
}

// --- Window and page headers

class WindowHeader : public Components {
protected:
    QQuickItem* loadHeader(const char* properties)
    {
        QQuickItem* header = load(QByteArray(R"(
            TKWindowHeader {
                width: 600; height: 300
                property int refreshes: 0
                property int closes: 0
                onRefreshClicked: refreshes++
                onClosed: closes++
                Rectangle { objectName: "content"; anchors.fill: parent; color: "white" }
                )")
            + properties + "\n}");
        if (header) {
            header->property("actions").value<WindowHeaderActions*>()->setControls(controls);
            scene.settle();
        }
        return header;
    }

    test::FakeWindowControls controls;
};

TEST_F(WindowHeader, EmbedStacksTheBarAndDividerAboveTheContentAndItsButtonsAct)
{
    QQuickItem* header = loadHeader("showRefreshButton: true");
    ASSERT_TRUE(header);
    EXPECT_EQ(sceneRect("windowHeaderBar"), QRectF(0, 0, 600, 40));
    EXPECT_TRUE(scene.find("windowHeaderDivider")->isVisible());
    EXPECT_EQ(sceneRect("windowHeaderContent"), QRectF(0, 41, 600, 259));
    EXPECT_TRUE(scene.find("headerLogo")->isVisible());
    EXPECT_EQ(sceneRect("headerLogo").left(), 16.0);
    EXPECT_EQ(sceneRect("closeButton"), QRectF(600 - 16 - 32, 4, 32, 32));
    EXPECT_EQ(sceneRect("minimizeButton").right() + 12, sceneRect("closeButton").left());
    EXPECT_EQ(sceneRect("refreshButton").size(), QSizeF(24, 24));

    click("refreshButton");
    click("minimizeButton");
    EXPECT_EQ(controls.calls, (std::vector<std::string> { "minimize" }));
    EXPECT_EQ(header->property("refreshes").toInt(), 1);

    // The close action runs after the window is closed.
    bool closedAfterClose = false;
    WindowHeaderActions* actions = header->property("actions").value<WindowHeaderActions*>();
    QObject::connect(
        actions, &WindowHeaderActions::closed, [&] { closedAfterClose = controls.calls.back() == "close"; });
    click("closeButton");
    EXPECT_TRUE(closedAfterClose);
    EXPECT_EQ(header->property("closes").toInt(), 1);
}

// A press on the bar, however short, asks nothing of the window system: only a drag moves the
// window, once the pointer has gone the drag distance with the button held.
TEST_F(WindowHeader, OnlyADragOfTheBarMovesTheWindow)
{
    ASSERT_TRUE(loadHeader(""));
    const QPoint onBar(200, 20);
    QTest::mousePress(&scene.window, Qt::LeftButton, {}, onBar);
    QTest::mouseRelease(&scene.window, Qt::LeftButton, {}, onBar);
    QTest::mouseMove(&scene.window, onBar + QPoint(80, 60));
    EXPECT_TRUE(controls.calls.empty()) << "a tap started a move";

    QTest::mousePress(&scene.window, Qt::LeftButton, {}, onBar);
    QTest::mouseMove(&scene.window, onBar + QPoint(2, 1));
    EXPECT_TRUE(controls.calls.empty()) << "a move under the drag distance";
    QTest::mouseMove(&scene.window, onBar + QPoint(40, 10));
    EXPECT_EQ(controls.calls, std::vector<std::string> { "move" });
    EXPECT_EQ(controls.movedWindow, &scene.window);
    QTest::mouseRelease(&scene.window, Qt::LeftButton, {}, onBar + QPoint(40, 10));
}

using test::contrast;

TEST(Contrast, FollowsTheWcagFormula)
{
    EXPECT_NEAR(contrast(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrast(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(contrast(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(contrast(TKColor::gray1(), TKColor::gray1()), 1.0, 1e-9);
}

TEST_F(WindowHeader, TheMarksReadOnTheBarOfTheMainWindow)
{
    // The main window's bar: the toolkit's defaults.
    ASSERT_TRUE(loadHeader(""));
    const QImage image = scene.settle();
    for (const char* name : { "minimizeButton", "closeButton" }) {
        SCOPED_TRACE(name);
        const QRectF frame = sceneRect(name);
        const QColor bar = image.pixelColor((frame.topLeft() + QPointF(1, 1)).toPoint());
        EXPECT_EQ(bar, TKColor::gray1());
        EXPECT_GE(contrast(TKColor::purple6(), bar), 3.0);
        // The mark itself is drawn in its colour, its strokes at least in their middle.
        double closest = 21;
        const QRect pixels = frame.toAlignedRect();
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                closest = std::min(closest, contrast(image.pixelColor(x, y), TKColor::purple6()));
            }
        }
        EXPECT_LT(closest, 1.1);
    }
}

TEST_F(WindowHeader, OverlayLeavesTheContentItsFullSizeAndHidesWhatIsNotAsked)
{
    QQuickItem* header
        = loadHeader("mode: TKWindowHeader.Mode.Overlay; displayLogo: false; background: \"transparent\"");
    ASSERT_TRUE(header);
    EXPECT_EQ(sceneRect("windowHeaderContent"), QRectF(0, 0, 600, 300));
    EXPECT_FALSE(scene.find("headerLogo")->isVisible());
    EXPECT_FALSE(scene.find("windowHeaderDivider")->isVisible());
    EXPECT_FALSE(scene.find("refreshButton")->isVisible());
    // No gap where the refresh button would be.
    EXPECT_EQ(sceneRect("minimizeButton").left(), 600 - 16 - 32 - 12 - 32);
    EXPECT_EQ(scene.find("windowHeaderBarStack")->height(), 40.0);
}

TEST_F(Components, NavigationHeaderHangsThePageUnderABandOfSixtyPoints)
{
    QQuickItem* header = load(R"(
        TKNavigationHeader {
            width: 400; height: 300
            property int backs: 0
            title: "A page title that is far longer than the band is wide, so it must be cut"
            onBackClicked: backs++
        })");
    ASSERT_TRUE(header);
    scene.settle();
    EXPECT_EQ(sceneRect("navigationBand"), QRectF(0, 0, 400, 60));
    EXPECT_EQ(sceneRect("backButton").size(), QSizeF(40, 40));
    EXPECT_EQ(sceneRect("navigationContent"), QRectF(0, 61, 400, 239));
    EXPECT_EQ(scene.find("navigationTitle")->property("lineCount").toInt(), 1);
    click("backButton");
    EXPECT_EQ(header->property("backs").toInt(), 1);
}

// --- Bordered text field

TEST_F(Components, TextFieldShowsItsPlaceholderOnlyWhileEmpty)
{
    QQuickItem* field = load(R"(
        BorderedTextField { x: 20; y: 20; width: 300; textPlaceholder: "Search" })");
    ASSERT_TRUE(field);
    QQuickItem* input = scene.find("fieldInput");
    EXPECT_EQ(scene.find("fieldPlaceholder")->opacity(), 1.0);
    input->forceActiveFocus();
    QTest::keyClick(&scene.window, Qt::Key_A);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("a"));
    EXPECT_EQ(scene.find("fieldPlaceholder")->opacity(), 0.0);
    EXPECT_EQ(sceneRect("fieldInput").left(), 32.0);
    EXPECT_EQ(sceneRect("fieldInput").right(), 20 + 300 - 42.0);
    EXPECT_FALSE(scene.find("fieldCaption")->isVisible());
    EXPECT_EQ(scene.find("fieldBorder")->property("gapEnd").toReal(), 0.0);
}

TEST_F(Components, SecureFieldStartsMaskedAndItsEyeShowsAndMasksTheSameText)
{
    QQuickItem* field = load(R"(
        BorderedTextField {
            x: 20; y: 20; width: 300
            header: "Password"
            text: "Secret1!"
            type: BorderedTextField.Type.SecureTextField
        })");
    ASSERT_TRUE(field);
    QQuickItem* input = scene.find("fieldInput");
    QObject* eye = scene.find("fieldEyeIcon");
    const int password = 2; // TextInput.Password
    const int normal = 0;
    EXPECT_EQ(input->property("echoMode").toInt(), password);
    EXPECT_EQ(eye->property("symbol").toString(), QStringLiteral("eye.slash"));
    const auto hints = Qt::InputMethodHints(input->property("inputMethodHints").toInt());
    EXPECT_TRUE(hints.testFlag(Qt::ImhSensitiveData));
    EXPECT_TRUE(hints.testFlag(Qt::ImhNoPredictiveText));
    EXPECT_TRUE(hints.testFlag(Qt::ImhHiddenText));

    click("fieldEyeButton");
    EXPECT_EQ(input->property("echoMode").toInt(), normal);
    EXPECT_EQ(eye->property("symbol").toString(), QStringLiteral("eye"));
    EXPECT_TRUE(Qt::InputMethodHints(input->property("inputMethodHints").toInt()).testFlag(Qt::ImhSensitiveData));
    click("fieldEyeButton");
    EXPECT_EQ(input->property("echoMode").toInt(), password);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Secret1!"));
}

// Every accessible element of the window, depth first.
void collectAccessible(QAccessibleInterface* element, std::vector<QAccessibleInterface*>& found, int depth = 0)
{
    if (!element || depth > 32) {
        return;
    }
    found.push_back(element);
    for (int i = 0; i < element->childCount(); ++i) {
        collectAccessible(element->child(i), found, depth + 1);
    }
}

// Whatever the bus may read of an element: names, values, descriptions and the text interface.
QString readableOf(QAccessibleInterface* element)
{
    QString text = element->text(QAccessible::Name) + u'|' + element->text(QAccessible::Value) + u'|'
        + element->text(QAccessible::Description);
    if (QAccessibleTextInterface* textInterface = element->textInterface()) {
        text += u'|' + textInterface->text(0, textInterface->characterCount());
    }
    return text;
}

// The elements in Qt's cache whose object is `object`. Qt gives out ids one after another from
// the first, so the ids up to the highest given cover every element of a test.
int elementsInCacheOf(const QObject* object)
{
    constexpr QAccessible::Id firstId = QAccessible::Id(INT_MAX) + 1;
    int count = 0;
    for (QAccessible::Id id = firstId; id < firstId + 20000; ++id) {
        const QAccessibleInterface* element = QAccessible::accessibleInterface(id);
        count += element && element->object() == object ? 1 : 0;
    }
    return count;
}

// Each object on the bus has one element, the one that tells it as this application does, and
// it goes with its object.
TEST_F(Components, EachItemAndWindowHasOneElementThatGoesWithIt)
{
    QQuickItem* root = load(R"(
        import QtQuick.Templates as T
        Item {
            width: 400; height: 200
            T.Popup {
                objectName: "popup"
                x: 200; width: 100; height: 100
                visible: true
                contentItem: Item { }
            }
            Rectangle {
                objectName: "button"
                width: 100; height: 40
                Accessible.role: Accessible.Button
                Accessible.name: "Save"
            }
            TextInput {
                objectName: "input"
                y: 60; width: 200; height: 30
                Accessible.role: Accessible.EditableText
                Accessible.name: "Name"
            }
        })");
    ASSERT_TRUE(root);
    auto* popup = root->findChild<QObject*>(QStringLiteral("popup"));
    ASSERT_TRUE(popup);
    for (QObject* object : { static_cast<QObject*>(&scene.window), static_cast<QObject*>(scene.find("button")),
             static_cast<QObject*>(scene.find("input")), static_cast<QObject*>(test::popupItemOf(popup)) }) {
        ASSERT_TRUE(object);
        SCOPED_TRACE(object->metaObject()->className());
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(object);
        ASSERT_TRUE(element);
        EXPECT_EQ(element->object(), object);
        EXPECT_EQ(elementsInCacheOf(object), 1);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(object), element);
    }
    QQuickItem* button = scene.find("button");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->role(), QAccessible::Button);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), QStringLiteral("Save"));

    const QAccessible::Id id = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(button));
    delete button;
    EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
    EXPECT_EQ(elementsInCacheOf(button), 0);
}

// Accessibility on for the test (as a screen reader turns it on) and back off after it.
class AccessibilityOn {
public:
    AccessibilityOn() { QAccessible::setActive(true); }
    ~AccessibilityOn() { QAccessible::setActive(false); }
    AccessibilityOn(const AccessibilityOn&) = delete;
    AccessibilityOn& operator=(const AccessibilityOn&) = delete;
};

QAccessibleInterface* elementOf(const QObject* object)
{
    return QAccessible::queryAccessibleInterface(const_cast<QObject*>(object));
}

// A control tells the role its QML asks for after accessibility comes on, as the control resets its
// role then (as it does when it completes with accessibility on: the scenario tests see that road
// over the bus); a control that asks for none tells its template's own.
TEST_F(Components, ControlsTellTheRoleTheirQmlAsksForOnceAccessibilityComesOn)
{
    QQuickItem* root = load(R"(
        import QtQuick.Templates as T
        Column {
            T.AbstractButton { objectName: "tab"; Accessible.role: Accessible.PageTab; Accessible.name: "Partner" }
            T.AbstractButton { objectName: "link"; Accessible.role: Accessible.Link; Accessible.name: "Web site" }
            T.AbstractButton { objectName: "entry"; checkable: true; Accessible.role: Accessible.MenuItem }
            T.AbstractButton { objectName: "plain"; Accessible.name: "Save" }
            T.AbstractButton { objectName: "check"; checkable: true; Accessible.name: "Blocker" }
        })");
    ASSERT_TRUE(root);
    AccessibilityOn on;
    const std::pair<const char*, QAccessible::Role> expected[]
        = { { "tab", QAccessible::PageTab }, { "link", QAccessible::Link }, { "entry", QAccessible::MenuItem },
              { "plain", QAccessible::Button }, { "check", QAccessible::CheckBox } };
    for (const auto& [name, role] : expected) {
        QAccessibleInterface* element = elementOf(scene.find(QString::fromLatin1(name)));
        ASSERT_TRUE(element) << name;
        EXPECT_EQ(element->role(), role) << name;
    }
}

// Each action is listed once (Qt lists a button's press for its role and again for its QML), and
// the focus is offered only by what takes it: a scroll bar, which never takes the keyboard's focus,
// is not focusable and has no focus action.
TEST_F(Components, EachActionIsListedOnceAndOnlyWhatTakesTheFocusOffersIt)
{
    QQuickItem* root = load(R"(
        import QtQuick.Templates as T
        Row {
            T.AbstractButton {
                objectName: "button"; width: 80; height: 30
                Accessible.role: Accessible.Button
                Accessible.name: "Save"
                Accessible.onPressAction: clicked()
            }
            T.ScrollBar { objectName: "bar"; width: 10; height: 100; orientation: Qt.Vertical; size: 0.5 }
        })");
    ASSERT_TRUE(root);
    AccessibilityOn on;
    QAccessibleInterface* button = elementOf(scene.find("button"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->actionInterface()->actionNames(),
        QStringList({ QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::setFocusAction() }));
    EXPECT_TRUE(button->state().focusable);

    QQuickItem* barItem = scene.find("bar");
    QAccessibleInterface* bar = elementOf(barItem);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->role(), QAccessible::ScrollBar);
    EXPECT_FALSE(bar->state().focusable);
    EXPECT_EQ(bar->actionInterface()->actionNames(),
        QStringList({ QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction() }));
    bar->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_FALSE(barItem->hasActiveFocus());
}

// A text that is only read is told as such: neither a static text, nor a heading, nor a label
// inside a control offers to take the focus, which Tab never gives it; a field that is edited
// does. A scroll bar without a name of its own is named for what it scrolls: its list, else what
// holds it with a name.
TEST_F(Components, TextsAreNotFocusableAndAScrollBarIsNamedForWhatItScrolls)
{
    QQuickItem* root = load(R"(
        import QtQuick.Templates as T
        Column {
            TKText { objectName: "text"; text: "You're in a safe digital space." }
            TKText { objectName: "heading"; text: "Add rule"; Accessible.role: Accessible.Heading }
            TextInput { objectName: "field"; width: 80; height: 20; Accessible.role: Accessible.EditableText }
            ListView {
                objectName: "list"; width: 100; height: 40
                Accessible.role: Accessible.List
                Accessible.name: "Data Use"
                model: 10
                delegate: Item { width: 100; height: 20 }
                T.ScrollBar.vertical: T.ScrollBar { objectName: "listBar"; width: 10 }
            }
            Item {
                Accessible.role: Accessible.Pane
                Accessible.name: "Custom rules"
                width: 100; height: 40
                Flickable {
                    anchors.fill: parent
                    contentHeight: 400
                    T.ScrollBar.vertical: T.ScrollBar { objectName: "innerBar"; width: 10 }
                }
            }
            Flickable {
                width: 100; height: 40
                contentHeight: 400
                T.ScrollBar.vertical: T.ScrollBar { objectName: "ownBar"; width: 10; Accessible.name: "Rules" }
            }
        })");
    ASSERT_TRUE(root);
    AccessibilityOn on;
    for (const char* name : { "text", "heading" }) {
        QAccessibleInterface* text = elementOf(scene.find(QString::fromLatin1(name)));
        ASSERT_TRUE(text) << name;
        EXPECT_FALSE(text->state().focusable) << name;
        const QStringList actions = text->actionInterface() ? text->actionInterface()->actionNames() : QStringList();
        EXPECT_FALSE(actions.contains(QAccessibleActionInterface::setFocusAction())) << name;
    }
    QAccessibleInterface* field = elementOf(scene.find("field"));
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->state().focusable);

    const std::pair<const char*, const char*> bars[]
        = { { "listBar", "Data Use" }, { "innerBar", "Custom rules" }, { "ownBar", "Rules" } };
    for (const auto& [bar, name] : bars) {
        QAccessibleInterface* element = elementOf(scene.find(QString::fromLatin1(bar)));
        ASSERT_TRUE(element) << bar;
        EXPECT_EQ(element->role(), QAccessible::ScrollBar) << bar;
        EXPECT_EQ(element->text(QAccessible::Name).toStdString(), name) << bar;
    }
}

// An action asked over the accessibility bus is the person's request, as their click is: a window
// that it opens comes to the front with the keys.
TEST_F(Components, AnAccessibilityActionRunsAsThePersonsRequest)
{
    QQuickItem* root = load(R"(
        import QtQuick.Templates as T
        Row {
            T.AbstractButton {
                objectName: "button"; width: 80; height: 30
                Accessible.role: Accessible.Button
                Accessible.name: "Open"
                Accessible.onPressAction: clicked()
                onClicked: objectName = "clicked"
            }
        })");
    ASSERT_TRUE(root);
    AccessibilityOn on;
    QQuickItem* buttonItem = scene.find("button");
    QAccessibleInterface* button = elementOf(buttonItem);
    ASSERT_TRUE(button);
    std::vector<bool> answered;
    QObject::connect(
        buttonItem, &QObject::objectNameChanged, [&] { answered.push_back(PersonInput::current().isPersons()); });
    ASSERT_FALSE(PersonInput::current().isPersons());
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(answered, std::vector<bool>({ true }));
    EXPECT_FALSE(PersonInput::current().isPersons());
}

// The focused element is the one that holds the focus, not the panes around it; where the item
// that holds it has no element, its nearest pane that has one is focused.
TEST_F(Components, OnlyTheElementThatHoldsTheFocusIsFocused)
{
    AccessibilityOn on;
    QQuickItem* root = load(R"(
        import QtQuick.Templates as T
        FocusScope {
            objectName: "pane"; width: 300; height: 200
            Accessible.role: Accessible.Pane
            Accessible.name: "Settings"
            FocusScope {
                objectName: "innerScope"; width: 300; height: 100
                Accessible.role: Accessible.Pane
                T.AbstractButton { objectName: "button"; width: 80; height: 30; Accessible.name: "Save" }
            }
            Item { objectName: "plain"; y: 120; width: 10; height: 10 }
        })");
    ASSERT_TRUE(root);
    scene.window.requestActivate();
    const auto focusedNames = [&] {
        std::vector<QAccessibleInterface*> all;
        collectAccessible(elementOf(&scene.window), all);
        QStringList focused;
        for (QAccessibleInterface* element : all) {
            if (element->state().focused && element->object() != &scene.window) {
                focused << element->object()->objectName();
            }
        }
        return focused.join(QLatin1Char(','));
    };
    scene.find("button")->forceActiveFocus();
    ASSERT_TRUE(scene.find("innerScope")->hasActiveFocus());
    EXPECT_EQ(focusedNames().toStdString(), "button");
    scene.find("plain")->forceActiveFocus();
    EXPECT_EQ(focusedNames().toStdString(), "pane");
}

// A popup without a title (a drop-down list, a list of suggestions) is a part of its window, not a
// dialog: what it holds is told as the window's own. A popup with a title is a dialog named by it.
TEST_F(Components, APopupWithoutATitleLeavesWhatItHoldsToItsWindow)
{
    QQuickItem* root = load(R"(
        import QtQuick.Templates as T
        Item {
            width: 400; height: 300
            T.Popup {
                objectName: "suggestionsPopup"
                modal: true; visible: true; width: 200; height: 100
                contentItem: ListView {
                    objectName: "suggestions"
                    Accessible.role: Accessible.List
                    Accessible.name: "Suggestions"
                }
            }
            T.Popup {
                objectName: "sheet"
                property string title: "Are you sure?"
                modal: true; visible: true; y: 150; width: 200; height: 100
                contentItem: Item { }
            }
        })");
    ASSERT_TRUE(root);
    AccessibilityOn on;
    QAccessibleInterface* window = elementOf(&scene.window);
    QAccessibleInterface* list = elementOf(scene.find("suggestions"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->parent(), window);
    EXPECT_GE(window->indexOfChild(list), 0);
    EXPECT_EQ(window->child(window->indexOfChild(list)), list);

    std::vector<QAccessibleInterface*> all;
    collectAccessible(window, all);
    QStringList dialogs;
    for (QAccessibleInterface* element : all) {
        if (element->role() == QAccessible::Dialog) {
            dialogs << element->text(QAccessible::Name);
        }
    }
    EXPECT_EQ(dialogs, QStringList { QStringLiteral("Are you sure?") });
}

TEST_F(Components, SecureFieldGivesAssistiveTechnologyOnlyWhatIsSeenAndTakesItsTyping)
{
    QQuickItem* field = load(R"(
        BorderedTextField {
            x: 20; y: 20; width: 300
            header: "Password"
            text: "Secret1!"
            type: BorderedTextField.Type.SecureTextField
        })");
    ASSERT_TRUE(field);
    const auto everyElement = [&] {
        std::vector<QAccessibleInterface*> found;
        collectAccessible(QAccessible::queryAccessibleInterface(&scene.window), found);
        return found;
    };
    const auto passwordEdit = [&]() -> QAccessibleInterface* {
        QAccessibleInterface* group = nullptr;
        for (QAccessibleInterface* element : everyElement()) {
            if (element->role() == QAccessible::Grouping && element->text(QAccessible::Name) == u"Password") {
                group = element;
            }
        }
        std::vector<QAccessibleInterface*> inside;
        collectAccessible(group, inside);
        for (QAccessibleInterface* element : inside) {
            if (element->role() == QAccessible::EditableText) {
                return element;
            }
        }
        return nullptr;
    };

    // Masked, nothing anywhere reads the text; shown with the eye, the edit reads it as it is seen,
    // and nothing else does.
    for (const bool shownOnScreen : { false, true }) {
        SCOPED_TRACE(shownOnScreen);
        field->setProperty("isPasswordVisible", shownOnScreen);
        QAccessibleInterface* edit = passwordEdit();
        ASSERT_TRUE(edit) << "no editable text in a group named \"Password\"";
        EXPECT_EQ(edit->text(QAccessible::Name), QStringLiteral("Password"));
        EXPECT_EQ(edit->state().passwordEdit, !shownOnScreen);
        const QChar mask = scene.find("fieldInput")->property("passwordCharacter").toString().front();
        EXPECT_EQ(edit->text(QAccessible::Value), shownOnScreen ? QStringLiteral("Secret1!") : QString(8, mask));
        for (QAccessibleInterface* element : everyElement()) {
            if (element != edit || !shownOnScreen) {
                EXPECT_FALSE(readableOf(element).contains(u"Secret")) << readableOf(element).toStdString();
            }
        }
    }
    field->setProperty("isPasswordVisible", false);
    QAccessibleInterface* edit = passwordEdit();
    ASSERT_TRUE(edit);

    // Typing on the keyboard and through the bus (the input's own editing) reaches the field and
    // leaves nothing readable behind. (The events sent meanwhile are heard over the bus by the
    // scenario test: offscreen, Qt sends none.)
    edit->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    ASSERT_TRUE(scene.find("fieldInput")->hasActiveFocus());
    for (const char key : { 'k', 'q', 'z' }) {
        QTest::keyClick(&scene.window, key);
    }
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Secret1!kqz"));
    EXPECT_EQ(edit->textInterface()->cursorPosition(), 11);
    edit->editableTextInterface()->insertText(0, QStringLiteral("Wv"));
    edit->editableTextInterface()->deleteText(2, 10);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Wvkqz"));
    for (QAccessibleInterface* element : everyElement()) {
        EXPECT_FALSE(readableOf(element).contains(u"kq")) << readableOf(element).toStdString();
    }
    for (const QString& typed : { QStringLiteral("Typed-2"), QStringLiteral("Typed-2"), QString() }) {
        edit->setText(QAccessible::Value, typed);
        EXPECT_EQ(field->property("text").toString(), typed);
        EXPECT_EQ(edit->text(QAccessible::Value).size(), typed.size());
        if (!typed.isEmpty()) {
            EXPECT_FALSE(readableOf(edit).contains(typed)) << readableOf(edit).toStdString();
        }
    }
}

TEST_F(Components, ButtonFieldShowsItsTextAndMenuIconAndReportsClicks)
{
    QQuickItem* field = load(R"(
        BorderedTextField {
            x: 20; y: 20; width: 300
            property int clicks: 0
            textPlaceholder: "never shown"
            type: BorderedTextField.Type.Button
            onClicked: clicks++
        })");
    ASSERT_TRUE(field);
    scene.settle();
    EXPECT_FALSE(scene.find("fieldInput")->isVisible());
    EXPECT_FALSE(scene.find("fieldPlaceholder")->isVisible());
    EXPECT_EQ(sceneRect("fieldMenuIcon").size(), QSizeF(24, 24));
    EXPECT_EQ(sceneRect("fieldMenuIcon").right(), 20 + 300 - 42.0);
    // A click on the gap between the text and the icon counts too.
    QTest::mouseClick(&scene.window, Qt::LeftButton, {}, QPoint(200, 20 + int(field->height() / 2)));
    EXPECT_EQ(field->property("clicks").toInt(), 1);
}

// --- Tab bar

TEST(CustomTabBarModel, HasOneTilePerTitleAndSelectsOnlyExistingTiles)
{
    CustomTabBarModel model;
    QSignalSpy selected(&model, &CustomTabBarModel::selectedIndexChanged);
    model.setTitles({ "Devices", "Partners" });
    model.setIcons({ "devices", "partners", "extra" });
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1), CustomTabBarModel::IconRole).toString(), QStringLiteral("partners"));
    EXPECT_EQ(model.selectedIndex(), 0);
    EXPECT_TRUE(model.data(model.index(0), CustomTabBarModel::SelectedRole).toBool());

    model.select(2);
    model.select(-1);
    model.select(0);
    EXPECT_EQ(selected.count(), 0);
    model.select(1);
    EXPECT_EQ(model.selectedIndex(), 1);
    EXPECT_FALSE(model.data(model.index(0), CustomTabBarModel::SelectedRole).toBool());
    EXPECT_EQ(selected.count(), 1);

    model.setIcons({ "only-one" });
    EXPECT_EQ(model.data(model.index(1), CustomTabBarModel::IconRole).toString(), QString());
}

TEST_F(Components, TabBarBuildsThePageOfTheSelectedTileAndEvenWithoutTiles)
{
    QQuickItem* bar = load(R"(
        CustomTabBar {
            width: 600; height: 400
            titles: []
            icons: []
            content: Component {
                Rectangle { required property int tabIndex; objectName: "page" + tabIndex }
            }
        })");
    ASSERT_TRUE(bar);
    scene.settle();
    EXPECT_TRUE(scene.find("page0"));
    EXPECT_EQ(sceneRect("page0").width(), 600 - 8.0);
}

TEST_F(Components, TabBarRebuildsThePageOnlyWhenAnotherTileIsClicked)
{
    QQuickItem* bar = load(R"(
        CustomTabBar {
            width: 600; height: 400
            titles: ["One", "Two"]
            icons: ["eye", "eye"]
            content: Component {
                Rectangle { required property int tabIndex; objectName: "page" + tabIndex }
            }
        })");
    ASSERT_TRUE(bar);
    scene.settle();
    QQuickItem* first = scene.find("page0");
    ASSERT_TRUE(first);
    click("tile0");
    EXPECT_EQ(scene.find("page0"), first);
    click("tile1");
    test::drainEvents();
    EXPECT_FALSE(scene.find("page0"));
    EXPECT_TRUE(scene.find("page1"));
    EXPECT_EQ(bar->property("selectedIndex").toInt(), 1);
}

// --- Sheet

// A sheet taller than its window keeps within the window, its buttons in view under what it holds,
// which scrolls: the control the focus comes to is brought into view. With room enough it has its
// own size and nothing scrolls. Escape and Return ask for its Cancel and its OK.
TEST_F(Components, SheetKeepsWithinItsWindowWithItsButtonsInViewAndScrollsToTheFocus)
{
    QQuickItem* root = load(R"(
        import QtQuick.Templates as T
        Item {
            id: root
            property int rows: 8
            property int cancels: 0
            property int accepts: 0
            TKSheet {
                objectName: "sheet"
                title: "Days and time"
                visible: true
                padding: 24
                returnAccepts: true
                onCancelRequested: root.cancels++
                onAcceptRequested: root.accepts++
                Repeater {
                    model: root.rows
                    T.Button { required property int index; objectName: "row" + index; width: 200; height: 50 }
                }
                buttons: Row {
                    anchors.right: parent.right
                    T.Button { objectName: "cancel"; width: 60; height: 30 }
                    T.Button { objectName: "ok"; width: 60; height: 30 }
                }
            }
        })");
    ASSERT_TRUE(root);
    auto* sheet = scene.find<QObject>(QStringLiteral("sheet"));
    ASSERT_TRUE(sheet);
    scene.settle();
    const QRectF window(QPointF(), QSizeF(scene.window.size()));
    const auto inWindow = [&](const char* name) {
        QQuickItem* item = scene.find(QString::fromLatin1(name));
        return item ? item->mapRectToScene(item->boundingRect()) : QRectF();
    };
    // 8 rows of 50, 7 gaps of 20, the buttons 20 under them, and the padding: 638 high.
    EXPECT_EQ(sheet->property("implicitHeight").toReal(), 638);
    EXPECT_EQ(sheet->property("height").toReal(), window.height() - 16);
    const QRectF shown = inWindow("sheetScroller");
    for (const char* button : { "cancel", "ok", "row0" }) {
        EXPECT_TRUE(window.contains(inWindow(button))) << button;
    }
    EXPECT_TRUE(sheet->property("scrolls").toBool());
    EXPECT_FALSE(shown.contains(inWindow("row7")));
    EXPECT_TRUE(scene.find("sheetScrollBar")->isVisible());

    // The focus on the last row scrolls it into view, above the buttons; Tab goes on to them.
    scene.find("row6")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&scene.window, Qt::Key_Tab);
    ASSERT_EQ(scene.window.activeFocusItem(), scene.find("row7"));
    scene.settle();
    EXPECT_TRUE(shown.contains(inWindow("row7"))) << "the focused row is not in view";
    EXPECT_LE(inWindow("row7").bottom(), inWindow("cancel").top());
    QTest::keyClick(&scene.window, Qt::Key_Tab);
    EXPECT_EQ(scene.window.activeFocusItem(), scene.find("cancel"));
    EXPECT_TRUE(window.contains(inWindow("cancel")));

    QTest::keyClick(&scene.window, Qt::Key_Escape);
    EXPECT_EQ(root->property("cancels").toInt(), 1);
    // Return where no button has the focus.
    scene.find("sheetContent")->forceActiveFocus();
    QTest::keyClick(&scene.window, Qt::Key_Return);
    EXPECT_EQ(root->property("accepts").toInt(), 1);

    // With room enough (two rows): its own size, centred, nothing scrolls.
    root->setProperty("rows", 2);
    scene.settle();
    EXPECT_EQ(sheet->property("height").toReal(), 218);
    EXPECT_EQ(sheet->property("y").toReal(), std::round((window.height() - 218) / 2));
    EXPECT_FALSE(sheet->property("scrolls").toBool());
    EXPECT_FALSE(scene.find("sheetScrollBar")->isVisible());
}

// --- Option row and spinner

TEST_F(Components, OptionRowReportsClicksAndShowsWhatItIsGiven)
{
    QQuickItem* row = load(R"(
        OptionRow {
            width: 400
            property int clicks: 0
            title: "Block"
            icon: "eye"
            isSelected: true
            showDivider: true
            onClicked: clicks++
        })");
    ASSERT_TRUE(row);
    scene.settle();
    EXPECT_FALSE(scene.find("optionSubtitle")->isVisible());
    EXPECT_TRUE(scene.find("radioMark")->property("source").toString().endsWith("largecircle.fill.circle.svg"));
    click("optionButton");
    EXPECT_EQ(row->property("clicks").toInt(), 1);
    EXPECT_TRUE(row->property("isSelected").toBool());
    EXPECT_EQ(scene.find("optionIcon")->property("color").value<QColor>(), TKColor::purple6());
}

TEST_F(Components, SpinnerTurnsInItsColourAtTheStandardSize)
{
    QQuickItem* spinner = load(R"(MacOSProgressSpinner { color: TKColor.green6 })");
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->width(), 32.0);
    QObject* impl = scene.find("spinner");
    ASSERT_TRUE(impl);
    EXPECT_EQ(impl->property("pen").value<QColor>(), TKColor::green6());
    EXPECT_TRUE(impl->property("running").toBool());
}

} // namespace
} // namespace qst
