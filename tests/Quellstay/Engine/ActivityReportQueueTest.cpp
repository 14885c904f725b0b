#include "Quellstay/Engine/ActivityReportQueue.h"

#include "LogCapture.h"
#include "ManualScheduler.h"
#include "QSTShared/Date.h"
#include "QSTShared/ManualClock.h"
#include "QSTShared/WriteFailureNotice.h"
#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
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
    std::unique_ptr<ActivityReportQueue> reopened() const
    {
        auto queue = std::make_unique<ActivityReportQueue>(folder(), clock);
        queue->load();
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
    QString inFolder(const QString& name) const { return QDir(folder()).filePath(name); }
    QByteArray contentsOf(const QString& name) const
    {
        QFile file(inFolder(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void appendTo(const QString& name, const QByteArray& bytes) const
    {
        QFile file(inFolder(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write(bytes);
    }
    static QString journal(int generation) { return QStringLiteral("activity-reports.journal.%1").arg(generation); }

    QTemporaryDir root;
    ManualClock clock { Clock::TimePoint(std::chrono::hours(480'000)) };
};

TEST_F(ReportQueue, EachChangeIsOnDiskAtOnceAndComesBackInOrderWithEveryFieldOwnerOnly)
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
    // Written before push() returned: a kill from here on loses nothing.
    EXPECT_TRUE(contentsOf(journal(0)).contains("r-2"));
    EXPECT_EQ(modeOf(inFolder(journal(0))), 0600);

    const auto read = reopened();
    EXPECT_EQ(idsOf(*read), (std::vector<std::string> { "r-1", "w-1", "r-2" }));
    EXPECT_EQ(read->entries()[1].activity, word);
    EXPECT_EQ(read->entries()[2].activity, tooLong);
    EXPECT_EQ(read->entries()[0].recordedAt + 3000, read->entries()[1].recordedAt);
    EXPECT_EQ(read->entries()[1].recordedAt, millisecondsSince1970(clock.now()));
    EXPECT_EQ(read->account(), "u-1");

    EXPECT_EQ(modeOf(queue.filePath()), 0600);
    EXPECT_EQ(modeOf(folder()), 0700);
    // The read wrote the queue whole and started a new journal, which the next change makes.
    EXPECT_EQ(filesInFolder(), QStringList { QString::fromLatin1(ActivityReportQueue::fileName) });
}

TEST_F(ReportQueue, RemovalTakesTheNamedEntryWhereverItStandsAlsoAfterARestart)
{
    auto queue = std::make_unique<ActivityReportQueue>(folder(), clock);
    const auto first = queue->push(reportOf("a"));
    const auto second = queue->push(reportOf("b"));
    queue->push(reportOf("c"));
    EXPECT_TRUE(queue->remove(second));
    EXPECT_FALSE(queue->remove(second));
    EXPECT_EQ(idsOf(*reopened()), (std::vector<std::string> { "a", "c" }));

    // Entries keep their names across a restart.
    queue = reopened();
    queue->push(reportOf("d"));
    EXPECT_TRUE(queue->remove(first));
    EXPECT_EQ(idsOf(*queue), (std::vector<std::string> { "c", "d" }));
    EXPECT_EQ(idsOf(*reopened()), (std::vector<std::string> { "c", "d" }));
}

TEST_F(ReportQueue, CompactionKeepsOrderContentAndAccountAndTheJournalGoes)
{
    auto queue = std::make_unique<ActivityReportQueue>(folder(), clock);
    ActivityRecord word;
    word.triggerId = "w-1";
    word.application = "Chromium";
    word.description = "On Chromium we detected the word \"bet\" \xc3\xa9";
    queue->setAccount("u-1");
    queue->push(reportOf("a"));
    queue->push(word);
    queue->remove(queue->push(reportOf("gone")));
    queue->push(reportOf("c"));
    const std::deque<ActivityReportQueue::Entry> before = queue->entries();

    queue->compact();
    queue->waitForWrites();
    EXPECT_EQ(filesInFolder(), QStringList { QString::fromLatin1(ActivityReportQueue::fileName) });
    EXPECT_EQ(modeOf(queue->filePath()), 0600);
    // Later changes go to the next journal, after what the file holds.
    queue->push(reportOf("d"));
    EXPECT_TRUE(QFileInfo::exists(inFolder(journal(1))));

    const auto read = reopened();
    ASSERT_EQ(read->size(), 4u);
    for (std::size_t n = 0; n < before.size(); ++n) {
        EXPECT_EQ(read->entries()[n].activity, before[n].activity);
        EXPECT_EQ(read->entries()[n].recordedAt, before[n].recordedAt);
        EXPECT_EQ(read->entries()[n].sequence, before[n].sequence);
    }
    EXPECT_EQ(read->entries()[3].activity.triggerId, "d");
    EXPECT_EQ(read->account(), "u-1");
}

TEST_F(ReportQueue, WhenTheQueueEmptiesNothingOfItsReportsStaysOnDisk)
{
    ActivityReportQueue queue(folder(), clock);
    const auto first = queue.push(reportOf("secret-rule"));
    queue.remove(first);
    queue.waitForWrites();
    EXPECT_EQ(filesInFolder(), QStringList { QString::fromLatin1(ActivityReportQueue::fileName) });
    EXPECT_FALSE(contentsOf(QString::fromLatin1(ActivityReportQueue::fileName)).contains("secret-rule"));
    EXPECT_TRUE(reopened()->empty());
}

TEST_F(ReportQueue, TheJournalIsCompactedOnceItOutgrowsTheQueue)
{
    ActivityReportQueue queue(folder(), clock);
    for (int n = 0; n < 20; ++n) {
        queue.push(reportOf("kept-" + std::to_string(n)));
    }
    // Reports delivered one after another while twenty wait: the journal grows, the queue does not.
    const std::uint64_t generation = queue.generation();
    ActivityRecord large = reportOf("large");
    large.description = std::string(64 * 1024, 'x');
    for (int n = 0; n < 40 && queue.generation() == generation; ++n) {
        queue.remove(queue.push(large));
    }
    EXPECT_GT(queue.generation(), generation);
    queue.waitForWrites();
    // The file holds the queue, not the megabyte of changes that led to it.
    EXPECT_LT(QFileInfo(queue.filePath()).size(), ActivityReportQueue::journalSlack / 4);
    EXPECT_EQ(reopened()->size(), 20u);
}

TEST_F(ReportQueue, ALastLineCutShortByAKillIsLeftOutAndTheRestKept)
{
    {
        ActivityReportQueue queue(folder(), clock);
        queue.push(reportOf("a"));
        queue.push(reportOf("b"));
    }
    // The process died in the middle of writing a third.
    appendTo(journal(0), R"({"add":{"triggerId":"c","openAtt)");
    test::LogCapture log;
    auto queue = reopened();
    EXPECT_EQ(idsOf(*queue), (std::vector<std::string> { "a", "b" }));
    EXPECT_FALSE(log.contains("warning|The journal of the activity reports is damaged; it was set aside as "
        + inFolder(QStringLiteral("activity-reports.journal.damaged")).toStdString()));
    // What follows is not written after the cut line.
    queue->push(reportOf("d"));
    EXPECT_EQ(idsOf(*reopened()), (std::vector<std::string> { "a", "b", "d" }));
}

TEST_F(ReportQueue, ADamagedLineInTheJournalIsLeftOutAndTheJournalSetAside)
{
    {
        ActivityReportQueue queue(folder(), clock);
        queue.push(reportOf("a"));
        appendTo(journal(0), "{\"add\":garbage}\n");
        queue.push(reportOf("b"));
    }
    test::LogCapture log;
    EXPECT_EQ(idsOf(*reopened()), (std::vector<std::string> { "a", "b" }));
    EXPECT_TRUE(log.contains("warning|The journal of the activity reports is damaged; it was set aside as "
        + inFolder(QStringLiteral("activity-reports.journal.damaged")).toStdString()));
    EXPECT_EQ(modeOf(inFolder(QStringLiteral("activity-reports.journal.damaged"))), 0600);
}

TEST_F(ReportQueue, AQueueKeptBeforeTheJournalIsReadAndCarriedOn)
{
    writeFile(R"({"format":1,"account":"u-1","reports":[
        {"situation":"openApps","triggerId":"a","openAttempts":0,"howLong":0,"isCustomKeyword":false,"recordedAt":1728000000000},
        {"triggerId":"b","application":"Firefox","openAttempts":0,"howLong":0,"isCustomKeyword":false,"recordedAt":1728000000001}]})");
    auto queue = reopened();
    ASSERT_EQ(idsOf(*queue), (std::vector<std::string> { "a", "b" }));
    EXPECT_EQ(queue->account(), "u-1");
    queue->push(reportOf("c"));
    queue->remove(queue->entries().front().sequence);
    EXPECT_EQ(idsOf(*reopened()), (std::vector<std::string> { "b", "c" }));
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
    queue.waitForWrites();
    const auto read = reopened();
    EXPECT_EQ(read->size(), ActivityReportQueue::maximumCount);
    EXPECT_EQ(read->entries().front().activity.triggerId, "r-2");
}

TEST_F(ReportQueue, WhatIsKeptStaysWithinItsBoundDroppingTheOldestWithAWarning)
{
    // A bound of 64 KB, in place of the 30 MB that keeps the files within the 64 MB they are read with.
    constexpr qint64 bound = 64 * 1024;
    ActivityReportQueue queue(folder(), clock, bound);
    test::LogCapture log;
    ActivityRecord large = reportOf("large");
    large.description = std::string(10 * 1024, 'w');
    for (int n = 0; n < 10; ++n) {
        large.triggerId = "large-" + std::to_string(n);
        queue.push(large);
    }
    EXPECT_LE(queue.bytes(), bound);
    EXPECT_EQ(queue.size(), 6u);
    EXPECT_EQ(queue.entries().front().activity.triggerId, "large-4");
    EXPECT_TRUE(log.contains("warning|1 of the oldest activity reports were dropped without reaching the service: "
                             "the kept reports take at most 65536 bytes"));
    queue.compact();
    queue.waitForWrites();
    EXPECT_LE(QFileInfo(queue.filePath()).size(), bound + 1024);

    ActivityReportQueue read(folder(), clock, bound);
    read.load();
    EXPECT_EQ(idsOf(read), idsOf(queue));
}

TEST_F(ReportQueue, DropsReportsOlderThanThirtyDaysWithAWarningAlsoWhenReadingThem)
{
    ActivityReportQueue queue(folder(), clock);
    queue.push(reportOf("old"));
    clock.advance(std::chrono::hours(24));
    queue.push(reportOf("newer"));

    // Exactly thirty days after the first: both stay.
    clock.advance(std::chrono::hours(29 * 24));
    EXPECT_FALSE(queue.dropExpired());
    EXPECT_EQ(reopened()->size(), 2u);

    clock.advance(std::chrono::milliseconds(1));
    test::LogCapture log;
    EXPECT_EQ(idsOf(*reopened()), std::vector<std::string> { "newer" });
    EXPECT_TRUE(queue.dropExpired());
    EXPECT_EQ(idsOf(queue), std::vector<std::string> { "newer" });
    EXPECT_TRUE(
        log.contains("warning|1 activity reports older than 30 days were dropped without reaching the service"));
}

TEST_F(ReportQueue, AFileThatCannotBeReadIsSetAsideOnceWithAWarningAndTheQueueStartsEmpty)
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
    // Copies that earlier versions stamped with a time go.
    writeFile("");
    appendTo(QStringLiteral("activity-reports.json.damaged-1765000000000"), "old");
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        writeFile(bytes);
        test::LogCapture log;
        EXPECT_TRUE(reopened()->empty());
        EXPECT_EQ(filesInFolder(), QStringList { QStringLiteral("activity-reports.json.damaged") });
        EXPECT_EQ(contentsOf(QStringLiteral("activity-reports.json.damaged")), bytes);
        EXPECT_EQ(modeOf(inFolder(QStringLiteral("activity-reports.json.damaged"))), 0600);
        const auto lines = log.lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("warning|The kept activity reports are not used (");
        }));
    }

    // The next write makes a fresh file beside the one set aside.
    auto queue = reopened();
    queue->push(reportOf("fresh"));
    EXPECT_EQ(idsOf(*reopened()), std::vector<std::string> { "fresh" });
}

TEST_F(ReportQueue, AFileLargerThanAnyQueueIsNotRead)
{
    writeFile(QByteArray(ActivityReportQueue::maximumFileSize + 1, ' '));
    EXPECT_TRUE(reopened()->empty());
    EXPECT_FALSE(QFileInfo::exists(QDir(folder()).filePath(QString::fromLatin1(ActivityReportQueue::fileName))));
}

TEST_F(ReportQueue, AFolderWhereAKeptFileBelongsIsSetAsideAndNoPartPilesUp)
{
    for (const QString& name : { QString::fromLatin1(ActivityReportQueue::fileName), journal(4) }) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(QDir().mkpath(inFolder(name) + QStringLiteral("/inside")));
        {
            auto queue = reopened();
            queue->push(reportOf("kept"));
            queue->waitForWrites();
        }
        // Starts that each find the journal write the queue whole, and leave one part at most.
        for (int start = 0; start < 3; ++start) {
            auto queue = reopened();
            EXPECT_EQ(idsOf(*queue), std::vector<std::string> { "kept" });
        }
        const QStringList entries = QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        const QString copy = name == journal(4) ? QStringLiteral("activity-reports.journal.damaged")
                                                : QStringLiteral("activity-reports.json.damaged");
        QStringList expected { QString::fromLatin1(ActivityReportQueue::fileName), copy };
        expected.sort();
        EXPECT_EQ(entries, expected);
        EXPECT_TRUE(QFileInfo(inFolder(copy)).isDir());
        EXPECT_EQ(modeOf(inFolder(copy)), 0700);
        QDir(folder()).removeRecursively();
    }
}

// The disk fills up while reports are made: each is sent from memory, the person is told once,
// nothing kept is replaced or removed, and once there is room the queue is kept whole again.
class ReportQueueOnAFullDisk : public ReportQueue {
protected:
    void SetUp() override
    {
        if (const auto reason = disk.unavailable()) {
            GTEST_SKIP() << *reason;
        }
        previous = WriteFailureNotice::setDesktopNotices(
            [this](const QString& summary, const QString& body) { notices << summary + QStringLiteral(": ") + body; });
    }
    void TearDown() override { WriteFailureNotice::setDesktopNotices(previous); }

    QString folder() const { return disk.filePath(QStringLiteral("data")); }
    std::unique_ptr<ActivityReportQueue> reopenedHere() const
    {
        auto queue = std::make_unique<ActivityReportQueue>(folder(), clock);
        queue->load();
        return queue;
    }
    QByteArray kept() const
    {
        QFile file(QDir(folder()).filePath(QString::fromLatin1(ActivityReportQueue::fileName)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    }
    // Pushes reports until one cannot be written; how many it took.
    int pushUntilRefused(ActivityReportQueue& queue, const std::string& prefix)
    {
        for (int n = 0; n < 400; ++n) {
            const std::uint64_t sequence = queue.push(reportOf(prefix + std::to_string(n)));
            if (queue.inMemoryOnly()) {
                // Nothing waits for a disk that does not take it.
                EXPECT_TRUE(queue.isKept(sequence));
                return n + 1;
            }
        }
        ADD_FAILURE() << "every write worked on a full disk";
        return 0;
    }
    int warnings(test::LogCapture& log) const
    {
        const auto lines = log.lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("warning|Activity reports cannot be kept on the disk (");
        }));
    }

    test::SmallDisk disk { 256 * 1024 };
    test::ManualScheduler scheduler;
    QStringList notices;
    WriteFailureNotice::Notify previous;
};

TEST_F(ReportQueueOnAFullDisk, ReportsAreSentFromMemoryToldOnceAndKeptWholeOnceThereIsRoom)
{
    ActivityReportQueue queue(folder(), clock, ActivityReportQueue::maximumQueueBytes, scheduler);
    queue.load();
    queue.push(reportOf("before-1"));
    queue.push(reportOf("before-2"));
    queue.compact();
    queue.push(reportOf("before-3"));
    queue.waitForWrites();
    const QByteArray good = kept();
    ASSERT_TRUE(good.contains("before-2"));
    const QString part = queue.journalPath(queue.generation());
    ASSERT_TRUE(QFileInfo(part).size() > 0);

    test::LogCapture log;
    disk.fill();
    const int pushed = pushUntilRefused(queue, "full-");
    queue.push(reportOf("later"));
    // The service takes one meanwhile.
    ASSERT_TRUE(queue.remove(queue.entries().front().sequence));
    // Tried again on a disk still full: in vain, and not told again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        scheduler.advance(ActivityReportQueue::writeRetryInterval);
        queue.waitForWrites();
    }
    EXPECT_TRUE(queue.inMemoryOnly());
    EXPECT_EQ(kept(), good);
    EXPECT_TRUE(QFileInfo::exists(part));
    EXPECT_EQ(warnings(log), 1);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.front().startsWith(QStringLiteral("Quellstay cannot save reports: The disk is full")));

    disk.free();
    scheduler.advance(ActivityReportQueue::writeRetryInterval);
    queue.waitForWrites();
    queue.waitForWrites();
    EXPECT_FALSE(queue.inMemoryOnly());
    EXPECT_TRUE(log.contains("info|Activity reports are kept on the disk again"));
    std::vector<std::string> expected { "before-2", "before-3" };
    for (int n = 0; n < pushed; ++n) {
        expected.push_back("full-" + std::to_string(n));
    }
    expected.push_back("later");
    EXPECT_EQ(idsOf(queue), expected);
    // Changes go to the journal again.
    queue.push(reportOf("after"));
    expected.push_back("after");
    queue.waitForWrites();
    EXPECT_EQ(idsOf(*reopenedHere()), expected);

    // Full once more: told once more.
    disk.fill();
    pushUntilRefused(queue, "again-");
    EXPECT_EQ(warnings(log), 2);
    EXPECT_EQ(notices.size(), 2);
}

TEST_F(ReportQueueOnAFullDisk, ReportsInMemoryOnlyAreTriedOnceMoreWhenTheQueueGoes)
{
    {
        ActivityReportQueue queue(folder(), clock, ActivityReportQueue::maximumQueueBytes, scheduler);
        queue.load();
        queue.push(reportOf("before"));
        queue.waitForWrites();
        disk.fill();
        pushUntilRefused(queue, "full-");
        disk.free();
    }
    const auto read = reopenedHere();
    ASSERT_FALSE(read->empty());
    EXPECT_EQ(idsOf(*read).front(), "before");
    EXPECT_EQ(idsOf(*read).back().rfind("full-", 0), 0u);
}

TEST_F(ReportQueueOnAFullDisk, AStartOnAFullDiskLosesNothingKept)
{
    {
        ActivityReportQueue queue(folder(), clock);
        queue.load();
        for (int n = 0; n < 4; ++n) {
            queue.push(reportOf("r-" + std::to_string(n)));
        }
        queue.waitForWrites();
    }
    disk.fill();
    {
        // The read writes the queue whole: in vain, and the journal stays.
        const auto read = reopenedHere();
        EXPECT_EQ(read->size(), 4u);
    }
    disk.free();
    EXPECT_EQ(idsOf(*reopenedHere()), (std::vector<std::string> { "r-0", "r-1", "r-2", "r-3" }));
}

} // namespace
} // namespace qst
