// The header buttons of the borderless windows act on the application's key window, and only on
// it.

#include "QSTToolKit/TKWindowHeader/WindowControls.h"

#include "Async.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace qst {
namespace {

class ApplicationWindowControlsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        key.destroy();
        other.destroy();
    }

    // Shows both windows and makes `key` the one that receives keyboard input.
    void showBoth()
    {
        for (QWindow* window : { &other, &key }) {
            window->resize(200, 100);
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        }
        key.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&key));
        ASSERT_EQ(QGuiApplication::focusWindow(), &key);
    }

    QWindow key;
    QWindow other;
    WindowControls& controls = WindowControls::application();
};

TEST_F(ApplicationWindowControlsTest, CloseClosesTheKeyWindowOnly)
{
    showBoth();
    controls.closeKeyWindow();
    EXPECT_FALSE(key.isVisible());
    EXPECT_TRUE(other.isVisible());
}

TEST_F(ApplicationWindowControlsTest, MinimiseMinimisesTheKeyWindowOnly)
{
    showBoth();
    controls.minimizeKeyWindow();
    EXPECT_TRUE(test::waitUntil([this] { return key.windowStates().testFlag(Qt::WindowMinimized); }));
    EXPECT_FALSE(other.windowStates().testFlag(Qt::WindowMinimized));
}

} // namespace
} // namespace qst
