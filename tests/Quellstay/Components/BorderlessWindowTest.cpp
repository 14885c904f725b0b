#include "Quellstay/Components/BorderlessWindow.h"
#include "QSTToolKit/QmlModuleImportPath.h"

#include "Async.h"
#include "QmlScene.h"

#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qst {
namespace {

// A search field at (50, 40) of 200 x 30 in a 400 x 300 host with a click counter behind it; the
// suggestions are 120 x 80.
QByteArray hostQml(const char* behavior, const char* anchor = "Qt.point(1, 1)",
    const char* windowAnchor = "Qt.point(1, 0)", const char* offset = "Qt.point(0, 0)")
{
    return QStringLiteral(R"(
        import QtQuick
        import Quellstay.Components
        Item {
            width: 400; height: 300
            property int hostClicks: 0
            property int suggestionClicks: 0
            MouseArea { anchors.fill: parent; onClicked: parent.hostClicks++ }
            Item {
                objectName: "field"
                x: 50; y: 40; width: 200; height: 30
                BorderlessWindow {
                    objectName: "popup"
                    anchors.fill: parent
                    behavior: BorderlessWindow.%1
                    anchor: %2
                    windowAnchor: %3
                    windowOffset: %4
                    content: Component {
                        Rectangle {
                            implicitWidth: 120; implicitHeight: 80; color: "red"
                            MouseArea { anchors.fill: parent; onClicked: suggestionClicks++ }
                        }
                    }
                }
            }
        })")
        .arg(QLatin1String(behavior), QLatin1String(anchor), QLatin1String(windowAnchor), QLatin1String(offset))
        .toUtf8();
}

class Borderless : public ::testing::Test {
protected:
    void load(const QByteArray& qml)
    {
        addQmlModuleImportPath(scene.engine);
        scene.window.setPosition(100, 100);
        root = scene.load(qml);
        ASSERT_TRUE(root);
        popup = scene.find<BorderlessWindow>(QStringLiteral("popup"));
        ASSERT_TRUE(popup);
        child = popup->childWindow();
    }

    void open()
    {
        popup->setProperty("isVisible", true);
        ASSERT_TRUE(child->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(child));
    }

    bool dismissed()
    {
        return test::waitUntil([&] { return !child->isVisible(); });
    }

    int hostClicks() const { return root->property("hostClicks").toInt(); }

    test::QmlScene scene;
    QQuickItem* root = nullptr;
    BorderlessWindow* popup = nullptr;
    QQuickWindow* child = nullptr;
};

TEST_F(Borderless, PinsTheChildWindowToTheAnchorAndFollowsTheHost)
{
    load(hostQml("ApplicationDefined"));
    open();
    EXPECT_EQ(child->size(), QSize(120, 80));
    // Top-right corner of the child on the bottom-right corner of the field.
    EXPECT_EQ(child->geometry().topLeft() + QPoint(120, 0), QPoint(100 + 50 + 200, 100 + 40 + 30));
    EXPECT_EQ(child->transientParent(), &scene.window);

    scene.window.setPosition(130, 160);
    EXPECT_TRUE(
        test::waitUntil([&] { return child->geometry().topLeft() + QPoint(120, 0) == QPoint(130 + 250, 160 + 70); }));
}

TEST_F(Borderless, OffsetsMoveThePinnedPointRightAndDown)
{
    const std::tuple<const char*, QPoint> cases[] = {
        { "Qt.point(0, 8)", QPoint(0, 8) },
        { "Qt.point(8, 0)", QPoint(8, 0) },
    };
    for (const auto& [offset, expected] : cases) {
        SCOPED_TRACE(offset);
        test::QmlScene local;
        addQmlModuleImportPath(local.engine);
        local.window.setPosition(100, 100);
        ASSERT_TRUE(local.load(hostQml("ApplicationDefined", "Qt.point(0, 1)", "Qt.point(0, 0)", offset)));
        auto* shown = local.find<BorderlessWindow>(QStringLiteral("popup"));
        shown->setProperty("isVisible", true);
        EXPECT_EQ(shown->childWindow()->position(), QPoint(150, 170) + expected);
    }
}

TEST_F(Borderless, TransientHidesOnAClickOutsideAndSwallowsIt)
{
    load(hostQml("Transient"));
    open();
    QSignalSpy changed(popup, &BorderlessWindow::isVisibleChanged);

    // A click in the child window itself keeps it and reaches its content.
    QTest::mouseClick(child, Qt::LeftButton, {}, QPoint(60, 40));
    EXPECT_EQ(root->property("suggestionClicks").toInt(), 1);
    EXPECT_TRUE(child->isVisible());

    QTest::mouseClick(&scene.window, Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_FALSE(popup->property("isVisible").toBool());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(dismissed());
    EXPECT_EQ(hostClicks(), 0);

    QTest::mouseClick(&scene.window, Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_EQ(hostClicks(), 1);
}

TEST_F(Borderless, SemitransientKeepsItForClicksInTheHostWindowOnly)
{
    load(hostQml("Semitransient"));
    open();
    QTest::mouseClick(&scene.window, Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_EQ(hostClicks(), 1);
    EXPECT_TRUE(popup->property("isVisible").toBool());
    EXPECT_TRUE(child->isVisible());

    test::QmlScene other;
    QQuickItem* otherRoot = other.load(R"(
        import QtQuick
        Item { width: 200; height: 100; property int clicks: 0; MouseArea { anchors.fill: parent; onClicked: parent.clicks++ } })");
    ASSERT_TRUE(otherRoot);
    QTest::mouseClick(&other.window, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(otherRoot->property("clicks").toInt(), 0);
    EXPECT_FALSE(popup->property("isVisible").toBool());
    EXPECT_TRUE(dismissed());
}

TEST_F(Borderless, ApplicationDefinedIgnoresClicks)
{
    load(hostQml("ApplicationDefined"));
    open();
    test::QmlScene other;
    ASSERT_TRUE(other.load("import QtQuick\nItem { width: 200; height: 100 }"));
    QTest::mouseClick(&scene.window, Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseClick(&other.window, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(hostClicks(), 1);
    EXPECT_TRUE(popup->property("isVisible").toBool());
    EXPECT_TRUE(child->isVisible());
}

TEST_F(Borderless, HidingFadesOutThenDetachesAndShowingTwiceChangesNothing)
{
    load(hostQml("ApplicationDefined"));
    open();
    const QRect placed = child->geometry();
    popup->setProperty("isVisible", true);
    EXPECT_EQ(child->geometry(), placed);
    EXPECT_EQ(child->opacity(), 1.0);

    popup->setProperty("isVisible", false);
    EXPECT_TRUE(child->isVisible());
    EXPECT_TRUE(test::waitUntil([&] { return child->opacity() < 1.0 || !child->isVisible(); }));
    EXPECT_TRUE(dismissed());
    EXPECT_EQ(child->transientParent(), nullptr);

    // Shown again: opaque, above the host again.
    open();
    EXPECT_EQ(child->opacity(), 1.0);
    EXPECT_EQ(child->transientParent(), &scene.window);
}

TEST_F(Borderless, WantedAgainWhileFadingOutItStays)
{
    load(hostQml("ApplicationDefined"));
    open();
    popup->setProperty("isVisible", false);
    popup->setProperty("isVisible", true);
    EXPECT_EQ(child->opacity(), 1.0);
    int rounds = 0;
    test::waitUntil([&] { return ++rounds > 30; });
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(child->opacity(), 1.0);
}

TEST_F(Borderless, TheApplicationGoingInactiveHidesItWithoutChangingIsVisible)
{
    load(hostQml("ApplicationDefined"));
    open();
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(child->isVisible());
    EXPECT_TRUE(popup->property("isVisible").toBool());
    popup->updateWindow();
    EXPECT_FALSE(child->isVisible());

    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(child->isVisible());
}

} // namespace
} // namespace qst
