#include "Quellstay/Shell/SharedQmlEngine.h"

#include <QCoreApplication>
#include <QQmlEngine>

#include <gtest/gtest.h>

namespace qst {
namespace {

// Runs what was queued so far (the event loop running again once).
void runQueuedWork()
{
    QCoreApplication::sendPostedEvents();
}

TEST(SharedQmlEngine, IdlePagesGoBackOnceAfterTheLastEngineWentAndTheEventLoopRan)
{
    int releases = 0;
    SharedQmlEngine engines([](QQmlEngine&) {}, [&] { ++releases; });

    auto main = engines.acquire();
    auto other = engines.acquire();
    main.reset();
    runQueuedWork();
    EXPECT_EQ(releases, 0) << "a window is still open";

    other.reset();
    EXPECT_FALSE(engines.isAlive());
    EXPECT_EQ(releases, 0) << "not before the event loop ran again";
    runQueuedWork();
    EXPECT_EQ(releases, 1);
    runQueuedWork();
    EXPECT_EQ(releases, 1);

    // A window opened before the event loop ran again keeps them; its closing gives them back.
    engines.acquire().reset();
    auto reopened = engines.acquire();
    runQueuedWork();
    EXPECT_EQ(releases, 1);
    reopened.reset();
    runQueuedWork();
    EXPECT_EQ(releases, 2);
}

TEST(SharedQmlEngine, AnEngineThatOutlivesItsOwnerQueuesNothing)
{
    int releases = 0;
    std::shared_ptr<QQmlEngine> survivor;
    {
        SharedQmlEngine engines([](QQmlEngine&) {}, [&] { ++releases; });
        auto engine = engines.acquire();
        engine.reset();
        survivor = engines.acquire();
        // Work queued before the owner went is dropped with it.
    }
    survivor.reset();
    runQueuedWork();
    EXPECT_EQ(releases, 0);
}

} // namespace
} // namespace qst
