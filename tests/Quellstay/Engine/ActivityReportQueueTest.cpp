#include "Quellstay/Engine/ActivityReportQueue.h"

#include "LogCapture.h"
#include "QSTShared/Date.h"
#include "QSTShared/ManualClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace qst {
namespace {

ActivityRecord reportOf(std::string id)
{
    ActivityRecord record;
    record.situation = SituationEnum::openApps;
    record.triggerId = std::move(id);
    return record;
}

std::vector<std::string> idsOf(const ActivityReportQueue& queue)
{
    std::vector<std::string> ids;
    for (const ActivityReportQueue::Entry& entry : queue.entries()) {
        ids.push_back(entry.activity.triggerId);
    }
    return ids;
}

unsigned modeOf(const QString& path)
{
    struct stat status { };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

class ReportQueue : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    // The data folder, made by the first write.
    QString folder() const { return root.filePath(QStringLiteral("data")); }
    ActivityReportQueue reopened() const
    {
        ActivityReportQueue queue(folder(), clock);
        queue.load();
        return queue;
    }
    void writeFile(const QByteArray& bytes) const
    {
        ASSERT_TRUE(QDir().mkpath(folder()));
        QFile file(QDir(folder()).filePath(QString::fromLatin1(ActivityReportQueue::fileName)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QStringList filesInFolder() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir root;
    ManualClock clock { Clock::TimePoint(std::chrono::hours(480'000)) };
};

TEST_F(ReportQueue, WhatIsWrittenComesBackInOrderWithEveryFieldOwnerOnly)
{
    ActivityReportQueue queue(folder(), clock);
    ActivityRecord word;
    word.triggerId = "w-1";
    word.application = "Firefox";
    word.description = "On Firefox we detected the word casino";
    word.address = "example.org";
    word.isCustomKeyword = true;
    ActivityRecord tooLong = reportOf("r-2");
    tooLong.situation = SituationEnum::inAppsTooLong;
    tooLong.howLong = 125'000;
    tooLong.openAttempts = 4;
    queue.push(reportOf("r-1"));
    clock.advance(std::chrono::seconds(3));
    queue.push(word);
    queue.push(tooLong);
    queue.setAccount("u-1");
    ASSERT_TRUE(queue.save());
    EXPECT_FALSE(queue.isDirty());

    const ActivityReportQueue read = reopened();
    EXPECT_EQ(idsOf(read), (std::vector<std::string> { "r-1", "w-1", "r-2" }));
    EXPECT_EQ(read.entries()[1].activity, word);
    EXPECT_EQ(read.entries()[2].activity, tooLong);
    EXPECT_EQ(read.entries()[0].recordedAt + 3000, read.entries()[1].recordedAt);
    EXPECT_EQ(read.entries()[1].recordedAt, millisecondsSince1970(clock.now()));
    EXPECT_EQ(read.account(), "u-1");

    EXPECT_EQ(modeOf(queue.filePath()), 0600);
    EXPECT_EQ(modeOf(folder()), 0700);
    // The write replaced the file whole: nothing else lies beside it.
    EXPECT_EQ(filesInFolder(), QStringList { QString::fromLatin1(ActivityReportQueue::fileName) });
}

TEST_F(ReportQueue, RemovalTakesTheNamedEntryWhereverItStands)
{
    ActivityReportQueue queue(folder(), clock);
    const auto first = queue.push(reportOf("a"));
    const auto second = queue.push(reportOf("b"));
    queue.push(reportOf("c"));
    EXPECT_TRUE(queue.remove(second));
    EXPECT_FALSE(queue.remove(second));
    EXPECT_TRUE(queue.remove(first));
    EXPECT_EQ(idsOf(queue), std::vector<std::string> { "c" });
}

TEST_F(ReportQueue, KeepsTheNewestTenThousandAndDropsTheOldestWithAWarning)
{
    ActivityReportQueue queue(folder(), clock);
    test::LogCapture log;
    for (std::size_t n = 0; n < ActivityReportQueue::maximumCount + 2; ++n) {
        queue.push(reportOf("r-" + std::to_string(n)));
    }
    EXPECT_EQ(queue.size(), ActivityReportQueue::maximumCount);
    EXPECT_EQ(queue.entries().front().activity.triggerId, "r-2");
    EXPECT_EQ(queue.entries().back().activity.triggerId, "r-10001");
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                  "warning|1 of the oldest activity reports were dropped without reaching the service: at most 10000 "
                  "are kept"),
        2);
    ASSERT_TRUE(queue.save());
    EXPECT_EQ(reopened().size(), ActivityReportQueue::maximumCount);
}

TEST_F(ReportQueue, DropsReportsOlderThanThirtyDaysWithAWarningAlsoWhenReadingThem)
{
    ActivityReportQueue queue(folder(), clock);
    queue.push(reportOf("old"));
    clock.advance(std::chrono::hours(24));
    queue.push(reportOf("newer"));
    ASSERT_TRUE(queue.save());

    // Exactly thirty days after the first: both stay.
    clock.advance(std::chrono::hours(29 * 24));
    EXPECT_FALSE(queue.dropExpired());
    EXPECT_EQ(reopened().size(), 2u);

    clock.advance(std::chrono::milliseconds(1));
    test::LogCapture log;
    EXPECT_EQ(idsOf(reopened()), std::vector<std::string> { "newer" });
    EXPECT_TRUE(queue.dropExpired());
    EXPECT_EQ(idsOf(queue), std::vector<std::string> { "newer" });
    EXPECT_TRUE(queue.isDirty());
    EXPECT_TRUE(
        log.contains("warning|1 activity reports older than 30 days were dropped without reaching the service"));
}

TEST_F(ReportQueue, AFileThatCannotBeReadIsMovedAsideWithAWarningAndTheQueueStartsEmpty)
{
    const std::vector<std::pair<std::string, QByteArray>> cases {
        { "not JSON", "{\"format\":1,\"reports\":[{\"triggerId\":" },
        { "no object", "[1,2,3]" },
        { "another layout", R"({"format":2,"reports":[]})" },
        { "a report without its fields", R"({"format":1,"reports":[{"triggerId":"a"}]})" },
        { "a situation it does not know", R"({"format":1,"reports":[{"situation":"sometimes","triggerId":"a",
            "openAttempts":0,"howLong":0,"isCustomKeyword":false,"recordedAt":1}]})" },
        { "reports that are no list", R"({"format":1,"reports":{}})" },
        { "empty", "" },
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(QDir(folder()).removeRecursively());
        writeFile(bytes);
        test::LogCapture log;
        const ActivityReportQueue queue = reopened();
        EXPECT_TRUE(queue.empty());
        const QStringList files = filesInFolder();
        ASSERT_EQ(files.size(), 1);
        EXPECT_TRUE(files.front().startsWith(QStringLiteral("activity-reports.json.damaged-")));
        QFile aside(QDir(folder()).filePath(files.front()));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), bytes);
        const auto lines = log.lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("warning|The kept activity reports are not used (");
        }));
    }

    // The next write makes a fresh file beside the one set aside.
    ActivityReportQueue queue = reopened();
    queue.push(reportOf("fresh"));
    ASSERT_TRUE(queue.save());
    EXPECT_EQ(idsOf(reopened()), std::vector<std::string> { "fresh" });
}

TEST_F(ReportQueue, AFileLargerThanAnyQueueIsNotRead)
{
    writeFile(QByteArray(ActivityReportQueue::maximumFileSize + 1, ' '));
    EXPECT_TRUE(reopened().empty());
    EXPECT_FALSE(QFileInfo::exists(QDir(folder()).filePath(QString::fromLatin1(ActivityReportQueue::fileName))));
}

} // namespace
} // namespace qst
