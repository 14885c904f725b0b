#include "Quellstay/Shell/TKWindowHost.h"
#include "Quellstay/Common/PlaceholderViewFactory.h"
#include "Quellstay/Shell/QmlEngineSetup.h"
#include "Quellstay/Shell/SharedQmlEngine.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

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

} // namespace
} // namespace qst
