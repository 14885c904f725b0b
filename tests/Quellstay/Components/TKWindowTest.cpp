#include "Quellstay/Components/TKWindow.h"
#include "Quellstay/Components/MyWindow.h"

#include "QSTPlatform/linux/X11Compositing.h"

#include "Async.h"
#include "OffscreenByDefault.h"
#include "X11Probe.h"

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

// Off X11 (a Wayland desktop composites; the offscreen pictures of the pages) a window keeps a
// clear ground, for the pages' rounded corners.
TEST(TKWindow, HasAClearGroundOffX11)
{
    if (!test::withoutX11()) {
        GTEST_SKIP() << "Qt runs on X11 (TKWindowOnX11 tests it there)";
    }
    TKWindow window;
    EXPECT_EQ(window.color().alpha(), 0);
    EXPECT_EQ(window.format().alphaBufferSize(), 8);
}

// On X11 a window has an alpha channel only while a compositing manager runs as it is made: the
// X server keeps such a window apart from the screen otherwise, and pictures of the screen
// (GetImage on the root) can show another window in its place. One made before the compositing
// manager ends keeps its alpha; the next one is opaque.
TEST(TKWindowOnX11, HasAnAlphaChannelOnlyWhileACompositingManagerRunsAsItIsMade)
{
    if (const auto reason = test::withoutX11()) {
        GTEST_SKIP() << *reason;
    }
    test::X11Probe probe;
    ASSERT_TRUE(probe.ok());
    const int rootDepth = probe.depth(probe.root());
    ASSERT_EQ(rootDepth, 24);
    const auto depthOf = [&](TKWindow& window) {
        window.create();
        return probe.depth(xcb_window_t(window.winId()));
    };

    TKWindow opaque;
    EXPECT_EQ(depthOf(opaque), rootDepth);
    EXPECT_EQ(opaque.color().alpha(), 255);
    {
        test::CompositingManagerStandIn compositor;
        ASSERT_TRUE(compositor.owns());
        TKWindow clear;
        EXPECT_EQ(depthOf(clear), 32);
        EXPECT_EQ(clear.color().alpha(), 0);
    }
    ASSERT_TRUE(test::waitUntil([] { return !desktopBlendsTranslucentWindows(); }));
    TKWindow later;
    EXPECT_EQ(depthOf(later), rootDepth);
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

// A new page in the window: its first control holds the focus without a ring until a key is
// used, unless the page put the focus somewhere itself.
class TKWindowFocus : public ::testing::Test {
protected:
    // Shows a page of a text and three buttons; `extra` goes into the page's root.
    void showPage(const QByteArray& extra = {})
    {
        QFile file(dir.filePath(QStringLiteral("Page.qml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"(
            import QtQuick
            import QtQuick.Templates as T
            Rectangle {
                color: "white"
                // The window's own controls come first in the Tab chain, as a header's do.
                Row {
                    x: 600
                    property bool holdsWindowControls: true
                    T.Button { objectName: "minimize"; width: 30; height: 30 }
                }
                Text { text: "A page" }
                Column {
                    y: 100
                    T.Button { objectName: "first"; width: 100; height: 30 }
                    T.Button { objectName: "second"; width: 100; height: 30 }
                    T.Button { objectName: "third"; width: 100; height: 30 }
                }
            )"
            + extra + "}");
        file.close();
        window.setSource(QUrl::fromLocalFile(file.fileName()));
        ASSERT_EQ(window.status(), QQuickView::Ready);
        window.focusFirstControl();
        window.show();
        window.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QQuickItem* item(const char* name) const
    {
        return window.rootObject()->findChild<QQuickItem*>(QString::fromLatin1(name));
    }
    bool ringOn(const char* name) const { return item(name)->property("visualFocus").toBool(); }

    QTemporaryDir dir;
    TKWindow window;
};

TEST_F(TKWindowFocus, TheFirstControlHoldsTheFocusAndTheFirstTabDrawsItThere)
{
    showPage();
    EXPECT_EQ(window.activeFocusItem(), item("first"));
    EXPECT_FALSE(ringOn("first"));

    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_EQ(window.activeFocusItem(), item("first")) << "the first Tab went past the first control";
    EXPECT_TRUE(ringOn("first"));
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_EQ(window.activeFocusItem(), item("second"));
    EXPECT_TRUE(ringOn("second"));

    // The next page of the window starts again.
    showPage();
    EXPECT_EQ(window.activeFocusItem(), item("first"));
    QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(window.activeFocusItem(), item("first"));
    EXPECT_TRUE(ringOn("first"));
}

TEST_F(TKWindowFocus, AnotherKeyDrawsTheRingAndGoesToTheControlAndAClickLeavesItUndrawn)
{
    showPage("property int presses: 0\nConnections { target: first; function onClicked() { presses++ } }\n"
             "id: page; readonly property Item first: children[2].children[0]");
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_EQ(window.rootObject()->property("presses").toInt(), 1);
    EXPECT_TRUE(ringOn("first"));

    showPage();
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(400, 20));
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_EQ(window.activeFocusItem(), item("second"));
}

TEST_F(TKWindowFocus, APageThatFocusesAControlItselfKeepsIt)
{
    showPage("Component.onCompleted: children[2].children[2].forceActiveFocus()");
    EXPECT_EQ(window.activeFocusItem(), item("third"));
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_EQ(window.activeFocusItem(), item("minimize")) << "Tab goes on from the page's own choice";
}

} // namespace
} // namespace qst
