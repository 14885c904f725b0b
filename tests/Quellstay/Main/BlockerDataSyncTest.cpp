// The main window's data sync: one at a time, in order (protection, Safe Wall), and a
// failed protection fetch ends it with one error record.

#include "Quellstay/Main/BlockerDataSync.h"

#include "Async.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>
#include <QObject>

#include <stdexcept>
#include <string>
#include <vector>

namespace qst::test {
namespace {

// Holds an awaiting step until opened.
class Latch : public QObject {
    Q_OBJECT
signals:
    void opened();
};

struct Steps {
    Latch latch;
    bool holds = false;
    bool fails = false;
    std::vector<std::string> ran;
    std::vector<std::string> failures;

    BlockerDataSync::Steps make()
    {
        return { [this]() -> QCoro::Task<void> {
                    ran.push_back("protection");
                    if (holds) {
                        co_await qCoro(&latch, &Latch::opened);
                    }
                    if (fails) {
                        throw std::runtime_error("The service can't be reached");
                    }
                },
            [this]() -> QCoro::Task<void> {
                ran.push_back("safe wall");
                co_return;
            },
            [this](const std::exception& error) { failures.push_back(error.what()); } };
    }
};

TEST(BlockerDataSync, TwoQuickRefreshesStartOneSyncThatRunsItsStepsInOrder)
{
    Steps steps;
    steps.holds = true;
    BlockerDataSync sync(steps.make());

    sync.trigger();
    sync.trigger();
    EXPECT_TRUE(sync.isSyncing());
    EXPECT_EQ(steps.ran, std::vector<std::string> { "protection" });

    emit steps.latch.opened();
    ASSERT_TRUE(waitUntil([&] { return !sync.isSyncing(); }));
    EXPECT_EQ(steps.ran, (std::vector<std::string> { "protection", "safe wall" }));

    // Once it has ended, a refresh starts the next.
    steps.holds = false;
    sync.trigger();
    ASSERT_TRUE(waitUntil([&] { return !sync.isSyncing(); }));
    EXPECT_EQ(steps.ran.size(), 4u);
}

TEST(BlockerDataSync, AFailedProtectionFetchLogsOnceAndSkipsTheRest)
{
    LogCapture log;
    Steps steps;
    steps.fails = true;
    BlockerDataSync sync(steps.make());

    sync.trigger();
    ASSERT_TRUE(waitUntil([&] { return !sync.isSyncing(); }));
    EXPECT_EQ(steps.ran, std::vector<std::string> { "protection" });
    const auto lines = log.lines();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.rfind("error|", 0) == 0; }),
        1);
    EXPECT_TRUE(log.contains(std::string("error|") + BlockerDataSync::kFailurePrefix + "The service can't be reached"));
    // Whoever shows it hears of it once.
    EXPECT_EQ(steps.failures, std::vector<std::string> { "The service can't be reached" });

    // The guard is down again: the next refresh syncs.
    steps.fails = false;
    sync.trigger();
    ASSERT_TRUE(waitUntil([&] { return !sync.isSyncing(); }));
    EXPECT_EQ(steps.ran.back(), "safe wall");
    EXPECT_EQ(steps.failures.size(), 1u);
}

} // namespace
} // namespace qst::test

#include "BlockerDataSyncTest.moc"
