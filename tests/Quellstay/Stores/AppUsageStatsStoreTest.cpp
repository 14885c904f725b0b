#include "Quellstay/Stores/AppUsageStatsStore.h"

#include "Async.h"
#include "LogCapture.h"
#include "QSTShared/Date.h"
#include "QSTShared/LogHub.h"
#include "QSTShared/ManualClock.h"
#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include <sys/stat.h>

namespace qst {
namespace {

using Store = AppUsageStatsStore;
using namespace std::chrono_literals;

constexpr std::int64_t kStart = 1'700'000'000'000;
const std::string kApp = "safari";
const std::string kRule = "rule-1";

class UsageHistory : public ::testing::Test {
protected:
    UsageHistory() { clock.set(fromMilliseconds(kStart)); }

    QString folder() const { return dir.filePath(QStringLiteral("Quellstay")); }
    QString filePath() const { return QDir(folder()).filePath(QStringLiteral("buckets.json")); }

    std::unique_ptr<Store> makeStore() { return std::make_unique<Store>(folder(), clock); }

    QByteArray fileBytes() const
    {
        QFile file(filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void writeFile(const QByteArray& bytes) const
    {
        QDir().mkpath(folder());
        QFile file(filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // The number of samples in the file's only bucket.
    std::size_t samplesInFile() const
    {
        const Store::Buckets buckets = Store::decode(fileBytes());
        return buckets.empty() ? 0 : buckets.begin()->second.size();
    }

    static bool waitForSave(QSignalSpy& spy, int count)
    {
        return test::waitUntil([&] { return spy.count() >= count; });
    }

    QTemporaryDir dir;
    ManualClock clock;
};

TEST_F(UsageHistory, CountsOpeningsAndContinuousUseFromTheGapsBetweenSamples)
{
    struct Case {
        std::vector<std::int64_t> offsets;
        std::int64_t openings;
        std::int64_t spent;
    };
    const std::vector<Case> cases {
        { { 0, 5'000 }, 1, 5'000 },
        { { 0, 9'999 }, 1, 9'999 },
        { { 0, 10'000 }, 1, 0 },
        { { 0, 10'001 }, 2, 0 },
        { { 0, 1'000, 2'000, 30'000, 31'000 }, 2, 3'000 },
        { { 0 }, 1, 0 },
    };
    auto store = makeStore();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string rule = "rule-" + std::to_string(i);
        for (const std::int64_t offset : cases[i].offsets) {
            store->trackOpenAttempt(kApp, std::nullopt, kStart + offset, rule);
        }
        EXPECT_EQ(store->openAttemptsCount(kApp, std::nullopt, rule), cases[i].openings) << "case " << i;
        EXPECT_EQ(store->timeSpentInMS(kApp, std::nullopt, rule), cases[i].spent) << "case " << i;
    }
}

TEST_F(UsageHistory, KeysAreExactAndAnAbsentWebsiteDiffersFromAnEmptyOne)
{
    auto store = makeStore();
    store->trackOpenAttempt(kApp, std::nullopt, kStart, kRule);
    store->trackOpenAttempt(kApp, std::string(), kStart, kRule);
    store->trackOpenAttempt(kApp, std::string(), kStart + 20'000, kRule);

    EXPECT_EQ(store->buckets().size(), 2u);
    EXPECT_EQ(store->openAttemptsCount(kApp, std::nullopt, kRule), 1);
    EXPECT_EQ(store->openAttemptsCount(kApp, std::string(), kRule), 2);
    EXPECT_EQ(store->openAttemptsCount("Safari", std::nullopt, kRule), 0);
    EXPECT_EQ(store->openAttemptsCount(kApp, std::nullopt, "never"), 0);
    EXPECT_EQ(store->timeSpentInMS(kApp, std::nullopt, "never"), 0);
    EXPECT_EQ(store->buckets().size(), 2u); // counting creates no bucket
}

TEST_F(UsageHistory, SamplesLiveExactlyTwentyFourHoursAndExpiredBucketsStayEmpty)
{
    auto store = makeStore();
    const std::int64_t now = kStart + 100'000'000;
    store->trackOpenAttempt(kApp, std::nullopt, now - Store::eventTTLInMs - 1, kRule);
    store->trackOpenAttempt(kApp, std::nullopt, now - Store::eventTTLInMs, kRule);
    store->trackOpenAttempt("mail", std::nullopt, now - Store::eventTTLInMs - 1, kRule);
    clock.set(fromMilliseconds(now));
    store->pruneExpiredAttempts();

    const auto& buckets = store->buckets();
    const auto& kept = buckets.at(Store::UsageKey { kApp, std::nullopt, kRule });
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front().timeInMS, now - Store::eventTTLInMs);
    EXPECT_TRUE(buckets.at(Store::UsageKey { "mail", std::nullopt, kRule }).empty());
    EXPECT_EQ(store->openAttemptsCount("mail", std::nullopt, kRule), 0);

    // One more millisecond and the last sample goes too.
    clock.advance(1ms);
    EXPECT_EQ(store->openAttemptsCount(kApp, std::nullopt, kRule), 0);
    EXPECT_TRUE(store->buckets().at(Store::UsageKey { kApp, std::nullopt, kRule }).empty());
}

TEST_F(UsageHistory, PruningSortsByTimeKeepingEqualTimesInOrderAndKeepsFutureSamples)
{
    writeFile(R"([{"appName":"a","blockerId":"r"},[
        {"timeInMS":1700000005000,"appName":"a","blockerId":"first"},
        {"timeInMS":1699999999000,"appName":"a","blockerId":"earliest"},
        {"timeInMS":1700000005000,"appName":"a","blockerId":"second"}]])");
    clock.advance(10s);
    auto store = makeStore();
    store->restoreFromDisk();
    // The clock was set back after this sample was taken: it is in the future, and kept.
    clock.advance(-20s);
    store->trackOpenAttempt("a", std::nullopt, 1700000008000, "r");

    std::vector<std::string> order;
    for (const auto& attempt : store->buckets().at(Store::UsageKey { "a", std::nullopt, "r" })) {
        order.push_back(attempt.blockerId);
    }
    EXPECT_EQ(order, (std::vector<std::string> { "earliest", "first", "second", "r" }));
}

TEST_F(UsageHistory, RestoreDropsSamplesInTheFutureOrOfAnotherApplication)
{
    writeFile(R"([{"appName":"a","blockerId":"r"},[
        {"timeInMS":1699999990000,"appName":"a","blockerId":"r"},
        {"timeInMS":1700000000000,"appName":"a","blockerId":"r"},
        {"timeInMS":1700000000001,"appName":"a","blockerId":"r"},
        {"timeInMS":9000000000000,"appName":"a","blockerId":"r"},
        {"timeInMS":1699999995000,"appName":"b","blockerId":"r"}],
        {"appName":"c","websiteAddr":"x.test","blockerId":"r"},[
        {"timeInMS":1699999995000,"appName":"c","websiteAddr":"x.test","blockerId":"r"}]])");
    test::LogCapture log;
    auto store = makeStore();
    store->restoreFromDisk();

    const auto& kept = store->buckets().at(Store::UsageKey { "a", std::nullopt, "r" });
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].timeInMS, 1699999990000);
    EXPECT_EQ(kept[1].timeInMS, kStart);
    EXPECT_EQ(store->buckets().at(Store::UsageKey { "c", "x.test", "r" }).size(), 1u);
    EXPECT_TRUE(log.contains(
        "warning|Dropped 3 samples of the usage history that lay in the future or named another application"));
    // The file itself is sound: it stays where it is.
    EXPECT_TRUE(QFile::exists(filePath()));
}

TEST_F(UsageHistory, FileHoldsAlternatingKeysAndSamplesAndReadsBack)
{
    auto store = makeStore();
    QSignalSpy saves(store.get(), &Store::saveFinished);
    store->trackOpenAttempt(kApp, std::nullopt, kStart, kRule);
    store->trackOpenAttempt("chromium", std::string("example.com"), kStart + 500, "rule-2");
    store.reset(); // writes what the throttle held back

    const Json json = parseJson(fileBytes());
    ASSERT_TRUE(json.is_array());
    ASSERT_EQ(json.size(), 4u);
    for (std::size_t i = 0; i < 4; i += 2) {
        const Json& key = json[i];
        const Json& samples = json[i + 1];
        ASSERT_TRUE(samples.is_array());
        ASSERT_EQ(samples.size(), 1u);
        if (key["appName"] == kApp) {
            EXPECT_EQ(key, Json::parse(R"({"appName":"safari","blockerId":"rule-1"})"));
            EXPECT_EQ(samples[0], Json::parse(R"({"timeInMS":1700000000000,"appName":"safari","blockerId":"rule-1"})"));
        } else {
            EXPECT_EQ(key, Json::parse(R"({"appName":"chromium","websiteAddr":"example.com","blockerId":"rule-2"})"));
            EXPECT_EQ(samples[0].at("websiteAddr"), "example.com");
            EXPECT_EQ(samples[0].at("timeInMS"), kStart + 500);
        }
    }

    clock.advance(1s); // both samples lie in the past when they are read back
    test::LogCapture log;
    auto restored = makeStore();
    restored->restoreFromDisk();
    EXPECT_TRUE(log.contains("info|AppUsageStatsStore restored, 2 buckets"));
    EXPECT_EQ(restored->openAttemptsCount(kApp, std::nullopt, kRule), 1);
    EXPECT_EQ(restored->openAttemptsCount("chromium", std::string("example.com"), "rule-2"), 1);
    EXPECT_EQ(restored->buckets().at(Store::UsageKey { "chromium", "example.com", "rule-2" }).front(),
        (Store::OpenAttempt { kStart + 500, "chromium", "example.com", "rule-2" }));
}

TEST_F(UsageHistory, ReadingIgnoresUnknownMembersAndTakesTheLaterOfTwoEqualKeys)
{
    const Store::Buckets buckets = Store::decode(R"([
        {"appName":"a","blockerId":"r","colour":"blue"},[{"timeInMS":1,"appName":"a","blockerId":"r"}],
        {"appName":"a","blockerId":"r"},[{"timeInMS":2,"appName":"a","blockerId":"r","extra":[1]},
                                         {"timeInMS":3,"appName":"a","blockerId":"r"}]])");
    ASSERT_EQ(buckets.size(), 1u);
    const auto& samples = buckets.at(Store::UsageKey { "a", std::nullopt, "r" });
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].timeInMS, 2);
    EXPECT_TRUE(Store::decode("[]").empty());
}

TEST_F(UsageHistory, RestoreWithoutAFileDoesNothing)
{
    auto store = makeStore();
    QSignalSpy saves(store.get(), &Store::saveFinished);
    store->trackOpenAttempt(kApp, std::nullopt, kStart, kRule);
    ASSERT_TRUE(waitForSave(saves, 1));
    ASSERT_TRUE(QFile::remove(filePath()));

    LogHub::shared().flush(); // what was logged before stays out of the capture
    test::LogCapture log;
    store->restoreFromDisk();
    EXPECT_EQ(store->openAttemptsCount(kApp, std::nullopt, kRule), 1);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(UsageHistory, DamagedFileIsLoggedSetAsideOnceAndTheStoreStartsEmpty)
{
    const std::vector<QByteArray> damaged {
        R"([{"appName":"a","blockerId":"r"}])", // odd length
        R"([{"appName":"a","blockerId":"r"},[{"timeInMS":1,"appName":"a","blo)", // truncated
        "not json at all",
        R"({"appName":"a"})", // not an array
        R"([{"appName":"a"},[]])", // key without blockerId
        R"([{"appName":"a","blockerId":"r"},[{"timeInMS":1.5,"appName":"a","blockerId":"r"}]])",
        R"([{"appName":"a","blockerId":"r"},[{"timeInMS":"1","appName":"a","blockerId":"r"}]])",
        R"([{"appName":"a","blockerId":7},[]])",
        R"([{"appName":"a","blockerId":"r"},{"timeInMS":1}])", // samples not an array
        QByteArray(),
        // Nested far too deep to be read safely.
        "[{\"appName\":\"a\",\"blockerId\":\"r\"}," + QByteArray(100'000, '[') + QByteArray(100'000, ']') + "]",
    };
    // A copy that an earlier version stamped with a time goes.
    writeFile("");
    QFile stamped(filePath() + QStringLiteral(".damaged-1765670400000"));
    ASSERT_TRUE(stamped.open(QIODevice::WriteOnly));
    stamped.close();
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        writeFile(damaged[i]);
        test::LogCapture log;
        auto store = makeStore();
        store->restoreFromDisk();

        EXPECT_TRUE(store->buckets().empty());
        bool logged = false;
        for (const std::string& line : log.lines()) {
            logged = logged || line.rfind("error|Failed to restore usage store: ", 0) == 0;
        }
        EXPECT_TRUE(logged);
        EXPECT_FALSE(QFile::exists(filePath()));
        // One copy, the last one, the user's alone.
        EXPECT_EQ(QDir(folder()).entryList({ QStringLiteral("buckets.json.*") }, QDir::Files),
            QStringList { QStringLiteral("buckets.json.damaged") });
        QFile kept(filePath() + QStringLiteral(".damaged"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), damaged[i]);
        EXPECT_EQ(kept.permissions()
                & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
            QFileDevice::Permissions());

        // The next save writes a fresh file.
        store->trackOpenAttempt(kApp, std::nullopt, kStart, kRule);
        store.reset();
        EXPECT_EQ(samplesInFile(), 1u);
        QFile::remove(filePath());
    }
}

TEST_F(UsageHistory, AFileOverTheLimitIsNotReadButMovedAsideWhole)
{
    // A history that reads well, padded with blanks (which JSON allows) to the size under test.
    const QByteArray history = "[{\"appName\":\"" + QByteArray::fromStdString(kApp) + "\",\"blockerId\":\""
        + QByteArray::fromStdString(kRule) + "\"},[{\"timeInMS\":" + QByteArray::number(kStart - 1000)
        + ",\"appName\":\"" + QByteArray::fromStdString(kApp) + "\",\"blockerId\":\"" + QByteArray::fromStdString(kRule)
        + "\"}]]";
    const qint64 limit = Store::maxFileBytes;
    struct Case {
        qint64 size;
        bool read;
    };
    for (const Case c : { Case { limit, true }, Case { limit + 1, false } }) {
        SCOPED_TRACE(c.size);
        writeFile(history + QByteArray(c.size - history.size(), ' '));
        test::LogCapture log;
        auto store = makeStore();
        store->restoreFromDisk();

        EXPECT_EQ(store->openAttemptsCount(kApp, std::nullopt, kRule), c.read ? 1 : 0);
        const QStringList aside
            = QDir(folder()).entryList({ QStringLiteral("buckets.json.damaged") }, QDir::Files, QDir::Name);
        if (c.read) {
            EXPECT_TRUE(aside.isEmpty());
            continue;
        }
        EXPECT_FALSE(QFile::exists(filePath()));
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(QFileInfo(QDir(folder()).filePath(aside.first())).size(), c.size);
        const std::vector<std::string> expected { "error|Failed to restore usage store: the file is larger than 16 MB; "
                                                  "set aside as "
            + QDir(folder()).filePath(aside.first()).toStdString() };
        EXPECT_EQ(log.lines(), expected);
    }
}

TEST_F(UsageHistory, TheFileIsTheUsersAloneAlsoWhenItWasNot)
{
    const auto mode = [](const QString& at) {
        struct stat info { };
        return ::stat(at.toLocal8Bit().constData(), &info) == 0 ? info.st_mode & 07777 : 0xFFFFu;
    };
    for (const bool leftReadable : { false, true }) {
        SCOPED_TRACE(leftReadable ? "left readable by an earlier version" : "new");
        if (leftReadable) {
            ::chmod(folder().toLocal8Bit().constData(), 0755);
            ::chmod(filePath().toLocal8Bit().constData(), 0644);
        }
        auto store = makeStore();
        store->restoreFromDisk();
        store->trackOpenAttempt(kApp, std::nullopt, kStart, kRule);
        store.reset();
        EXPECT_EQ(mode(folder()), 0700u);
        EXPECT_EQ(mode(filePath()), 0600u);
    }
}

TEST_F(UsageHistory, TimesFromADamagedFileNeitherOverflowNorCrash)
{
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    writeFile(QByteArray("[{\"appName\":\"a\",\"blockerId\":\"r\"},[") + "{\"timeInMS\":" + QByteArray::number(min)
        + ",\"appName\":\"a\",\"blockerId\":\"r\"}," + "{\"timeInMS\":" + QByteArray::number(kStart - 1000)
        + ",\"appName\":\"a\",\"blockerId\":\"r\"}," + "{\"timeInMS\":" + QByteArray::number(max)
        + ",\"appName\":\"a\",\"blockerId\":\"r\"}]]");
    auto store = makeStore();
    store->restoreFromDisk();

    const auto& samples = store->buckets().at(Store::UsageKey { "a", std::nullopt, "r" });
    ASSERT_EQ(samples.size(), 1u); // the oldest has expired, the one at the end of time is dropped
    // Taken while running (the clock was set back since), a sample that far ahead is kept, and the
    // gap to it neither overflows nor counts as use.
    store->trackOpenAttempt("a", std::nullopt, max, "r");
    EXPECT_EQ(store->openAttemptsCount("a", std::nullopt, "r"), 2);
    EXPECT_EQ(store->timeSpentInMS("a", std::nullopt, "r"), 0);

    // A clock at the other end of the range.
    clock.set(fromMilliseconds(-Store::eventTTLInMs));
    store->trackOpenAttempt("a", std::nullopt, min, "r");
    EXPECT_EQ(store->openAttemptsCount("a", std::nullopt, "r"), 2);
}

TEST_F(UsageHistory, ThrottledSamplesAreWrittenByATrailingSave)
{
    auto store = makeStore();
    QSignalSpy saves(store.get(), &Store::saveFinished);

    // The first sample of the process is written at once.
    store->trackOpenAttempt(kApp, std::nullopt, kStart, kRule);
    ASSERT_TRUE(waitForSave(saves, 1));
    EXPECT_EQ(samplesInFile(), 1u);
    EXPECT_EQ(store->lastSaveTimeInMS(), kStart);
    EXPECT_FALSE(store->hasPendingSave());

    // 3 s later: held back until 10,001 ms after that save.
    clock.advance(3s);
    store->trackOpenAttempt(kApp, std::nullopt, kStart + 3'000, kRule);
    test::drainEvents();
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(samplesInFile(), 1u);
    ASSERT_TRUE(store->hasPendingSave());
    auto* trailing = store->findChild<QTimer*>(QStringLiteral("trailingSave"));
    ASSERT_TRUE(trailing);
    EXPECT_TRUE(trailing->isSingleShot());
    EXPECT_EQ(trailing->interval(), 7'001);

    // A third sample within the interval joins the same trailing save.
    clock.advance(2s);
    store->trackOpenAttempt(kApp, std::nullopt, kStart + 5'000, kRule);
    EXPECT_EQ(trailing->interval(), 7'001);

    // The end of the interval.
    clock.advance(5'001ms);
    trailing->start(0);
    ASSERT_TRUE(waitForSave(saves, 2));
    EXPECT_EQ(samplesInFile(), 3u);
    EXPECT_EQ(store->lastSaveTimeInMS(), kStart + 10'001);
    EXPECT_FALSE(store->hasPendingSave());

    // A sample 10,001 ms after that save is written at once again.
    clock.advance(10'001ms);
    store->trackOpenAttempt(kApp, std::nullopt, kStart + 20'002, kRule);
    EXPECT_FALSE(store->hasPendingSave());
    ASSERT_TRUE(waitForSave(saves, 3));
    EXPECT_EQ(samplesInFile(), 4u);
    EXPECT_EQ(saves.count(), 3);
}

TEST_F(UsageHistory, UnsavedSamplesAreWrittenAtShutdown)
{
    auto store = makeStore();
    QSignalSpy saves(store.get(), &Store::saveFinished);
    store->trackOpenAttempt(kApp, std::nullopt, kStart, kRule);
    clock.advance(1s);
    store->trackOpenAttempt(kApp, std::nullopt, kStart + 1'000, kRule);

    store->saveAtShutdown();
    EXPECT_EQ(samplesInFile(), 2u);
    EXPECT_FALSE(store->hasPendingSave());

    // Nothing new: nothing more to write.
    QFile::remove(filePath());
    store.reset();
    EXPECT_FALSE(QFile::exists(filePath()));
}

TEST_F(UsageHistory, TheBackgroundWriteSeesTheHistoryAsItWasWhenTheSaveWasScheduled)
{
    auto store = makeStore();
    QSignalSpy saves(store.get(), &Store::saveFinished);
    store->trackOpenAttempt(kApp, std::nullopt, kStart, kRule);
    // Changes right after the save was handed to the writer thread.
    for (int i = 1; i <= 200; ++i) {
        store->trackOpenAttempt(kApp, std::nullopt, kStart + i, kRule);
    }
    ASSERT_TRUE(waitForSave(saves, 1));
    EXPECT_EQ(samplesInFile(), 1u);
    EXPECT_EQ(store->buckets().begin()->second.size(), 201u);
}

TEST_F(UsageHistory, AFailedSaveIsLoggedAndKeepsTheHistory)
{
    // The data folder cannot be made: a file stands in its way.
    QFile blocker(dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    test::LogCapture log;
    Store store(dir.filePath(QStringLiteral("blocked/Quellstay")), clock);
    QSignalSpy saves(&store, &Store::saveFinished);
    store.trackOpenAttempt(kApp, std::nullopt, kStart, kRule);
    ASSERT_TRUE(waitForSave(saves, 1));

    EXPECT_FALSE(saves.front().front().toBool());
    bool logged = false;
    for (const std::string& line : log.lines()) {
        logged = logged || line.rfind("error|Failed to save usage store: ", 0) == 0;
    }
    EXPECT_TRUE(logged);
    EXPECT_EQ(store.openAttemptsCount(kApp, std::nullopt, kRule), 1);
}

// The quit comes right after a save on the writer's thread failed, before its outcome reached the
// main thread: the quit's save still writes the history, and the store's end does once it can.
TEST_F(UsageHistory, AQuitRightAfterAFailedSaveStillWritesTheHistory)
{
    // The data folder cannot be made: a file stands in its way.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    QFile blocker(blocked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    test::LogCapture log;
    auto store = std::make_unique<Store>(blocked + QStringLiteral("/Quellstay"), clock);
    // Saved at once, on the writer's thread: it fails.
    store->trackOpenAttempt(kApp, std::nullopt, kStart, kRule);

    store->saveAtShutdown();
    const auto lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("error|The usage history could not be saved before quitting: ");
    }));

    ASSERT_TRUE(QFile::remove(blocked));
    store.reset();
    QFile file(blocked + QStringLiteral("/Quellstay/buckets.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(Store::decode(file.readAll()).size(), 1u);
}

// A full disk: the file keeps the history it had (never emptied), the log says so once for all the
// saves that fail, and the first save after room came back writes the whole history.
TEST_F(UsageHistory, ASaveOnAFullDiskLeavesTheFileAsItWasAndIsLoggedOnce)
{
    test::SmallDisk disk(128 * 1024);
    if (const auto reason = disk.unavailable()) {
        GTEST_SKIP() << *reason;
    }
    const QString file = disk.filePath(QStringLiteral("Quellstay/buckets.json"));
    const auto bytesOf = [&] {
        QFile kept(file);
        return kept.open(QIODevice::ReadOnly) ? kept.readAll() : QByteArray("missing");
    };
    Store store(disk.filePath(QStringLiteral("Quellstay")), clock);
    QSignalSpy saves(&store, &Store::saveFinished);
    store.trackOpenAttempt(kApp, std::nullopt, kStart, kRule);
    ASSERT_TRUE(waitForSave(saves, 1));
    const QByteArray good = bytesOf();
    ASSERT_EQ(Store::decode(good).size(), 1u);

    disk.fill();
    test::LogCapture log;
    for (int save = 2; save <= 4; ++save) {
        clock.advance(std::chrono::milliseconds(Store::saveIntervalInMs));
        store.trackOpenAttempt(kApp, std::string("example.com"), millisecondsSince1970(clock.now()), kRule);
        ASSERT_TRUE(waitForSave(saves, save));
        EXPECT_FALSE(saves.last().front().toBool());
        EXPECT_EQ(bytesOf(), good);
    }
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                  [](const std::string& line) { return line.starts_with("error|Failed to save usage store: "); }),
        1);

    disk.free();
    clock.advance(std::chrono::milliseconds(Store::saveIntervalInMs));
    store.trackOpenAttempt(kApp, std::nullopt, millisecondsSince1970(clock.now()), kRule);
    ASSERT_TRUE(waitForSave(saves, 5));
    EXPECT_TRUE(saves.last().front().toBool());
    EXPECT_EQ(Store::decode(bytesOf()), store.buckets());
    EXPECT_TRUE(log.contains("info|The usage store is saved to disk again"));
}

TEST_F(UsageHistory, AFolderInThePlaceOfTheFileIsSetAsideAndTheNextSaveWorks)
{
    ASSERT_TRUE(QDir().mkpath(filePath() + QStringLiteral("/inside")));
    auto store = makeStore();
    store->restoreFromDisk();
    EXPECT_TRUE(QFileInfo(filePath() + QStringLiteral(".damaged")).isDir());
    QSignalSpy saves(store.get(), &Store::saveFinished);
    store->trackOpenAttempt(kApp, std::nullopt, kStart, kRule);
    ASSERT_TRUE(waitForSave(saves, 1));
    EXPECT_TRUE(saves.front().front().toBool());
    EXPECT_EQ(samplesInFile(), 1u);
}

TEST_F(UsageHistory, EachSampleIsLogged)
{
    test::LogCapture log;
    auto store = makeStore();
    store->trackOpenAttempt(kApp, std::nullopt, 123, kRule);
    store->trackOpenAttempt(kApp, std::string("example.com"), 456, kRule);
    EXPECT_TRUE(log.contains("debug|[trackOpenAttempt] Appname: safari website: NA timeInMS: 123 blockerID: rule-1 "));
    EXPECT_TRUE(
        log.contains("debug|[trackOpenAttempt] Appname: safari website: example.com timeInMS: 456 blockerID: rule-1 "));
}

TEST(UsageHistoryFolder, TheDefaultFolderIsTheApplicationsFolderInTheUserDataLocation)
{
    QTemporaryDir home;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const QString folder = Store::defaultFolder();
    const QString file = Store(folder).storageFileURL();
    if (saved.isNull()) {
        qunsetenv("XDG_DATA_HOME");
    } else {
        qputenv("XDG_DATA_HOME", saved);
    }

    EXPECT_EQ(folder, home.filePath(QStringLiteral("Quellstay")));
    EXPECT_EQ(file, home.filePath(QStringLiteral("Quellstay/buckets.json")));
    EXPECT_TRUE(QFileInfo(folder).isDir()); // made on the way
}

} // namespace
} // namespace qst
