#include "Quellstay/Stores/KeptProtectionConfig.h"

#include "FileSizeLimit.h"
#include "SmallDisk.h"
#include "StoresTestSupport.h"

#include "QSTShared/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace qst {
namespace {

// A configuration as a refresh leaves it: blocking on, a website rule with a time window, words.
KeptProtectionConfig::Snapshot snapshotOfAnAccount()
{
    KeptProtectionConfig::Snapshot snapshot;
    snapshot.blockerConfig = decodeJson<TriggerBlockerConfig>(
        parseJson(std::string_view(R"({"user":"u-1","defaultBlockers":{"words":{"blocking":"","monitoring":"x"}},
            "deactivated":{"monitoring":"2024-01-01"}})")));
    snapshot.customTriggers = SharedList(decodeJson<std::vector<TriggerBlockModel>>(
        parseJson("[" + test::ruleJson("r1", "t-1", "Casino", R"(["Steam"])", R"(["casino.example"])") + "]")));
    snapshot.blockedWords
        = SharedList(decodeJson<std::vector<WordModel>>(parseJson(test::wordsJson({ "sex", "xxx" }))));
    snapshot.safeWords = SharedList(decodeJson<std::vector<WordModel>>(parseJson(test::wordsJson({ "essex" }))));
    snapshot.customTriggerWords = SharedList(decodeJson<std::vector<CustomTriggerWordDataModel>>(
        parseJson("[" + test::customWordJson("d-1", "poker", R"("blocking":"",)") + "]")));
    return snapshot;
}

Json asJson(const KeptProtectionConfig::Snapshot& snapshot)
{
    return Json { { "blockerConfig", encodeJson(snapshot.blockerConfig) },
        { "customTriggers", encodeJson(snapshot.customTriggers.items()) },
        { "blockedWords", encodeJson(snapshot.blockedWords.items()) },
        { "safeWords", encodeJson(snapshot.safeWords.items()) },
        { "customTriggerWords", encodeJson(snapshot.customTriggerWords.items()) } };
}

class KeptProtectionConfigTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("Quellstay"));
    KeptProtectionConfig kept { folder };
    test::LogCapture log;

    void writeFile(const QByteArray& bytes)
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(kept.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // What lies in the folder besides the kept file.
    QStringList setAside() const
    {
        return QDir(folder).entryList({ QStringLiteral("protection-config.json.*") }, QDir::Files);
    }

    bool warned()
    {
        const auto lines = log.lines();
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("warning|The kept protection configuration is not used", 0) == 0;
        });
    }
};

// An account whose default trigger words take more than 10 MB kept: 20,000 words of 500
// characters each (few, long words, which cost the test less than the service's many short ones).
KeptProtectionConfig::Snapshot snapshotWithManyWords()
{
    KeptProtectionConfig::Snapshot snapshot = snapshotOfAnAccount();
    std::vector<WordModel> words;
    words.reserve(20'000);
    for (int i = 0; i < 20'000; ++i) {
        char id[25];
        std::snprintf(id, sizeof id, "65f0%020d", i);
        const std::string word = "qxword" + std::to_string(i) + " ";
        std::string text;
        while (text.size() + word.size() <= 500) {
            text += word;
        }
        words.push_back(WordModel { id, text });
    }
    snapshot.blockedWords = SharedList<WordModel>(std::move(words));
    return snapshot;
}

TEST_F(KeptProtectionConfigTest, WhatIsSavedLoadsAgainWholeAndOnlyItsOwnerCanReadIt)
{
    EXPECT_FALSE(kept.load().has_value());

    const KeptProtectionConfig::Snapshot saved = snapshotOfAnAccount();
    ASSERT_TRUE(kept.save(saved));
    EXPECT_EQ(kept.filePath(), folder + QStringLiteral("/protection-config.json"));
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(kept.filePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const auto loaded = KeptProtectionConfig(folder).load();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(asJson(*loaded), asJson(saved));

    // A configuration the service does not hold is kept as such, and a save replaces the last.
    KeptProtectionConfig::Snapshot empty;
    ASSERT_TRUE(kept.save(empty));
    const auto reloaded = kept.load();
    ASSERT_TRUE(reloaded.has_value());
    EXPECT_FALSE(reloaded->blockerConfig.has_value());
    EXPECT_TRUE(reloaded->customTriggers.empty());
}

// On a full disk a save fails and says so, and the configuration kept before stays whole: the next
// launch without the service still protects with it. The new file is made, and its bytes are
// refused: a writer that took a refused write for done would put an empty file in its place.
TEST_F(KeptProtectionConfigTest, ASaveOnAFullDiskFailsAndLeavesTheLastConfigurationWhole)
{
    test::SmallDisk disk(256 * 1024);
    // Without the right to mount a small disk, no file may grow instead.
    std::optional<test::FileSizeLimit> noRoom;
    const QString onDisk = disk.unavailable() ? folder : disk.filePath(QStringLiteral("Quellstay"));
    KeptProtectionConfig small(onDisk);
    const KeptProtectionConfig::Snapshot saved = snapshotOfAnAccount();
    ASSERT_TRUE(small.save(saved));
    QFile file(small.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    if (disk.unavailable()) {
        noRoom.emplace(0);
    } else {
        disk.fill();
    }
    // A small file as well as a large one: a small one is only buffered until the file is closed.
    EXPECT_FALSE(small.save(KeptProtectionConfig::Snapshot {}));
    EXPECT_FALSE(small.save(snapshotWithManyWords()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    file.close();
    // Nothing half-written is left beside it.
    EXPECT_EQ(
        QDir(onDisk).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("protection-config.json") });

    noRoom.reset();
    disk.free();
    const auto loaded = KeptProtectionConfig(onDisk).load();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(asJson(*loaded), asJson(saved));
}

TEST_F(KeptProtectionConfigTest, AConfigurationAsLargeAsTheServiceSendsIsKeptAndReadBack)
{
    const KeptProtectionConfig::Snapshot saved = snapshotWithManyWords();
    ASSERT_TRUE(kept.save(saved));
    EXPECT_GT(QFileInfo(kept.filePath()).size(), 10 * 1000 * 1000);

    const auto loaded = KeptProtectionConfig(folder).load();
    ASSERT_TRUE(loaded.has_value());
    ASSERT_EQ(loaded->blockedWords.size(), 20'000u);
    EXPECT_EQ(loaded->blockedWords.back().word, saved.blockedWords.back().word);
    EXPECT_EQ(loaded->customTriggers.size(), 1u);
    EXPECT_TRUE(QFile::exists(kept.filePath()));
    EXPECT_TRUE(setAside().empty());
}

TEST_F(KeptProtectionConfigTest, AFileThatCannotBeUsedIsSetAsideWithAWarning)
{
    const std::string good
        = dumpJson(Json { { "format", 1 }, { "customTriggers", Json::array() }, { "blockedWords", Json::array() },
                       { "safeWords", Json::array() }, { "customTriggerWords", Json::array() } })
              .toStdString();
    struct Case {
        std::string name;
        QByteArray bytes;
        // The size the file is grown to (with zeros, which take no room on disk), when larger.
        qint64 size = 0;
    };
    const std::vector<Case> cases {
        { "not JSON", QByteArray("\x00\xff garbage", 10) },
        { "cut short", QByteArray::fromStdString(good.substr(0, good.size() / 2)) },
        { "a list", QByteArray("[]") },
        { "another layout", QByteArray::fromStdString(std::string(good).replace(good.find("1"), 1, "7")) },
        { "a record of the wrong shape",
            QByteArray::fromStdString(std::string(good).replace(good.find("[]"), 2, R"([{"_id":5}])")) },
        { "deeper than any configuration", QByteArray(100000, '[') },
        { "larger than any configuration", QByteArray::fromStdString(good), KeptProtectionConfig::maximumFileSize + 1 },
    };
    // Each start that finds an unusable file sets it aside in place of the copy before: one copy,
    // the last one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.bytes);
        if (c.size > 0) {
            ASSERT_TRUE(QFile::resize(kept.filePath(), c.size));
        }
        const qint64 size = QFileInfo(kept.filePath()).size();
        EXPECT_FALSE(kept.load().has_value());
        EXPECT_FALSE(QFile::exists(kept.filePath()));
        EXPECT_EQ(setAside(), QStringList { QStringLiteral("protection-config.json.damaged") });
        EXPECT_EQ(QFileInfo(kept.unusablePath()).size(), size);
        EXPECT_TRUE(warned());
    }
    // The file that was fine stays fine.
    writeFile(QByteArray::fromStdString(good));
    EXPECT_TRUE(kept.load().has_value());
    EXPECT_TRUE(QFile::exists(kept.filePath()));
}

TEST_F(KeptProtectionConfigTest, OneBoundHoldsForWritingAndReading)
{
    const KeptProtectionConfig::Snapshot account = snapshotOfAnAccount();
    ASSERT_TRUE(kept.save(account));
    const qint64 size = QFileInfo(kept.filePath()).size();

    // What would be larger than the bound is not written: the file kept before stays.
    KeptProtectionConfig::Snapshot larger = account;
    larger.safeWords = { WordModel { "0", "essex" }, WordModel { "1", "sussex" } };
    KeptProtectionConfig small { folder, size };
    EXPECT_FALSE(small.save(larger));
    const auto lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("error|The protection configuration was not kept: it takes ", 0) == 0;
    }));
    EXPECT_EQ(QFileInfo(kept.filePath()).size(), size);
    EXPECT_TRUE(small.load().has_value()) << "a file as large as the bound is read";

    // A file above the bound, written by another, is set aside.
    KeptProtectionConfig smaller { folder, size - 1 };
    EXPECT_FALSE(smaller.load().has_value());
    EXPECT_TRUE(warned());
    EXPECT_TRUE(QFile::exists(kept.unusablePath()));
}

TEST_F(KeptProtectionConfigTest, CopiesSetAsideByEarlierVersionsAreRemoved)
{
    ASSERT_TRUE(kept.save(snapshotOfAnAccount()));
    for (const char* name : { "protection-config.json.damaged-1765670400000",
             "protection-config.json.damaged-1765670400000-1", "protection-config.json.unusable" }) {
        QFile copy(QDir(folder).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(kept.load().has_value());
    EXPECT_TRUE(setAside().empty());
}

TEST_F(KeptProtectionConfigTest, KeepingWritesTheNewestInTheBackgroundAndNothingAfterARemoval)
{
    const KeptProtectionConfig::Snapshot large = snapshotWithManyWords();
    KeptProtectionConfig::Snapshot newest = snapshotOfAnAccount();
    newest.customTriggers = SharedList<TriggerBlockModel>();

    // Writes queued behind a large one: the newest is what is kept, and a read sees it.
    kept.keep(large);
    kept.keep(snapshotOfAnAccount());
    kept.keep(newest);
    const auto loaded = kept.load();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(asJson(*loaded), asJson(newest));

    // A log-out while a write waits or runs: no file afterwards.
    kept.keep(large);
    kept.keep(newest);
    kept.remove();
    kept.waitForWrites();
    EXPECT_FALSE(QFile::exists(kept.filePath()));

    // A write under way when the application ends is finished, not cut.
    {
        KeptProtectionConfig ending { folder };
        ending.keep(large);
    }
    const auto afterEnd = KeptProtectionConfig(folder).load();
    ASSERT_TRUE(afterEnd.has_value());
    EXPECT_EQ(afterEnd->blockedWords.size(), large.blockedWords.size());
    EXPECT_TRUE(setAside().empty());
}

TEST_F(KeptProtectionConfigTest, RemoveForgetsItAndWithoutAFolderNothingIsKept)
{
    ASSERT_TRUE(kept.save(snapshotOfAnAccount()));
    kept.remove();
    EXPECT_FALSE(QFile::exists(kept.filePath()));
    EXPECT_FALSE(kept.load().has_value());
    kept.remove();

    KeptProtectionConfig nowhere { QString() };
    EXPECT_FALSE(nowhere.save(snapshotOfAnAccount()));
    EXPECT_FALSE(nowhere.load().has_value());
}

} // namespace
} // namespace qst
