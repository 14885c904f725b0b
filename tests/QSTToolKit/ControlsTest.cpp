#include "QSTToolKit/ModalGuard.h"
#include "QSTToolKit/QmlModuleImportPath.h"
#include "QSTToolKit/TKColor.h"

#include "Async.h"
#include "Contrast.h"
#include "FocusChain.h"
#include "KeyboardWalk.h"
#include "OffscreenByDefault.h"
#include "QmlScene.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtMath>

#include <gtest/gtest.h>

#include <functional>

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

// A disabled button, by its state or disabled itself (as pages disable their "Next"), ignores
// presses and looks disabled: another picture than the enabled button's, its caption as readable
// as the other texts.
TEST_F(Controls, DisabledRoundedButtonLooksDisabledAndIgnoresPresses)
{
    for (const char* disabling : { "buttonState: TKRoundedButton.State.Disabled", "enabled: false" }) {
        SCOPED_TRACE(disabling);
        test::QmlScene local;
        addQmlModuleImportPath(local.engine);
        QQuickItem* root = local.load(QByteArray(R"(
            import QtQuick
            import QSTToolKit
            Rectangle {
                width: 400; height: 120
                color: TKColor.backgroundLight
                TKRoundedButton {
                    objectName: "on"
                    x: 20; y: 20; width: 148; height: 40
                    text: "Save"; stroke: 2; cornerRadius: 25
                    foregroundColor: TKColor.purple6; backgroundColor: TKColor.backgroundLight; strokeColor: TKColor.purple6
                }
                TKRoundedButton {
                    objectName: "off"
                    x: 220; y: 20; width: 148; height: 40
                    text: "Save"; stroke: 2; cornerRadius: 25
                    foregroundColor: TKColor.purple6; backgroundColor: TKColor.backgroundLight; strokeColor: TKColor.purple6
                    )")
            + disabling + R"(
                }
            })");
        ASSERT_TRUE(root);
        QQuickItem* on = local.find("on");
        QQuickItem* off = local.find("off");
        QSignalSpy clicked(off, SIGNAL(clicked()));
        QTest::mouseClick(&local.window, Qt::LeftButton, {}, test::QmlScene::centreOf(off));
        EXPECT_EQ(clicked.count(), 0);
        EXPECT_FALSE(off->isEnabled());

        QQuickItem* caption = test::QmlScene::findItem(off, QStringLiteral("caption"));
        QQuickItem* fill = test::QmlScene::findItem(off, QStringLiteral("fill"));
        ASSERT_TRUE(caption && fill);
        const QColor text = caption->property("color").value<QColor>();
        const QColor ground = fill->property("color").value<QColor>();
        EXPECT_EQ(text, TKColor::gray5());
        EXPECT_GE(test::contrast(text, ground), 4.5) << "the caption reads as the other texts do";

        // The two buttons' pictures, pixel by pixel: the disabled one differs in much of its box.
        const QImage picture = local.settle();
        const qreal ratio = qreal(picture.width()) / local.window.width();
        const QRect onBox = QRectF(on->mapRectToScene(QRectF(0, 0, on->width(), on->height())).topLeft() * ratio,
            QSizeF(on->width(), on->height()) * ratio)
                                .toRect();
        const QPoint shift = (off->mapToScene(QPointF(0, 0)) * ratio).toPoint() - onBox.topLeft();
        int differing = 0;
        for (int y = onBox.top(); y <= onBox.bottom(); ++y) {
            for (int x = onBox.left(); x <= onBox.right(); ++x) {
                if (test::contrast(picture.pixelColor(x, y), picture.pixelColor(x + shift.x(), y + shift.y())) > 1.1) {
                    ++differing;
                }
            }
        }
        EXPECT_GT(differing, onBox.width() * onBox.height() / 20) << "the disabled button looks like the enabled one";
    }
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

// A ticked box looks the same wherever it falls on the screen's pixels: at a scale such as 1.5 a
// point is a pixel and a half, and a box half-way across a pixel must not grow a pixel at its
// bottom or right.
TEST_F(Controls, ATickedBoxIsDrawnAlikeWhereverItFalls)
{
    QQuickItem* column = scene.load(R"(
        import QtQuick
        import QSTToolKit
        Item {
            width: 200; height: 120
            TKCheckboxToggleStyle { objectName: "even"; x: 10; y: 10; checked: true; text: "Everywhere" }
            TKCheckboxToggleStyle { objectName: "odd"; x: 61; y: 41; checked: true; text: "Everywhere" }
        })");
    ASSERT_TRUE(column);
    QImage image;
    qreal ratio = 1;
    // The box's pixels, around it, from where its box starts on the screen.
    const auto pixels = [&](const char* name) {
        QQuickItem* box = test::QmlScene::findItem(scene.find(name), QStringLiteral("box"));
        const QPointF corner = box->mapToScene(QPointF(0, 0)) * ratio;
        const int size = qCeil(box->width() * ratio) + 4;
        const QPoint start(qRound(corner.x()) - 2, qRound(corner.y()) - 2);
        QImage patch(size, size, QImage::Format_ARGB32);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                patch.setPixelColor(x, y, image.pixelColor(start + QPoint(x, y)));
            }
        }
        return patch;
    };
    const auto count = [](const QImage& patch, const std::function<bool(QPoint)>& counts) {
        int found = 0;
        for (int y = 0; y < patch.height(); ++y) {
            for (int x = 0; x < patch.width(); ++x) {
                found += counts(QPoint(x, y)) ? 1 : 0;
            }
        }
        return found;
    };
    // Once both boxes are drawn (each is a picture, painted at the next frame): most of their 14
    // points by 14 are their colour.
    QImage even;
    QImage odd;
    const auto drawn = [&](const QImage& patch) {
        return count(patch, [&](QPoint at) { return patch.pixelColor(at) == TKColor::purple6(); })
            > int(14 * 14 * ratio * ratio / 2);
    };
    ASSERT_TRUE(test::waitUntil([&] {
        image = scene.settle();
        // Pixels per point (an offscreen grab does not always say).
        ratio = qreal(image.width()) / scene.window.width();
        even = pixels("even");
        odd = pixels("odd");
        return drawn(even) && drawn(odd);
    }));
    const int different = count(even, [&](QPoint at) { return even.pixelColor(at) != odd.pixelColor(at); });
    EXPECT_EQ(different, 0) << "of " << even.width() * even.height() << " pixels";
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
            // The focus as Tab gives it (the field's own takeFocus() gave it for no reason of the
            // keyboard's, which shows no mark on a button).
            control->setFocus(false);
            control->forceActiveFocus(Qt::TabFocusReason);
            EXPECT_GE(test::focusMarkContrast(local.window, control), 3.0) << "no focus mark that stands out";
        }
    }
}

// Whether a focus mark shows below `root`: a toolkit focus ring, an option row's frame, or a
// button field's focused border.
bool focusMarkShown(QQuickItem* root)
{
    for (const char* name : { "focusRing", "optionFocusFrame" }) {
        if (QQuickItem* mark = test::QmlScene::findItem(root, QString::fromLatin1(name)); mark && mark->isVisible()) {
            return true;
        }
    }
    QQuickItem* border = test::QmlScene::findItem(root, QStringLiteral("fieldBorder"));
    return border && border->property("lineWidth").toReal() > 1;
}

// The focus mark of every control of the kit that shows one is the keyboard's: a click leaves
// none (also on a control the keyboard had reached), Tab shows it. A ring inside a row keeps
// clear of the row's text; a round control's ring is round.
TEST_F(Controls, FocusedControlsShowTheirRingForTheKeyboardOnly)
{
    struct Case {
        const char* name;
        const char* qml; // the control, named "control" (or holding it), after a "before" button
        const char* focused; // the object name of what takes the focus
        bool round;
    };
    const Case cases[] = {
        { "rounded button", R"(TKRoundedButton { objectName: "control"; width: 148; height: 40; text: "OK" })",
            "control", false },
        { "option row",
            R"(OptionRow { width: 300; title: "Stay for too long"; subtitle: "A limit"; icon: "clock-icon" })",
            "optionButton", false },
        { "switch", R"(TKToggleStyle { objectName: "control" })", "control", false },
        { "check box", R"(TKCheckboxToggleStyle { objectName: "control"; text: "Sunday" })", "control", false },
        { "button field",
            R"(BorderedTextField { width: 200; type: BorderedTextField.Type.Button; text: "1 hour"; header: "Time" })",
            "fieldMenuButton", false },
        // A row of a list with its ring drawn inside, as the wait times are.
        { "row with the ring inside", R"(T.AbstractButton {
              objectName: "control"; width: 200; padding: 4; text: "15 minutes"
              implicitHeight: implicitContentHeight + topPadding + bottomPadding
              contentItem: Text { text: parent.text; font: TKFont.interRegular16 }
              TKFocusRing { radius: 5; offset: -1 } })",
            "control", false },
        // A link whose text reaches its edges, and a tab whose title is as wide as it: the ring
        // keeps clear of the text all the same.
        { "link", R"(T.AbstractButton {
              objectName: "control"; text: "Forgot password"
              implicitWidth: implicitContentWidth; implicitHeight: implicitContentHeight
              contentItem: Text { text: parent.text; font: TKFont.interMedium14; color: TKColor.purple6 }
              TKFocusRing { radius: 4 } })",
            "control", false },
        { "tab", R"(T.AbstractButton {
              objectName: "control"; text: "Block & Monitor"
              implicitWidth: Math.max(64, implicitContentWidth); implicitHeight: implicitContentHeight
              contentItem: Column {
                  spacing: 4
                  Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 64; height: 32; radius: 16; color: TKColor.backgroundMedium }
                  Text { anchors.horizontalCenter: parent.horizontalCenter; text: "Block & Monitor"; font: TKFont.interMedium12 }
              }
              TKFocusRing { radius: 8 } })",
            "control", false },
        { "round button", R"(T.AbstractButton {
              objectName: "control"; width: 40; height: 40
              background: Rectangle { radius: 20; color: TKColor.purple6 }
              TKFocusRing { } })",
            "control", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::QmlScene local;
        addQmlModuleImportPath(local.engine);
        ModalGuard::install(&local.window);
        QQuickItem* root = local.load(QByteArray(R"(
            import QtQuick
            import QtQuick.Templates as T
            import QSTToolKit
            Rectangle {
                width: 400; height: 200
                color: "white"
                TKRoundedButton { objectName: "before"; x: 20; y: 10; width: 100; height: 40; text: "Before" }
                Item {
                    objectName: "holder"
                    x: 40; y: 80; width: 320; height: 100
                    )")
            + c.qml + R"(
                }
            })");
        ASSERT_TRUE(root);
        ASSERT_TRUE(test::activate(local.window));
        local.settle();
        QQuickItem* control = local.find(QString::fromLatin1(c.focused));
        QQuickItem* before = local.find("before");
        QQuickItem* holder = local.find("holder");
        ASSERT_TRUE(control && before && holder);

        QTest::mouseClick(&local.window, Qt::LeftButton, {}, test::QmlScene::centreOf(control));
        EXPECT_EQ(local.window.activeFocusItem(), control) << "a click gives it the focus";
        EXPECT_FALSE(focusMarkShown(holder)) << "a ring after a click";

        before->forceActiveFocus(Qt::TabFocusReason);
        test::pressTab(local.window);
        ASSERT_EQ(local.window.activeFocusItem(), control);
        EXPECT_TRUE(focusMarkShown(holder)) << "no ring after Tab";
        EXPECT_GE(test::focusMarkContrast(local.window, control), 3.0);
        if (test::focusRingOf(control)) {
            test::expectClearRing(local.window, control);
        }

        if (QQuickItem* ring = test::QmlScene::findItem(control, QStringLiteral("focusRing"))) {
            // Drawn (partly) inside the control, its inner edge (inside its 3 points of lines) stays a
            // point clear of every text of the control.
            const QRectF inner
                = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height())).adjusted(3, 3, -3, -3);
            for (QQuickItem* text : control->findChildren<QQuickItem*>()) {
                if (ring->x() > -3 && text->inherits("QQuickText") && text->isVisible()
                    && !text->property("text").toString().isEmpty()) {
                    const QRectF box = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
                    EXPECT_TRUE(inner.adjusted(1, 1, -1, -1).contains(box))
                        << "the ring touches the text: ring inside " << inner.x() << "," << inner.y() << " "
                        << inner.width() << "x" << inner.height() << ", text " << box.x() << "," << box.y() << " "
                        << box.width() << "x" << box.height();
                }
            }
            if (c.round) {
                QQuickItem* line = test::QmlScene::findItem(ring, QStringLiteral("focusRingLine"));
                ASSERT_TRUE(line);
                EXPECT_GE(line->property("radius").toReal(), line->width() / 2) << "a square ring round a round button";
            }
        }

        // A click on the control the keyboard reached takes the ring off.
        QTest::mouseClick(&local.window, Qt::LeftButton, {}, test::QmlScene::centreOf(control));
        EXPECT_EQ(local.window.activeFocusItem(), control);
        EXPECT_FALSE(focusMarkShown(holder)) << "the ring stays after a click";
    }
}

} // namespace
} // namespace qst
