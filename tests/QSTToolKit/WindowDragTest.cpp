// A window moved by a drag of its background or header: a press alone never moves it, the move
// starts after the drag distance with the button held, and it ends with the release.

#include "QSTToolKit/TKWindowHeader/WindowDrag.h"

#include "FakeWindowControls.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace qst {
namespace {

class WindowDragTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.setGeometry(100, 100, 300, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        start = window.position();
    }

    QWindow window;
    test::FakeWindowControls controls;
    WindowDrag drag { controls };
    QPoint start;
    const QPointF pressedAt { 250, 180 };
    const int distance = QGuiApplication::styleHints()->startDragDistance();
};

TEST_F(WindowDragTest, APressAloneOrAMoveUnderTheDragDistanceMovesNothing)
{
    drag.press(window, pressedAt);
    EXPECT_TRUE(drag.release());
    EXPECT_FALSE(drag.move(pressedAt + QPointF(120, 90), Qt::LeftButton)) << "the release ended it";

    drag.press(window, pressedAt);
    EXPECT_TRUE(drag.move(pressedAt + QPointF(distance - 1, 0), Qt::LeftButton));
    EXPECT_FALSE(drag.isMoving());
    EXPECT_TRUE(drag.release());
    EXPECT_TRUE(controls.calls.empty());
    EXPECT_EQ(window.position(), start);
}

TEST_F(WindowDragTest, ADragLetsTheWindowSystemMoveTheWindowOnce)
{
    drag.press(window, pressedAt);
    EXPECT_TRUE(drag.move(pressedAt + QPointF(distance, 0), Qt::LeftButton));
    EXPECT_TRUE(drag.isMoving());
    EXPECT_TRUE(drag.move(pressedAt + QPointF(60, 40), Qt::LeftButton));
    EXPECT_EQ(controls.calls, std::vector<std::string> { "move" });
    EXPECT_EQ(controls.movedWindow, &window);
    EXPECT_EQ(window.position(), start) << "the window system moves it";
    EXPECT_TRUE(drag.release());
    EXPECT_FALSE(drag.isActive());
}

// Where the window system does not move it, the window follows the pointer while the button is
// held, and stops at the release or at a move that says the button is no longer held.
TEST_F(WindowDragTest, WithoutTheWindowSystemTheWindowMovesItselfUntilTheRelease)
{
    controls.moveSucceeds = false;
    drag.press(window, pressedAt);
    drag.move(pressedAt + QPointF(60, 40), Qt::LeftButton);
    EXPECT_EQ(window.position(), start + QPoint(60, 40));
    drag.move(pressedAt + QPointF(-30, 25), Qt::LeftButton);
    EXPECT_EQ(window.position(), start + QPoint(-30, 25));
    EXPECT_TRUE(drag.release());
    EXPECT_FALSE(drag.move(pressedAt + QPointF(200, 200), Qt::LeftButton));
    EXPECT_EQ(window.position(), start + QPoint(-30, 25));

    // A release that went elsewhere: the first move without the button ends the drag.
    const QPoint before = window.position();
    drag.press(window, pressedAt);
    drag.move(pressedAt + QPointF(50, 0), Qt::LeftButton);
    EXPECT_FALSE(drag.move(pressedAt + QPointF(150, 0), Qt::NoButton));
    EXPECT_FALSE(drag.isActive());
    EXPECT_EQ(window.position(), before + QPoint(50, 0));
}

} // namespace
} // namespace qst
