#include "QSTPlatform/linux/UnixSignalWatcher.h"

#include "Async.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <csignal>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace qst {
namespace {

TEST(UnixSignalWatcher, ATerminationSignalArrivesAsAQtSignalOnTheEventLoop)
{
    std::vector<int> received;
    {
        UnixSignalWatcher watcher({ SIGTERM, SIGHUP });
        ASSERT_TRUE(watcher.isWatching());
        QObject::connect(&watcher, &UnixSignalWatcher::received, [&](int number) { received.push_back(number); });
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_EQ(::raise(SIGHUP), 0);
        // The handler only writes; the event loop delivers.
        EXPECT_TRUE(received.empty());
        ASSERT_TRUE(test::waitUntil([&] { return received.size() == 2; }));
        EXPECT_EQ(received, (std::vector<int> { SIGTERM, SIGHUP }));

        // One watcher per process.
        UnixSignalWatcher second({ SIGINT });
        EXPECT_FALSE(second.isWatching());
    }
    // Gone with the watcher: a new one can watch again.
    UnixSignalWatcher again({ SIGTERM });
    EXPECT_TRUE(again.isWatching());
}

// The time that goes with a signal is when its handler took it, not when the event loop came to
// read it (a busy main thread reads it late).
TEST(UnixSignalWatcher, ASignalCarriesTheTimeItArrived)
{
    UnixSignalWatcher watcher({ SIGTERM });
    ASSERT_TRUE(watcher.isWatching());
    std::optional<QDateTime> arrival;
    QObject::connect(&watcher, &UnixSignalWatcher::received, [&](int, const QDateTime& time) { arrival = time; });
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    ASSERT_EQ(::raise(SIGTERM), 0);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    // The main thread is busy for a while before it reads.
    QThread::msleep(50);
    ASSERT_TRUE(test::waitUntil([&] { return arrival.has_value(); }));
    EXPECT_GE(arrival->toMSecsSinceEpoch(), before);
    EXPECT_LE(arrival->toMSecsSinceEpoch(), after);
}

// A start that looks between two of its steps reads a signal that came at once, without waiting
// for the event loop, and only once: the event loop then finds nothing more.
TEST(UnixSignalWatcher, ASignalThatCameIsReadAtOnceWhenAskedAndOnlyOnce)
{
    UnixSignalWatcher watcher({ SIGTERM });
    ASSERT_TRUE(watcher.isWatching());
    std::vector<int> received;
    QObject::connect(&watcher, &UnixSignalWatcher::received, [&](int number) { received.push_back(number); });
    EXPECT_FALSE(watcher.readWaiting());

    ASSERT_EQ(::raise(SIGTERM), 0);
    // A watcher that does not watch reads nothing of the one that does.
    UnixSignalWatcher second({ SIGINT });
    ASSERT_FALSE(second.isWatching());
    EXPECT_FALSE(second.readWaiting());

    EXPECT_TRUE(watcher.readWaiting());
    EXPECT_EQ(received, (std::vector<int> { SIGTERM }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(watcher.readWaiting());
    EXPECT_EQ(received, (std::vector<int> { SIGTERM }));
}

// A signal held before there is a watcher is taken by the start that looks for it, once: the
// watcher made later is not given it again.
TEST(UnixSignalWatcher, AHeldSignalIsTakenOnceBeforeAnyWatcher)
{
    UnixSignalWatcher::holdUntilWatched({ SIGHUP });
    EXPECT_EQ(UnixSignalWatcher::takeHeld({ SIGTERM, SIGHUP }), std::nullopt);
    ASSERT_EQ(::raise(SIGHUP), 0);
    // Only the signals asked about are taken.
    EXPECT_EQ(UnixSignalWatcher::takeHeld({ SIGTERM }), std::nullopt);
    EXPECT_EQ(UnixSignalWatcher::takeHeld({ SIGTERM, SIGHUP }), std::optional<int>(SIGHUP));
    EXPECT_EQ(UnixSignalWatcher::takeHeld({ SIGTERM, SIGHUP }), std::nullopt);

    // Had it been left there, the watcher would let it through now, and read it.
    UnixSignalWatcher watcher({ SIGHUP });
    ASSERT_TRUE(watcher.isWatching());
    std::vector<int> received;
    QObject::connect(&watcher, &UnixSignalWatcher::received, [&](int number) { received.push_back(number); });
    EXPECT_FALSE(watcher.readWaiting());
    EXPECT_TRUE(received.empty());
}

} // namespace
} // namespace qst
