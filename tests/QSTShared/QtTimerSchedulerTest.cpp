#include "QSTShared/QtTimerScheduler.h"

#include "Async.h"

#include <gtest/gtest.h>

#include <string>

namespace qst {
namespace {

using namespace std::chrono_literals;

TEST(QtTimerScheduler, RunsEachCallbackOnceInTheOrderTheyFallDueAndDropsCancelledOnes)
{
    QtTimerScheduler scheduler;
    std::string ran;
    scheduler.schedule(30ms, [&] { ran += "late "; });
    const auto cancelled = scheduler.schedule(0ms, [&] { ran += "cancelled "; });
    scheduler.schedule(0ms, [&] { ran += "early "; });
    scheduler.cancel(cancelled);
    scheduler.cancel(cancelled);
    scheduler.cancel(0);

    ASSERT_TRUE(test::waitUntil([&] { return ran == "early late "; }));
    test::drainEvents();
    EXPECT_EQ(ran, "early late ");
}

TEST(QtTimerScheduler, DropsWhatIsPendingWhenItGoes)
{
    bool ran = false;
    {
        QtTimerScheduler scheduler;
        scheduler.schedule(0ms, [&] { ran = true; });
    }
    test::drainEvents();
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace qst
