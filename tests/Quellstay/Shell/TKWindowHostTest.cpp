#include "Quellstay/Shell/TKWindowHost.h"
#include "Quellstay/Engine/Shields/TKBlockerWindow.h"

#include "Async.h"
#include "Quellstay/Common/PlaceholderViewFactory.h"
#include "Quellstay/Shell/QmlEngineSetup.h"
#include "Quellstay/Shell/SharedQmlEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace qst {
namespace {

// Lets go of what was let go later (windows closed from their own pages).
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class WindowHostEngine : public ::testing::Test {
protected:
    // Shows `page` in `host` and checks that the page is made and drawn.
    void expectShown(TKWindowHost& host, const ShellPage& page)
    {
        ASSERT_TRUE(host.show(page, PersonRequest()));
        ASSERT_NE(host.window(), nullptr);
        EXPECT_TRUE(host.isOpen());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.window()));
        ASSERT_NE(host.window()->rootObject(), nullptr);
        EXPECT_EQ(host.window()->rootObject()->property("title").toString(), page.title);
    }

    SharedQmlEngine engines { [](QQmlEngine& engine) { setUpQmlEngine(engine); } };
    PlaceholderViewFactory views;
};

TEST_F(WindowHostEngine, TheEngineLivesOnlyWhileAWindowIsOpenAndIsMadeAgainForTheNext)
{
    TKWindowHost host(engines);
    EXPECT_FALSE(engines.isAlive());

    expectShown(host, views.mainPage());
    EXPECT_TRUE(engines.isAlive());
    EXPECT_EQ(engines.madeCount(), 1);
    // A new page in the open window keeps its engine.
    expectShown(host, views.welcomePage({}));
    EXPECT_EQ(engines.madeCount(), 1);

    const QPointer<TKWindow> first = host.window();
    host.close();
    EXPECT_FALSE(host.isOpen());
    // The closed window goes later (it may be closed from a handler of its own page): its engine
    // lives until then.
    EXPECT_FALSE(first.isNull());
    EXPECT_TRUE(engines.isAlive());
    runDeferredDeletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(engines.isAlive());

    // The second opening works with a new engine.
    expectShown(host, views.mainPage());
    EXPECT_EQ(engines.madeCount(), 2);
    host.close();
    runDeferredDeletes();
    EXPECT_FALSE(engines.isAlive());
}

TEST_F(WindowHostEngine, WindowsOpenTogetherShareOneEngineUntilTheLastCloses)
{
    TKWindowHost main(engines);
    TKWindowHost other(engines);
    expectShown(main, views.mainPage());
    expectShown(other, views.permissionsPage([] {}));
    EXPECT_EQ(engines.madeCount(), 1);
    EXPECT_EQ(main.window()->engine(), other.window()->engine());

    main.close();
    runDeferredDeletes();
    EXPECT_TRUE(engines.isAlive());
    EXPECT_TRUE(other.isOpen());

    other.close();
    runDeferredDeletes();
    EXPECT_FALSE(engines.isAlive());

    // A host that goes with its window open takes the window, and the engine, with it.
    {
        TKWindowHost scoped(engines);
        expectShown(scoped, views.mainPage());
    }
    EXPECT_FALSE(engines.isAlive());
}

TEST_F(WindowHostEngine, AWindowClosedByTheWindowManagerIsLetGoAndOpensAgain)
{
    TKWindowHost host(engines);
    expectShown(host, views.mainPage());
    const QPointer<TKWindow> window = host.window();

    // As the title bar's close button or a page's own close does.
    window->close();
    EXPECT_FALSE(host.isOpen());
    EXPECT_EQ(host.window(), nullptr);
    EXPECT_TRUE(engines.isAlive()) << "the engine went before its window";
    // Nothing left to close or raise.
    host.raise(PersonRequest::at(1));
    host.close();
    runDeferredDeletes();
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(engines.isAlive());

    expectShown(host, views.mainPage());
    EXPECT_EQ(engines.madeCount(), 2);
}

TEST_F(WindowHostEngine, AGivenEngineIsNeverLetGo)
{
    QQmlEngine engine;
    setUpQmlEngine(engine);
    {
        TKWindowHost host(engine);
        expectShown(host, views.mainPage());
        EXPECT_EQ(host.window()->engine(), &engine);
        host.close();
        runDeferredDeletes();
        expectShown(host, views.mainPage());
        EXPECT_EQ(host.window()->engine(), &engine);
    }
    runDeferredDeletes();
    // Still usable after its windows are gone.
    TKWindowHost again(engine);
    expectShown(again, views.welcomePage({}));
}

// A window opened while the person has given the keys to a shield is no dialog of the shield:
// shields come and go with the windows they cover.
TEST_F(WindowHostEngine, AWindowOpenedWhileAShieldHasTheKeysIsNoDialogOfIt)
{
    TKBlockerWindow shield;
    shield.setShieldView(ShieldViewStrings {}, QStringLiteral("Blocked"), [] {});
    shield.resize(300, 200);
    shield.show();
    shield.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shield));

    TKWindowHost host(engines);
    expectShown(host, views.mainPage());
    EXPECT_EQ(host.window()->transientParent(), nullptr);
    EXPECT_EQ(host.window()->flags() & Qt::WindowType_Mask, Qt::Window);
    host.close();
    runDeferredDeletes();
}

// A page with the window's header, a control at its top left and one at its bottom right corner:
// what a page larger than its screen must keep within reach.
class WindowLargerThanItsScreen : public WindowHostEngine {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QFile file(folder.filePath(QStringLiteral("CornersPage.qml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"(import QtQuick
import QtQuick.Controls.Basic
import QSTToolKit

TKWindowGround {
    required property string title
    color: "white"
    TKWindowHeader {
        anchors.fill: parent
        // First in the Tab chain: the focus starts far from the window's top left corner. Each
        // named, as every control of the application is.
        Button {
            objectName: "bottomRight"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 16
            text: "Bottom right"
            Accessible.name: text
        }
        Button { objectName: "topLeft"; x: 16; y: 16; text: "Top left"; Accessible.name: text }
    }
}
)");
        file.close();
    }

    // Where `item` lies in its window.
    static QRectF inWindow(const QQuickItem* item) { return item->mapRectToScene(item->boundingRect()); }

    QQuickItem* named(const char* name) const
    {
        return host.window()->rootObject()->findChild<QQuickItem*>(QString::fromLatin1(name));
    }

    void waitForFocusOn(const char* name)
    {
        ASSERT_TRUE(test::waitUntil([&] { return host.window()->activeFocusItem() == named(name); }))
            << "the focus is on "
            << (host.window()->activeFocusItem() ? host.window()->activeFocusItem()->objectName().toStdString()
                                                 : std::string("nothing"));
        // The page follows the focus once the change has gone round.
        QCoreApplication::processEvents();
    }

    QTemporaryDir folder;
    TKWindowHost host { engines };
};

TEST_F(WindowLargerThanItsScreen, TakesTheWorkAreaAndKeepsTheHeaderAndEveryControlInView)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect available = screen->availableGeometry();
    const ShellPage page { QUrl::fromLocalFile(folder.filePath(QStringLiteral("CornersPage.qml"))),
        { { QStringLiteral("title"), QStringLiteral("Corners") } }, available.size() + QSize(200, 300),
        QStringLiteral("Corners") };
    ASSERT_TRUE(host.show(page, PersonRequest()));
    TKWindow& window = *host.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // The window is the work area; the page keeps its own size inside it.
    EXPECT_EQ(window.geometry(), available);
    EXPECT_EQ(window.maximumSize(), available.size());
    EXPECT_EQ(window.rootObject()->size(), QSizeF(page.size));
    const QRectF shown(QPointF(), QSizeF(window.size()));
    QQuickItem* bar = named("windowHeaderBarStack");
    ASSERT_TRUE(bar);
    const auto headerOnScreen = [&] {
        const QRectF close = inWindow(named("closeButton"));
        return inWindow(bar).topLeft() == QPointF() && inWindow(bar).width() == shown.width() && shown.contains(close);
    };
    EXPECT_TRUE(headerOnScreen());

    // The page's first control, in its far corner, has the focus: it is scrolled into view, below
    // the header's bar.
    ASSERT_NO_FATAL_FAILURE(waitForFocusOn("bottomRight"));
    const auto showsWhole = [&](const char* name) {
        const QRectF box = inWindow(named(name));
        return shown.contains(box) && box.top() >= inWindow(bar).bottom();
    };
    EXPECT_TRUE(showsWhole("bottomRight"));
    EXPECT_TRUE(headerOnScreen());

    // Tab goes on to the top left control, which shows below the bar; Shift+Tab back.
    QTest::keyClick(&window, Qt::Key_Tab); // draws the ring on the first control
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_NO_FATAL_FAILURE(waitForFocusOn("topLeft"));
    EXPECT_TRUE(showsWhole("topLeft"));
    EXPECT_TRUE(headerOnScreen());
    QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_NO_FATAL_FAILURE(waitForFocusOn("bottomRight"));
    EXPECT_TRUE(showsWhole("bottomRight"));

    // The wheel scrolls the page where no control takes it, as far as the page reaches.
    const QPointF ground(shown.width() / 2, shown.height() / 2);
    const auto wheel = [&](int steps) {
        QWheelEvent event(ground, window.mapToGlobal(ground), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&window, &event);
    };
    wheel(100);
    EXPECT_EQ(window.pageScroll().scroll().y(), 0);
    EXPECT_TRUE(headerOnScreen());
    wheel(-100);
    EXPECT_EQ(window.pageScroll().scroll().y(), page.size.height() - window.height());
    EXPECT_TRUE(headerOnScreen());
}

TEST_F(WindowLargerThanItsScreen, APageThatFitsIsLaidOutAtTheWindowsSizeAndNeverScrolls)
{
    const ShellPage page { QUrl::fromLocalFile(folder.filePath(QStringLiteral("CornersPage.qml"))),
        { { QStringLiteral("title"), QStringLiteral("Corners") } }, QSize(320, 240), QStringLiteral("Corners") };
    ASSERT_TRUE(host.show(page, PersonRequest()));
    TKWindow& window = *host.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), page.size);
    EXPECT_EQ(window.rootObject()->size(), QSizeF(page.size));
    EXPECT_EQ(window.rootObject()->position(), QPointF());
    EXPECT_EQ(named("windowHeaderBarStack")->width(), 320);
}

// A window that the person closed and asks for again shows its page with the focus where they left
// it, not on its first control; a window its owner closed (a log-out), or another page, starts on
// the first control.
TEST_F(WindowLargerThanItsScreen, APageShownAgainAfterThePersonClosedItsWindowHasTheFocusWhereTheyLeftIt)
{
    const ShellPage page { QUrl::fromLocalFile(folder.filePath(QStringLiteral("CornersPage.qml"))),
        { { QStringLiteral("title"), QStringLiteral("Corners") } }, QSize(320, 240), QStringLiteral("Corners") };
    const auto showWithTheFocusOnTopLeft = [&] {
        ASSERT_TRUE(host.show(page, PersonRequest()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.window()));
        host.window()->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.window()));
        ASSERT_NO_FATAL_FAILURE(waitForFocusOn("bottomRight"));
        QTest::keyClick(host.window(), Qt::Key_Tab); // draws the ring on the first control
        QTest::keyClick(host.window(), Qt::Key_Tab);
        ASSERT_NO_FATAL_FAILURE(waitForFocusOn("topLeft"));
    };
    const auto focusedAfterShowingAgain = [&] {
        runDeferredDeletes();
        TKWindow* window = host.show(page, PersonRequest()) ? host.window() : nullptr;
        if (!window || !QTest::qWaitForWindowExposed(window)) {
            return std::string("no window");
        }
        window->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        QQuickItem* focused = window->activeFocusItem();
        return focused ? focused->objectName().toStdString() : std::string("nothing");
    };

    // Closed as the window manager closes it.
    ASSERT_NO_FATAL_FAILURE(showWithTheFocusOnTopLeft());
    host.window()->close();
    EXPECT_EQ(focusedAfterShowingAgain(), "topLeft");
    // Once only: shown again by its owner while it is open, the page starts afresh.
    EXPECT_EQ(focusedAfterShowingAgain(), "bottomRight");

    // Closed by its owner.
    ASSERT_NO_FATAL_FAILURE(showWithTheFocusOnTopLeft());
    host.close();
    EXPECT_EQ(focusedAfterShowingAgain(), "bottomRight");

    // Another page shown after the close.
    ASSERT_NO_FATAL_FAILURE(showWithTheFocusOnTopLeft());
    host.window()->close();
    runDeferredDeletes();
    expectShown(host, views.welcomePage({}));
    host.window()->close();
    EXPECT_EQ(focusedAfterShowingAgain(), "bottomRight");
}

} // namespace
} // namespace qst
