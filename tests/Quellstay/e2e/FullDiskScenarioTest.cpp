// The disk that holds the application's data fills up while reports are made and the service is
// away: nothing kept is lost or replaced, the person is told once, and every report reaches the
// service once there is room again.

#include "ReportScenario.h"

#include "FakeDesktopNotices.h"
#include "SmallDisk.h"
#include "X11TestClient.h"

#include <QDateTime>
#include <QFile>

#include <cstdint>
#include <set>
#include <vector>

namespace qst::test {
namespace {

using namespace std::chrono_literals;

class FullDisk : public ReportScenario {
protected:
    void SetUp() override
    {
        ReportScenario::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The data folder on a small disk of its own; the logs beside it on a roomy one, so that
        // the log tells what happened.
        disk = std::make_unique<SmallDisk>(dataFolder(), 512 * 1024);
        if (const auto reason = disk->unavailable()) {
            GTEST_SKIP() << *reason;
        }
        logs = std::make_unique<SmallDisk>(dataFolder() + QStringLiteral("/Logs"), 64 * 1024 * 1024);
        ASSERT_FALSE(logs->unavailable()) << *logs->unavailable();
    }

    void TearDown() override
    {
        if (app.isRunning()) {
            app.process().terminate();
            app.process().waitForFinished(20'000);
        }
        ReportScenario::TearDown();
        logs.reset();
        disk.reset();
    }

    int failedSends(const std::string& ruleId)
    {
        return static_cast<int>(app.logText().count(
            QStringLiteral("Sending activity report for trigger: %1 failed").arg(QString::fromStdString(ruleId))));
    }

    int warningsOfTheFullDisk() { return static_cast<int>(app.logText().count(kWarning)); }

    int noticesOfTheFullDisk(const FakeDesktopNotices& desktop) const
    {
        int count = 0;
        for (const FakeDesktopNotices::Notice& notice : desktop.notices()) {
            count += notice.summary == QStringLiteral("Quellstay cannot save reports") ? 1 : 0;
        }
        return count;
    }

    inline static const QString kWarning = QStringLiteral("Activity reports cannot be kept on the disk (");
    std::unique_ptr<SmallDisk> disk;
    std::unique_ptr<SmallDisk> logs;
};

TEST_F(FullDisk, ReportsMadeOnAFullDiskReachTheServiceOnceThereIsRoomAndThePersonIsToldOnce)
{
    FakeDesktopNotices desktop;
    ASSERT_TRUE(desktop.ok());
    const std::string ruleId = ruleForThePad(true);
    // A report that an earlier run kept, and a disk that is full before this run starts.
    const Json earlier { { "format", 1 }, { "generation", 1 },
        { "reports",
            Json::array({ Json { { "situation", "openApps" }, { "triggerId", ruleId }, { "openAttempts", 0 },
                { "howLong", 0 }, { "isCustomKeyword", false },
                { "recordedAt", QDateTime::currentMSecsSinceEpoch() - 60'000 }, { "id", 1 } } }) } };
    const QString keptFile = dataFolder() + QStringLiteral("/activity-reports.json");
    {
        QFile file(keptFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(earlier.dump()));
    }
    disk->fill();

    // The earlier report goes out, and its removal cannot be written: the person is told.
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    ASSERT_TRUE(waitUntil([&] { return reportsOf(ruleId).size() >= 1; }, kWindowBound, appRunning)) << failureContext();
    ASSERT_TRUE(waitUntil([&] { return warningsOfTheFullDisk() >= 1; }, 30s, appRunning)) << failureContext();
    ASSERT_TRUE(waitUntil([&] { return noticesOfTheFullDisk(desktop) >= 1; }, 30s, appRunning)) << failureContext();

    // Two reports made while the service is away too: sent from memory, in vain.
    serviceDown();
    auto first = shieldedPad(QStringLiteral("520x420+180+140"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(waitUntil([&] { return failedSends(ruleId) >= 1; }, 30s, appRunning)) << failureContext();
    auto second = shieldedPad(QStringLiteral("300x260+760+200"));
    ASSERT_TRUE(second);
    ASSERT_TRUE(waitUntil([&] { return failedSends(ruleId) >= 2; }, 60s, appRunning)) << failureContext();
    // The kept file stays as it was, and the person was told once.
    {
        QFile file(keptFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray::fromStdString(earlier.dump()));
    }
    EXPECT_EQ(warningsOfTheFullDisk(), 1);
    EXPECT_EQ(noticesOfTheFullDisk(desktop), 1);

    // Room again: the queue is kept on the disk again; the service back: both reports arrive,
    // once each, and then leave the disk. (A pad still shown when the minute turns is reported
    // again, as a report of its own: there may be more than three, never one twice.)
    disk->free();
    ASSERT_TRUE(waitUntil([&] { return keptReports().count(QByteArray::fromStdString(ruleId)) >= 2; }, 60s, appRunning))
        << keptReports().toStdString() << failureContext();
    EXPECT_TRUE(
        waitUntil([&] { return app.logText().contains(QStringLiteral("Activity reports are kept on the disk again")); },
            20s, appRunning));
    serviceUp();
    ASSERT_TRUE(waitUntil([&] { return reportsOf(ruleId).size() >= 3; }, 120s, appRunning))
        << "reports that reached the service: " << reportsOf(ruleId).size() << " of 3" << failureContext();
    ASSERT_TRUE(waitUntil([&] { return !keptReports().contains(QByteArray::fromStdString(ruleId)); }, 20s, appRunning))
        << keptReports().toStdString();
    const std::vector<std::int64_t> arrived = reportsOf(ruleId);
    EXPECT_EQ(std::set<std::int64_t>(arrived.begin(), arrived.end()).size(), arrived.size())
        << "a report reached the service twice" << failureContext();
    EXPECT_EQ(noticesOfTheFullDisk(desktop), 1);
}

} // namespace
} // namespace qst::test
