// The disk that holds the application's data fills up while reports are made and the service is
// away: the reports go to the room taken ahead for them and survive a quit and a kill; once that
// room is used up nothing kept is lost or replaced, the person is told once, and every report
// reaches the service once there is room again.

#include "ReportScenario.h"

#include "FakeDesktopNotices.h"
#include "Quellstay/Engine/ActivityReportQueue.h"
#include "SmallDisk.h"
#include "X11TestClient.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <iostream>
#include <map>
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
        // The data folder on a small disk of its own, with room for the journal's room ahead and
        // the rest of the data; the logs beside it on a roomy one, so that the log tells what
        // happened.
        disk = std::make_unique<SmallDisk>(dataFolder(), 4 * ActivityReportQueue::journalReserve);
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

    // The dates of the reports of `ruleId` kept on the disk, by their ids: those of the kept file
    // and those added in the journal (while the service is away, none is removed).
    std::map<std::uint64_t, std::int64_t> keptDates(const std::string& ruleId) const
    {
        std::map<std::uint64_t, std::int64_t> dates;
        const auto take = [&](const Json& report) {
            if (report.is_object() && report.value("triggerId", std::string()) == ruleId) {
                dates.emplace(report.value("id", std::uint64_t { 0 }), report.value("recordedAt", std::int64_t { 0 }));
            }
        };
        const QDir folder(dataFolder());
        QFile whole(folder.filePath(QStringLiteral("activity-reports.json")));
        if (whole.open(QIODevice::ReadOnly)) {
            const Json json = Json::parse(whole.readAll().toStdString(), nullptr, false);
            if (json.is_object() && json.contains("reports") && json.at("reports").is_array()) {
                for (const Json& report : json.at("reports")) {
                    take(report);
                }
            }
        }
        for (const QString& name :
            folder.entryList({ QStringLiteral("activity-reports.journal.*") }, QDir::Files | QDir::NoSymLinks)) {
            QFile part(folder.filePath(name));
            if (!part.open(QIODevice::ReadOnly)) {
                continue;
            }
            // The lines end where the room taken ahead, zeros, begins.
            for (const QByteArray& line : part.readAll().split('\n')) {
                const Json change = Json::parse(line.toStdString(), nullptr, false);
                if (change.is_object() && change.contains("add")) {
                    take(change.at("add"));
                }
            }
        }
        return dates;
    }

    // Whether the protection that the first run fetched is kept, for the runs without the service.
    bool protectionKept() const
    {
        QDirIterator found(
            app.dataHome(), { QStringLiteral("protection-config.json") }, QDir::Files, QDirIterator::Subdirectories);
        return found.hasNext() && QFileInfo(found.next()).size() > 0;
    }

    inline static const QString kWarning = QStringLiteral("Activity reports cannot be kept on the disk (");
    inline static const QString kLost = QStringLiteral("could not be kept on the disk and are lost");
    std::unique_ptr<SmallDisk> disk;
    std::unique_ptr<SmallDisk> logs;
};

TEST_F(FullDisk, ReportsMadeOnAFullDiskSurviveAQuitAndAKillAndReachTheServiceOnceEach)
{
    FakeDesktopNotices desktop;
    ASSERT_TRUE(desktop.ok());
    const std::string ruleId = ruleForThePad(true);
    // A run with room takes the room for the reports ahead; then the disk fills and the service
    // goes away.
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    ASSERT_TRUE(waitUntil([&] { return protectionKept(); }, kHangBound, appRunning)) << failureContext();
    serviceDown();
    disk->fill();

    // Reports made on the full disk are on it, and the person quits.
    std::vector<std::unique_ptr<X11TestClient>> pads;
    for (const QString& geometry :
        { QStringLiteral("300x260+40+40"), QStringLiteral("300x260+400+40"), QStringLiteral("300x260+760+40") }) {
        pads.push_back(shieldedPad(geometry));
        ASSERT_TRUE(pads.back());
    }
    ASSERT_TRUE(waitUntil([&] { return keptDates(ruleId).size() >= pads.size(); }, kHangBound, appRunning))
        << "the reports were not kept on the full disk" << failureContext();
    ASSERT_TRUE(app.terminate().has_value()) << "the quit did not end";
    const std::size_t atTheQuit = keptDates(ruleId).size();
    EXPECT_FALSE(app.logText().contains(kLost)) << failureContext();

    // A start on the disk still full and without the service: more reports, then a kill.
    const qint64 restartedAt = QDateTime::currentMSecsSinceEpoch();
    launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(kMainTitle); }, kWindowBound, appRunning)) << failureContext();
    for (const QString& geometry : { QStringLiteral("300x260+40+400"), QStringLiteral("300x260+400+400") }) {
        pads.push_back(shieldedPad(geometry, kWindowBound));
        ASSERT_TRUE(pads.back());
    }
    const auto madeSinceTheStart = [&] {
        const auto dates = keptDates(ruleId);
        return std::count_if(
            dates.begin(), dates.end(), [&](const auto& report) { return report.second >= restartedAt; });
    };
    ASSERT_TRUE(waitUntil([&] { return madeSinceTheStart() >= 2; }, kHangBound, appRunning))
        << "the reports of the second run were not kept on the full disk" << failureContext();
    ::kill(pid_t(app.pid()), SIGKILL);
    ASSERT_TRUE(app.process().waitForFinished(10'000));
    const std::map<std::uint64_t, std::int64_t> made = keptDates(ruleId);
    EXPECT_GE(made.size(), atTheQuit + 2);
    // Nothing new at the next start: the pads go.
    for (const auto& pad : pads) {
        pad->quit();
    }
    for (const auto& pad : pads) {
        ASSERT_TRUE(pad->waitForExit());
    }

    // Room and the service back: every report arrives, once, and then leaves the disk.
    disk->free();
    serviceUp();
    launch();
    std::multiset<std::int64_t> expected;
    for (const auto& [id, date] : made) {
        expected.insert(date);
    }
    const auto arrived = [&] {
        const std::vector<std::int64_t> dates = reportsOf(ruleId);
        return std::multiset<std::int64_t>(dates.begin(), dates.end());
    };
    ASSERT_TRUE(waitUntil([&] { return arrived().size() >= expected.size(); }, kWindowBound, appRunning))
        << "reports that reached the service: " << arrived().size() << " of " << expected.size() << failureContext();
    ASSERT_TRUE(waitUntil([&] { return !keeps(ruleId); }, kHangBound, appRunning)) << keptReports().toStdString();
    const std::multiset<std::int64_t> delivered = arrived();
    std::vector<std::int64_t> lost;
    std::set_difference(expected.begin(), expected.end(), delivered.begin(), delivered.end(), std::back_inserter(lost));
    std::vector<std::int64_t> twice;
    std::set_difference(
        delivered.begin(), delivered.end(), expected.begin(), expected.end(), std::back_inserter(twice));
    std::cout << "reports made on the full disk: " << atTheQuit << " before the quit, " << made.size() - atTheQuit
              << " after the start and before the kill; delivered " << delivered.size() << ", lost " << lost.size()
              << ", more than once " << twice.size() << std::endl;
    EXPECT_TRUE(lost.empty()) << lost.size() << " reports never reached the service" << failureContext();
    EXPECT_TRUE(twice.empty()) << twice.size() << " reports reached the service twice" << failureContext();
    // The room taken ahead was enough: the person was never told that reports wait in memory.
    EXPECT_EQ(warningsOfTheFullDisk(), 0);
    EXPECT_EQ(noticesOfTheFullDisk(desktop), 0);
}

TEST_F(FullDisk, OnceTheRoomForReportsIsUsedUpThePersonIsToldOnceAndEveryReportArrivesWhenThereIsRoom)
{
    FakeDesktopNotices desktop;
    ASSERT_TRUE(desktop.ok());
    const std::string ruleId = ruleForThePad(true);
    // A report that an earlier run kept, the journal after it with the room taken ahead used up by
    // a long time on a full disk, and a disk that is still full when this run starts.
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
        // Removals of reports that are gone, 16 bytes each, up to the last byte of the room.
        QFile part(dataFolder() + QStringLiteral("/activity-reports.journal.1"));
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        const QByteArray removal = "{\"remove\":9999}\n";
        static_assert(ActivityReportQueue::journalReserve % 16 == 0);
        ASSERT_EQ(part.write(removal.repeated(ActivityReportQueue::journalReserve / removal.size())),
            ActivityReportQueue::journalReserve);
    }
    disk->fill();

    // The earlier report goes out, and its removal finds no room: the person is told.
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    ASSERT_TRUE(waitUntil([&] { return reportsOf(ruleId).size() >= 1; }, kWindowBound, appRunning)) << failureContext();
    ASSERT_TRUE(waitUntil([&] { return warningsOfTheFullDisk() >= 1; }, kHangBound, appRunning)) << failureContext();
    ASSERT_TRUE(waitUntil([&] { return noticesOfTheFullDisk(desktop) >= 1; }, kHangBound, appRunning))
        << failureContext();

    // Two reports made while the service is away too: sent from memory, in vain.
    serviceDown();
    auto first = shieldedPad(QStringLiteral("520x420+180+140"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(waitUntil([&] { return failedSends(ruleId) >= 1; }, kHangBound, appRunning)) << failureContext();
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
            kHangBound, appRunning));
    serviceUp();
    ASSERT_TRUE(waitUntil([&] { return reportsOf(ruleId).size() >= 3; }, 120s, appRunning))
        << "reports that reached the service: " << reportsOf(ruleId).size() << " of 3" << failureContext();
    ASSERT_TRUE(
        waitUntil([&] { return !keptReports().contains(QByteArray::fromStdString(ruleId)); }, kHangBound, appRunning))
        << keptReports().toStdString();
    const std::vector<std::int64_t> arrived = reportsOf(ruleId);
    EXPECT_EQ(std::set<std::int64_t>(arrived.begin(), arrived.end()).size(), arrived.size())
        << "a report reached the service twice" << failureContext();
    std::cout << "reports that reached the service, the earlier one included: " << arrived.size() << ", more than once "
              << arrived.size() - std::set<std::int64_t>(arrived.begin(), arrived.end()).size() << std::endl;
    EXPECT_EQ(noticesOfTheFullDisk(desktop), 1);
}

// A disk full from the very first start: no room was ever taken for the reports, and the notice
// says what is so, not that the room kept for them is used up.
TEST_F(FullDisk, OnADiskFullFromTheFirstStartTheNoticeSaysNoRoomCouldBeKept)
{
    FakeDesktopNotices desktop;
    ASSERT_TRUE(desktop.ok());
    const std::string ruleId = ruleForThePad(true);
    disk->fill();
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    const auto pad = shieldedPad();
    ASSERT_TRUE(pad);
    ASSERT_TRUE(waitUntil([&] { return reportsOf(ruleId).size() >= 1; }, kWindowBound, appRunning)) << failureContext();
    ASSERT_TRUE(waitUntil([&] { return noticesOfTheFullDisk(desktop) >= 1; }, kHangBound, appRunning))
        << failureContext();
    for (const FakeDesktopNotices::Notice& notice : desktop.notices()) {
        if (notice.summary == QStringLiteral("Quellstay cannot save reports")) {
            EXPECT_TRUE(notice.body.startsWith(
                QStringLiteral("The disk is full, and no room could be kept on it for reports.")))
                << notice.body.toStdString();
            EXPECT_FALSE(notice.body.contains(QStringLiteral("used up"))) << notice.body.toStdString();
        }
    }
    EXPECT_EQ(noticesOfTheFullDisk(desktop), 1);
    EXPECT_EQ(warningsOfTheFullDisk(), 1);
}

} // namespace
} // namespace qst::test
