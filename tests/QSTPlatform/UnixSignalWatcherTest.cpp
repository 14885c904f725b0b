#include "QSTPlatform/linux/UnixSignalWatcher.h"

#include "Async.h"

#include <csignal>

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

} // namespace
} // namespace qst
