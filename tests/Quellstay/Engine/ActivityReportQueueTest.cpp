#include "Quellstay/Engine/ActivityReportQueue.h"

#include "LogCapture.h"
#include "ManualScheduler.h"
#include "QSTShared/Date.h"
#include "QSTShared/ManualClock.h"
#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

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
    virtual QString folder() const { return root.filePath(QStringLiteral("data")); }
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
    // What the part of the journal `name` holds before the room taken ahead, which is zeros.
    QByteArray linesOf(const QString& name) const
    {
        const QByteArray bytes = contentsOf(name);
        const qsizetype zero = bytes.indexOf('\0');
        return zero < 0 ? bytes : bytes.left(zero);
    }
    // Writes `bytes` into the part `name` where its lines end, as the queue writes its next line.
    void writeAfterLines(const QString& name, const QByteArray& bytes) const
    {
        const qint64 end = linesOf(name).size();
        QFile file(inFolder(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(end));
        file.write(bytes);
    }
    // The parts of the journal in the folder.
    QStringList partsInFolder() const
    {
        return QDir(folder())
            .entryList({ QStringLiteral("activity-reports.journal.*") }, QDir::Files, QDir::Name)
            .filter(QRegularExpression(QStringLiteral("\\.[0-9]+$")));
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
    // The read wrote the queue whole and started a new journal, whose room it took ahead.
    EXPECT_EQ(filesInFolder(), (QStringList { journal(1), QString::fromLatin1(ActivityReportQueue::fileName) }));
    EXPECT_EQ(QFileInfo(inFolder(journal(1))).size(), ActivityReportQueue::journalReserve);
    EXPECT_EQ(linesOf(journal(1)), QByteArray());
    EXPECT_EQ(modeOf(inFolder(journal(1))), 0600);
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
    EXPECT_EQ(filesInFolder(), (QStringList { journal(1), QString::fromLatin1(ActivityReportQueue::fileName) }));
    EXPECT_EQ(modeOf(queue->filePath()), 0600);
    // Later changes go to the next journal, after what the file holds.
    queue->push(reportOf("d"));
    EXPECT_TRUE(linesOf(journal(1)).contains("\"d\""));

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
    EXPECT_EQ(filesInFolder(), (QStringList { journal(1), QString::fromLatin1(ActivityReportQueue::fileName) }));
    for (const QString& name : filesInFolder()) {
        EXPECT_FALSE(contentsOf(name).contains("secret-rule")) << name.toStdString();
    }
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
    // The process died in the middle of writing a third, into the room taken ahead.
    writeAfterLines(journal(0), R"({"add":{"triggerId":"c","openAtt)");
    test::LogCapture log;
    auto queue = reopened();
    EXPECT_EQ(idsOf(*queue), (std::vector<std::string> { "a", "b" }));
    EXPECT_FALSE(log.contains("warning|The journal of the activity reports is damaged; it was set aside as "
        + inFolder(QStringLiteral("activity-reports.journal.damaged")).toStdString()));
    // What follows is not written after the cut line.
    queue->push(reportOf("d"));
    EXPECT_EQ(idsOf(*reopened()), (std::vector<std::string> { "a", "b", "d" }));
}

// A damaged line ends the reading of its part: the lines after it may be older than those before
// it (a block that a power cut lost, written over), so a stale "clear" after it is not applied.
TEST_F(ReportQueue, ADamagedLineEndsTheReadingOfItsPartWhichIsSetAside)
{
    {
        ActivityReportQueue queue(folder(), clock);
        queue.push(reportOf("a"));
        queue.push(reportOf("b"));
    }
    const QByteArray lines = linesOf(journal(0));
    {
        QFile part(inFolder(journal(0)));
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        part.write(lines + "{\"add\":garbage}\n{\"clear\":true}\n");
    }
    test::LogCapture log;
    EXPECT_EQ(idsOf(*reopened()), (std::vector<std::string> { "a", "b" }));
    EXPECT_TRUE(log.contains("warning|The journal of the activity reports is damaged; it was set aside as "
        + inFolder(QStringLiteral("activity-reports.journal.damaged")).toStdString()));
    EXPECT_EQ(modeOf(inFolder(QStringLiteral("activity-reports.journal.damaged"))), 0600);
    // What was read is kept whole.
    EXPECT_EQ(idsOf(*reopened()), (std::vector<std::string> { "a", "b" }));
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
    ActivityReportQueue queue(folder(), clock, { .largestQueue = bound });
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

    ActivityReportQueue read(folder(), clock, { .largestQueue = bound });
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
        EXPECT_EQ(filesInFolder(), (QStringList { journal(0), QStringLiteral("activity-reports.json.damaged") }));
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

TEST_F(ReportQueue, APartThatIsALinkIsNeitherReadNorWrittenThrough)
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("planted"));
    const QByteArray planted = R"({"add":{"situation":"openApps","triggerId":"planted","openAttempts":0,)"
                               R"("howLong":0,"isCustomKeyword":false,"recordedAt":1728000000000,"id":7}})"
                               "\n";
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(planted);
    }
    ASSERT_TRUE(QDir().mkpath(folder()));
    for (int generation : { 0, 1 }) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                      QFile::encodeName(inFolder(journal(generation))).constData()),
            0);
    }
    test::LogCapture log;
    auto queue = reopened();
    EXPECT_TRUE(queue->empty());
    queue->push(reportOf("mine"));
    queue->waitForWrites();

    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), planted);
    EXPECT_TRUE(QFileInfo(inFolder(QStringLiteral("activity-reports.journal.damaged"))).isSymLink());
    EXPECT_TRUE(log.contains("warning|A part of the journal of the activity reports is a symbolic link, which is not "
                             "followed: it was set aside as "
        + inFolder(QStringLiteral("activity-reports.journal.damaged")).toStdString()));
    EXPECT_EQ(idsOf(*reopened()), std::vector<std::string> { "mine" });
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
        QStringList entries = QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        EXPECT_EQ(partsInFolder().size(), 1);
        for (const QString& part : partsInFolder()) {
            entries.removeAll(part);
        }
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

// A data folder that cannot be used for what it is: nothing is read from it or written where it
// leads, and the log and the desktop notice give the reason, not a full disk.
TEST_F(ReportQueue, ARefusedDataFolderGetsNothingAndTheNoticeSaysWhy)
{
    const QString others = root.filePath(QStringLiteral("others"));
    ASSERT_TRUE(QDir().mkpath(others));
    // Only root can give a folder away.
    const bool othersExist = ::chown(QFile::encodeName(others).constData(), 65534, 65534) == 0;
    const QString file = root.filePath(QStringLiteral("file"));
    {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("mine");
    }
    struct Case {
        const char* name;
        QString target;
        const char* says;
        bool needsOthers = false;
    };
    const Case cases[] = {
        { "to-others", others, "is a link to a folder of another user", true },
        { "dangling", root.filePath(QStringLiteral("gone")), "which does not exist" },
        { "to-file", file, "is a link to something other than a folder" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsOthers && !othersExist) {
            continue;
        }
        const QString linked = root.filePath(QString::fromLatin1(c.name));
        ASSERT_EQ(::symlink(QFile::encodeName(c.target).constData(), QFile::encodeName(linked).constData()), 0);
        test::LogCapture log;
        test::ManualScheduler scheduler;
        QStringList notices;
        {
            ActivityReportQueue queue(linked, clock, {}, scheduler,
                [&](const QString& summary, const QString& body) { notices << summary + QStringLiteral(": ") + body; });
            queue.load();
            const std::uint64_t sequence = queue.push(reportOf("a"));
            // Sent from memory.
            EXPECT_TRUE(queue.inMemoryOnly());
            EXPECT_TRUE(queue.isKept(sequence));
            scheduler.advance(ActivityReportQueue::writeRetryInterval);
            queue.waitForWrites();
        }
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices.front().startsWith(
            QStringLiteral("Quellstay cannot save reports: Quellstay cannot use its data folder: ") + linked + ' '))
            << notices.front().toStdString();
        EXPECT_TRUE(notices.front().contains(QString::fromLatin1(c.says))) << notices.front().toStdString();
        EXPECT_FALSE(notices.front().contains(QStringLiteral("disk"))) << notices.front().toStdString();
        const auto lines = log.lines();
        const auto warning = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("warning|Activity reports cannot be kept on the disk (");
        });
        ASSERT_NE(warning, lines.end());
        EXPECT_NE(warning->find(linked.toStdString() + " "), std::string::npos) << *warning;
        EXPECT_NE(warning->find(c.says), std::string::npos) << *warning;
        EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
            [](const std::string& line) { return line.find("Input/output error") != std::string::npos; }));
    }
    // Nothing was made where the links lead.
    EXPECT_EQ(
        QDir(others).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("gone"))));
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "mine");
}

// The disk fills up while reports are made: they go to the room taken ahead for the journal, and
// stay there across a quit and a start; once that room is used up they are sent from memory, the
// person is told once, nothing kept is replaced or removed, and once there is room the queue is
// kept whole again.
class ReportQueueOnAFullDisk : public ReportQueue {
protected:
    // Room for about 90 reports in place of the mebibyte, so that a test uses it up.
    static constexpr qint64 kReserve = 16 * 1024;

    void SetUp() override
    {
        if (const auto reason = disk.unavailable()) {
            GTEST_SKIP() << *reason;
        }
    }

    QString folder() const override { return disk.filePath(QStringLiteral("data")); }
    std::unique_ptr<ActivityReportQueue> reopenedHere()
    {
        auto queue = std::make_unique<ActivityReportQueue>(folder(), clock,
            ActivityReportQueue::Limits { .journalReserve = kReserve }, scheduler,
            [this](const QString& summary, const QString& body) { notices << summary + QStringLiteral(": ") + body; });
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
    static int warnings(test::LogCapture& log)
    {
        const auto lines = log.lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("warning|Activity reports cannot be kept on the disk (");
        }));
    }
    static bool toldOfLosses(test::LogCapture& log)
    {
        const auto lines = log.lines();
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.ends_with("activity reports could not be kept on the disk and are lost");
        });
    }
    static std::vector<std::string> numbered(const std::string& prefix, int from, int to)
    {
        std::vector<std::string> ids;
        for (int n = from; n < to; ++n) {
            ids.push_back(prefix + std::to_string(n));
        }
        return ids;
    }

    test::SmallDisk disk { 256 * 1024 };
    test::ManualScheduler scheduler;
    QStringList notices;
};

TEST_F(ReportQueueOnAFullDisk, ReportsMadeOnAFullDiskAreOnItAtOnceAndStayAcrossAQuitAndAStart)
{
    test::LogCapture log;
    {
        auto queue = reopenedHere();
        queue->push(reportOf("before"));
        queue->waitForWrites();
        disk.fill();
        for (int n = 0; n < 10; ++n) {
            queue->push(reportOf("full-" + std::to_string(n)));
        }
        // Written before push() returned, into the room taken ahead: a kill from here on loses nothing.
        EXPECT_TRUE(linesOf(journal(0)).contains("\"full-9\""));
        queue->waitForWrites();
        EXPECT_FALSE(queue->inMemoryOnly());
        EXPECT_EQ(queue->heldInMemory(), 0u);
    } // a quit
    EXPECT_FALSE(toldOfLosses(log));

    // A start on the disk still full reads them, and carries on in the same part after its last line.
    std::vector<std::string> expected = numbered("full-", 0, 10);
    expected.insert(expected.begin(), "before");
    {
        auto queue = reopenedHere();
        EXPECT_EQ(idsOf(*queue), expected);
        queue->push(reportOf("after-start"));
        expected.push_back("after-start");
        EXPECT_TRUE(linesOf(journal(0)).contains("\"after-start\""));
        EXPECT_FALSE(queue->inMemoryOnly());
    }
    EXPECT_FALSE(toldOfLosses(log));
    EXPECT_EQ(warnings(log), 0);
    EXPECT_TRUE(notices.isEmpty());

    disk.free();
    EXPECT_EQ(idsOf(*reopenedHere()), expected);
}

TEST_F(ReportQueueOnAFullDisk, WhenTheRoomTakenAheadIsUsedUpReportsWaitInMemoryAndThePersonIsToldOnce)
{
    auto queue = reopenedHere();
    queue->push(reportOf("before-1"));
    queue->push(reportOf("before-2"));
    queue->compact();
    queue->push(reportOf("before-3"));
    queue->waitForWrites();
    const QByteArray good = kept();
    ASSERT_TRUE(good.contains("before-2"));
    const QString part = queue->journalPath(queue->generation());
    ASSERT_TRUE(linesOf(QFileInfo(part).fileName()).contains("before-3"));

    test::LogCapture log;
    disk.fill();
    const int pushed = pushUntilRefused(*queue, "full-");
    // The room taken ahead kept reports before it was used up.
    EXPECT_GT(pushed, 20);
    queue->push(reportOf("later"));
    // The service takes one meanwhile.
    ASSERT_TRUE(queue->remove(queue->entries().front().sequence));
    // Tried again on a disk still full: in vain, and not told again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        scheduler.advance(ActivityReportQueue::writeRetryInterval);
        queue->waitForWrites();
    }
    EXPECT_TRUE(queue->inMemoryOnly());
    EXPECT_EQ(kept(), good);
    EXPECT_EQ(partsInFolder(), QStringList { QFileInfo(part).fileName() });
    EXPECT_EQ(warnings(log), 1);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(
        notices.front().startsWith(QStringLiteral("Quellstay cannot save reports: The disk is full or "
                                                  "refuses writes, and the room kept on it for reports is used up.")))
        << notices.front().toStdString();

    disk.free();
    scheduler.advance(ActivityReportQueue::writeRetryInterval);
    queue->waitForWrites();
    queue->waitForWrites();
    EXPECT_FALSE(queue->inMemoryOnly());
    EXPECT_TRUE(log.contains("info|Activity reports are kept on the disk again"));
    std::vector<std::string> expected = numbered("full-", 0, pushed);
    expected.insert(expected.begin(), { "before-2", "before-3" });
    expected.push_back("later");
    EXPECT_EQ(idsOf(*queue), expected);
    // Changes go to the journal again, in the room of a fresh part.
    ASSERT_EQ(partsInFolder().size(), 1);
    EXPECT_EQ(QFileInfo(inFolder(partsInFolder().front())).size(), kReserve);
    queue->push(reportOf("after"));
    expected.push_back("after");
    queue->waitForWrites();
    EXPECT_EQ(idsOf(*reopenedHere()), expected);

    // Full once more: told once more, once the room is used up.
    disk.fill();
    pushUntilRefused(*queue, "again-");
    EXPECT_EQ(warnings(log), 2);
    EXPECT_EQ(notices.size(), 2);
}

TEST_F(ReportQueueOnAFullDisk, ReportsInMemoryOnlyAreTriedOnceMoreWhenTheQueueGoes)
{
    test::LogCapture log;
    std::vector<std::string> expected { "before" };
    {
        auto queue = reopenedHere();
        queue->push(reportOf("before"));
        queue->waitForWrites();
        disk.fill();
        const int pushed = pushUntilRefused(*queue, "full-");
        const std::vector<std::string> full = numbered("full-", 0, pushed);
        expected.insert(expected.end(), full.begin(), full.end());
        queue->push(reportOf("held"));
        expected.push_back("held");
        ASSERT_EQ(queue->heldInMemory(), 2u);
        // Room again just before the quit.
        disk.free();
    }
    EXPECT_FALSE(toldOfLosses(log));
    EXPECT_EQ(idsOf(*reopenedHere()), expected);
}

TEST_F(ReportQueueOnAFullDisk, AtAQuitOnlyTheReportsHeldInMemoryAreLostAndRemovalsWereKept)
{
    test::LogCapture log;
    std::vector<std::string> expected;
    {
        auto queue = reopenedHere();
        disk.fill();
        const int pushed = pushUntilRefused(*queue, "full-");
        ASSERT_GT(pushed, 25);
        queue->push(reportOf("held"));
        // The service takes the twenty oldest meanwhile: the room that reports leave takes their removals.
        for (int n = 0; n < 20; ++n) {
            ASSERT_TRUE(queue->remove(queue->entries().front().sequence));
        }
        // The last one pushed and "held" wait in memory only.
        expected = numbered("full-", 20, pushed - 1);
    }
    EXPECT_TRUE(log.contains("warning|2 activity reports could not be kept on the disk and are lost"));

    // Those that reached the disk come back, and none that the service took.
    disk.free();
    EXPECT_EQ(idsOf(*reopenedHere()), expected);
}

TEST_F(ReportQueueOnAFullDisk, ACompactionTakesAFreshPartBeforeItLetsTheOldOneGo)
{
    auto queue = reopenedHere();
    const auto first = queue->push(reportOf("first"));
    queue->waitForWrites();
    const QString part = QFileInfo(queue->journalPath(queue->generation())).fileName();
    disk.fill();
    test::LogCapture log;
    // The queue empties: a compaction is due, and the disk has no room for a fresh part.
    queue->remove(first);
    queue->waitForWrites();
    EXPECT_EQ(partsInFolder(), QStringList { part });
    EXPECT_TRUE(log.contains("warning|The activity reports could not be written whole (Could not take 16384 bytes on "
                             "the disk for "
        + inFolder(QStringLiteral("activity-reports.journal.1")).toStdString()
        + ": No space left on device); the journal keeps them"));
    // The old part keeps its room.
    queue->push(reportOf("second"));
    EXPECT_FALSE(queue->inMemoryOnly());
    EXPECT_TRUE(linesOf(part).contains("\"second\""));

    disk.free();
    queue->remove(queue->entries().front().sequence);
    scheduler.advance(ActivityReportQueue::writeRetryInterval);
    queue->waitForWrites();
    ASSERT_EQ(partsInFolder().size(), 1);
    EXPECT_NE(partsInFolder().front(), part);
    EXPECT_EQ(QFileInfo(inFolder(partsInFolder().front())).size(), kReserve);
    for (const QString& name : filesInFolder()) {
        EXPECT_FALSE(contentsOf(name).contains("\"second\"")) << name.toStdString();
    }
}

TEST_F(ReportQueueOnAFullDisk, NoEmptyPartStaysWhenTheDiskHasNoRoomForOne)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    disk.fill();
    auto queue = reopenedHere();
    queue->push(reportOf("only"));
    EXPECT_TRUE(queue->inMemoryOnly());
    // No room was ever kept for reports: the notice says so, rather than that the room is used up.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.front().startsWith(QStringLiteral(
        "Quellstay cannot save reports: The disk is full, and no room could be kept on it for reports.")))
        << notices.front().toStdString();
    EXPECT_FALSE(notices.front().contains(QStringLiteral("used up")));
    EXPECT_EQ(partsInFolder(), QStringList());
    scheduler.advance(ActivityReportQueue::writeRetryInterval);
    queue->waitForWrites();
    EXPECT_EQ(partsInFolder(), QStringList());

    disk.free();
    scheduler.advance(ActivityReportQueue::writeRetryInterval);
    queue->waitForWrites();
    EXPECT_FALSE(queue->inMemoryOnly());
    EXPECT_EQ(idsOf(*reopenedHere()), std::vector<std::string> { "only" });
}

// A power cut kept a later block of the part in use but lost an earlier one: the reading stops at
// the zeros of the lost block, and a start on a full disk carries on after its last whole line.
// What lay after it is cleared first, so that the stale block is never read after the newer lines,
// even when they fill the lost block up to it exactly.
TEST_F(ReportQueueOnAFullDisk, AStartThatCarriesOnInAPartClearsWhatTheReadingLeftOut)
{
    // The line that the report "c" becomes after "a", as a queue on a roomy disk writes it.
    QByteArray lineOfC;
    {
        QTemporaryDir elsewhere;
        ActivityReportQueue queue(elsewhere.path(), clock);
        queue.push(reportOf("a"));
        queue.push(reportOf("c"));
        QFile part(QDir(elsewhere.path()).filePath(journal(0)));
        ASSERT_TRUE(part.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = part.readAll().split('\0').front().split('\n');
        ASSERT_EQ(lines.size(), 3);
        lineOfC = lines[1] + '\n';
    }
    {
        auto queue = reopenedHere();
        queue->push(reportOf("a"));
        queue->waitForWrites();
    }
    const qint64 end = linesOf(journal(0)).size();
    {
        QFile part(inFolder(journal(0)));
        ASSERT_TRUE(part.open(QIODevice::ReadWrite));
        ASSERT_TRUE(part.seek(end + lineOfC.size()));
        part.write("{\"clear\":true}\n");
    }
    disk.fill();
    {
        auto queue = reopenedHere();
        EXPECT_EQ(idsOf(*queue), std::vector<std::string> { "a" });
        queue->push(reportOf("c"));
        queue->waitForWrites();
        EXPECT_EQ(partsInFolder(), QStringList { journal(0) });
    }
    EXPECT_FALSE(contentsOf(journal(0)).contains("clear"));
    disk.free();
    EXPECT_EQ(idsOf(*reopenedHere()), (std::vector<std::string> { "a", "c" }));
}

} // namespace
} // namespace qst
