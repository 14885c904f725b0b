#include "Quellstay/Components/TKWindow.h"
#include "Quellstay/Components/MyWindow.h"

#include "Async.h"

#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qst {
namespace {

TEST(TKWindow, IsAnUntitled720By480WindowCentredOnItsScreen)
{
    TKWindow window;
    EXPECT_EQ(window.size(), QSize(720, 480));
    EXPECT_TRUE(window.flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(window.flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    const QRect available = window.screen()->availableGeometry();
    EXPECT_LE(std::abs(window.geometry().center().x() - available.center().x()), 1);
    EXPECT_LE(std::abs(window.geometry().center().y() - available.center().y()), 1);
}

// Unlike a TKWindow, a MyWindow is the platform's window as it comes: framed, titled, sized by
// its caller, and parented as asked.
TEST(MyWindow, IsThePlatformsWindowWithItsArgumentsPassedOn)
{
    QQuickWindow parent;
    MyWindow window(&parent);
    EXPECT_EQ(window.parent(), &parent);
    EXPECT_FALSE(window.flags().testFlag(Qt::FramelessWindowHint));
    QQuickWindow plain;
    EXPECT_EQ(window.flags(), plain.flags());
    EXPECT_EQ(window.size(), plain.size());
}

class TKWindowDrag : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A screen with one control in its top-left corner; the rest is background.
        QFile file(dir.filePath(QStringLiteral("Screen.qml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"(
            import QtQuick
            Rectangle {
                color: "white"
                property int presses: 0
                MouseArea { objectName: "control"; width: 100; height: 50; onPressed: parent.presses++ }
            })");
        file.close();
        window.setSource(QUrl::fromLocalFile(file.fileName()));
        ASSERT_EQ(window.status(), QQuickView::Ready);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QTemporaryDir dir;
    TKWindow window;
};

TEST_F(TKWindowDrag, DraggingTheBackgroundMovesTheWindow)
{
    const QPoint start = window.position();
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseMove(&window, QPoint(340, 225));
    EXPECT_EQ(window.position(), start + QPoint(40, 25));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(340, 225));

    // After the release, moving the mouse moves nothing.
    const QPoint after = window.position();
    QTest::mouseMove(&window, QPoint(100, 100));
    EXPECT_EQ(window.position(), after);
}

TEST_F(TKWindowDrag, ControlsKeepTheirPresses)
{
    const QPoint start = window.position();
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(&window, QPoint(60, 40));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(60, 40));
    EXPECT_EQ(window.position(), start);
    EXPECT_EQ(window.rootObject()->property("presses").toInt(), 1);
}

TEST_F(TKWindowDrag, ClosingHidesButKeepsTheWindow)
{
    QPointer<TKWindow> kept(&window);
    window.close();
    test::drainEvents();
    ASSERT_FALSE(kept.isNull());
    EXPECT_FALSE(window.isVisible());
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.status(), QQuickView::Ready);
}

} // namespace
} // namespace qst
