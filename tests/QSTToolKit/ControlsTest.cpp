#include "QSTToolKit/QmlModuleImportPath.h"
#include "QSTToolKit/TKColor.h"

#include "Async.h"
#include "FocusChain.h"
#include "OffscreenByDefault.h"
#include "QmlScene.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qst {
namespace {

class Controls : public ::testing::Test {
protected:
    void SetUp() override { addQmlModuleImportPath(scene.engine); }

    QColor colourOf(const char* objectName, const char* property = "color")
    {
        QObject* item = scene.find(QString::fromLatin1(objectName));
        return item ? item->property(property).value<QColor>() : QColor();
    }

    static QObject* border(QQuickItem* rectangle) { return rectangle->property("border").value<QObject*>(); }

    test::QmlScene scene;
};

TEST_F(Controls, RoundedButtonRunsItsActionOncePerClick)
{
    QQuickItem* button = scene.load(R"(
        import QtQuick
        import QSTToolKit
        TKRoundedButton {
            x: 20; y: 20; width: 148; height: 40
            text: "Close"; stroke: 2; cornerRadius: 25
            foregroundColor: TKColor.gray1; backgroundColor: TKColor.purple6; strokeColor: TKColor.gray4
        })");
    ASSERT_TRUE(button);
    QSignalSpy clicked(button, SIGNAL(clicked()));
    QTest::mouseClick(&scene.window, Qt::LeftButton, {}, test::QmlScene::centreOf(button));
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseClick(&scene.window, Qt::LeftButton, {}, test::QmlScene::centreOf(button));
    EXPECT_EQ(clicked.count(), 2);

    EXPECT_EQ(colourOf("caption"), TKColor::gray1());
    EXPECT_EQ(colourOf("fill"), TKColor::purple6());
    auto* outline = scene.find("outline");
    EXPECT_EQ(border(outline)->property("width").toReal(), 2.0);
    EXPECT_EQ(border(outline)->property("color").value<QColor>(), TKColor::gray4());
}

TEST_F(Controls, DisabledRoundedButtonLooksDisabledAndIgnoresPresses)
{
    QQuickItem* button = scene.load(R"(
        import QtQuick
        import QSTToolKit
        TKRoundedButton {
            x: 20; y: 20; width: 148; height: 40
            buttonState: TKRoundedButton.State.Disabled
            text: "Save"; stroke: 2; cornerRadius: 25
            foregroundColor: TKColor.gray1; backgroundColor: TKColor.purple6; strokeColor: TKColor.gray4
        })");
    ASSERT_TRUE(button);
    QSignalSpy clicked(button, SIGNAL(clicked()));
    QTest::mouseClick(&scene.window, Qt::LeftButton, {}, test::QmlScene::centreOf(button));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(colourOf("caption"), TKColor::lightGray());
    EXPECT_EQ(colourOf("fill"), TKColor::backgroundMedium());
    EXPECT_EQ(border(scene.find("outline"))->property("width").toReal(), 0.0);
}

TEST_F(Controls, RoundedButtonFillIsACapsuleInsideTheRoundedOutline)
{
    QQuickItem* button = scene.load(R"(
        import QtQuick
        import QSTToolKit
        TKRoundedButton { width: 200; height: 50; text: "Go"; cornerRadius: 8 })");
    ASSERT_TRUE(button);
    EXPECT_EQ(scene.find("fill")->property("radius").toReal(), 25.0);
    EXPECT_EQ(scene.find("outline")->property("radius").toReal(), 8.0);
}

TEST_F(Controls, RoundedButtonWithOnlyALeftIconKeepsTheSpacingBeforeTheEmptyCaption)
{
    QTemporaryDir dir;
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::black);
    const QString path = dir.filePath(QStringLiteral("icon.png"));
    ASSERT_TRUE(icon.save(path));

    QQuickItem* button = scene.load(QStringLiteral(R"(
        import QtQuick
        import QSTToolKit
        TKRoundedButton {
            width: 120; height: 40
            leftIcon: "%1"; leftIconForegroundColor: "red"; leftIconFrame: Qt.size(16, 16)
        })")
                                        .arg(QUrl::fromLocalFile(path).toString())
                                        .toUtf8());
    ASSERT_TRUE(button);
    scene.settle();
    QQuickItem* left = scene.find("leftIcon");
    QQuickItem* caption = scene.find("caption");
    ASSERT_TRUE(left && caption);
    EXPECT_TRUE(left->isVisible());
    EXPECT_EQ(left->width(), 16.0);
    EXPECT_EQ(caption->property("text").toString(), QString());
    EXPECT_EQ(caption->x() - (left->x() + left->width()), 10.0);
    EXPECT_FALSE(scene.find("rightIcon")->isVisible());
}

TEST_F(Controls, ToggleSlidesItsKnobAcrossWhenClicked)
{
    QQuickItem* toggle = scene.load(R"(
        import QtQuick
        import QSTToolKit
        TKToggleStyle { x: 10; y: 10; activeColor: TKColor.purple6; text: "never shown" })");
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->width(), 39.0);
    EXPECT_EQ(toggle->height(), 24.0);
    QQuickItem* knob = scene.find("knob");
    QQuickItem* track = scene.find("track");
    ASSERT_TRUE(knob && track);

    // Off: a grey 12-point knob 8 points left of centre on the light track.
    EXPECT_FALSE(toggle->property("checked").toBool());
    EXPECT_EQ(knob->width(), 12.0);
    EXPECT_EQ(knob->x() + knob->width() / 2, 39.0 / 2 - 8);
    EXPECT_EQ(colourOf("knob"), TKColor::gray4());
    EXPECT_EQ(colourOf("track"), QColor(230, 224, 233));

    QTest::mouseClick(&scene.window, Qt::LeftButton, {}, test::QmlScene::centreOf(toggle));
    EXPECT_TRUE(toggle->property("checked").toBool());
    // On, once the animation settles: a white 16-point knob 8 points right of centre.
    EXPECT_TRUE(
        test::waitUntil([&] { return knob->width() == 16.0 && knob->x() + knob->width() / 2 == 39.0 / 2 + 8; }));
    EXPECT_TRUE(test::waitUntil([&] { return colourOf("knob") == QColor(Qt::white); }));
    EXPECT_EQ(colourOf("track"), TKColor::purple6());
    EXPECT_FALSE(scene.find("label"));
}

TEST_F(Controls, CheckboxTogglesFromItsLabelToo)
{
    QQuickItem* checkbox = scene.load(R"(
        import QtQuick
        import QSTToolKit
        TKCheckboxToggleStyle { x: 10; y: 10; text: "Google Chrome" })");
    ASSERT_TRUE(checkbox);
    QQuickItem* label = scene.find("label");
    ASSERT_TRUE(label);
    EXPECT_GT(checkbox->width(), 16.0 + 8.0);
    EXPECT_EQ(scene.find("box")->property("tint").value<QColor>(), TKColor::gray5());

    // A click near the end of the label, well right of the box.
    const QPoint onLabel = checkbox->mapToScene(QPointF(checkbox->width() - 4, checkbox->height() / 2)).toPoint();
    QTest::mouseClick(&scene.window, Qt::LeftButton, {}, onLabel);
    EXPECT_TRUE(checkbox->property("checked").toBool());
    EXPECT_EQ(scene.find("box")->property("tint").value<QColor>(), TKColor::purple6());
    EXPECT_TRUE(scene.find("checkmark")->isVisible());

    QTest::mouseClick(&scene.window, Qt::LeftButton, {}, test::QmlScene::centreOf(scene.find("box")));
    EXPECT_FALSE(checkbox->property("checked").toBool());
}

// Every control of the kit that takes the focus: pressed by Return and Enter as by Space, and
// its focus mark standing out at 3:1 or more on a light ground and on a dark one.
TEST_F(Controls, FocusedControlsArePressedByReturnAndShowTheirFocus)
{
    struct Case {
        const char* name;
        const char* qml; // one control named "control", with a `pressed` counter in the scene
        const char* pressedBy;
    };
    const Case cases[] = {
        { "rounded button", R"(TKRoundedButton {
              objectName: "control"; width: 148; height: 40; text: "Save"
              backgroundColor: TKColor.purple6; strokeColor: TKColor.purple6; foregroundColor: TKColor.gray1
              onClicked: scene.pressed++ })",
            "clicked" },
        { "button field", R"(BorderedTextField {
              id: field; width: 200; type: BorderedTextField.Type.Button; text: "1 hour"; header: "Time"
              onClicked: scene.pressed++
              Component.onCompleted: field.takeFocus() })",
            "clicked" },
        { "eye button", R"(BorderedTextField {
              width: 200; type: BorderedTextField.Type.SecureTextField; header: "Password"
              onIsPasswordVisibleChanged: scene.pressed++ })",
            "eye" },
        { "switch", R"(TKToggleStyle {
              objectName: "control"
              onToggled: scene.pressed++ })",
            "toggled" },
        { "check box", R"(TKCheckboxToggleStyle {
              objectName: "control"; text: "Sunday"
              onToggled: scene.pressed++ })",
            "toggled" },
        { "navigation back", R"(TKNavigationHeader {
              width: 300; height: 100; title: "Page"
              onBackClicked: scene.pressed++ })",
            "back" },
    };
    for (const char* ground : { "white", "#2A1A5E" }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on " + ground);
            test::QmlScene local;
            addQmlModuleImportPath(local.engine);
            QQuickItem* root = local.load(QByteArray(R"(
                import QtQuick
                import QSTToolKit
                Rectangle {
                    id: scene
                    property int pressed: 0
                    width: 400; height: 300
                    color: ")")
                + ground + R"("
                    Item {
                        x: 40; y: 40; width: 300; height: 200
                        )"
                + c.qml + R"(
                    }
                })");
            ASSERT_TRUE(root);
            local.settle();
            QQuickItem* control = nullptr;
            if (std::string(c.pressedBy) == "eye") {
                control = local.find("fieldEyeButton");
            } else if (std::string(c.pressedBy) == "back") {
                control = local.find("backButton");
            } else if (std::string(c.name) == "button field") {
                control = local.find("fieldMenuButton");
            } else {
                control = local.find("control");
            }
            ASSERT_TRUE(control);
            control->forceActiveFocus(Qt::TabFocusReason);
            ASSERT_TRUE(control->hasActiveFocus());
            const bool toggles = std::string(c.pressedBy) == "toggled";
            int expected = 0;
            for (const Qt::Key key : { Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter }) {
                QTest::keyClick(&local.window, key);
                // A switch toggles by Space only: Return sends a form, it does not flip a choice.
                if (!toggles || key == Qt::Key_Space) {
                    ++expected;
                }
                EXPECT_EQ(root->property("pressed").toInt(), expected) << "key " << key;
            }
            control->forceActiveFocus(Qt::TabFocusReason);
            EXPECT_GE(test::focusMarkContrast(local.window, control), 3.0) << "no focus mark that stands out";
        }
    }
}

} // namespace
} // namespace qst
