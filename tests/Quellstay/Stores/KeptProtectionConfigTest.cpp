#include "Quellstay/Stores/KeptProtectionConfig.h"

#include "StoresTestSupport.h"

#include "QSTShared/Json.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace qst {
namespace {

// A configuration as a refresh leaves it: blocking on, a website rule with a time window, words.
KeptProtectionConfig::Snapshot snapshotOfAnAccount()
{
    KeptProtectionConfig::Snapshot snapshot;
    snapshot.blockerConfig = decodeJson<TriggerBlockerConfig>(
        parseJson(std::string_view(R"({"user":"u-1","defaultBlockers":{"words":{"blocking":"","monitoring":"x"}},
            "deactivated":{"monitoring":"2024-01-01"}})")));
    snapshot.customTriggers = decodeJson<std::vector<TriggerBlockModel>>(
        parseJson("[" + test::ruleJson("r1", "t-1", "Casino", R"(["Steam"])", R"(["casino.example"])") + "]"));
    snapshot.blockedWords = decodeJson<std::vector<WordModel>>(parseJson(test::wordsJson({ "sex", "xxx" })));
    snapshot.safeWords = decodeJson<std::vector<WordModel>>(parseJson(test::wordsJson({ "essex" })));
    snapshot.customTriggerWords = decodeJson<std::vector<CustomTriggerWordDataModel>>(
        parseJson("[" + test::customWordJson("d-1", "poker", R"("blocking":"",)") + "]"));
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

    QStringList setAside() const
    {
        return QDir(folder).entryList({ QStringLiteral("protection-config.json.damaged-*") }, QDir::Files);
    }
};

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

TEST_F(KeptProtectionConfigTest, AFileThatCannotBeReadIsSetAsideWithALogLine)
{
    const std::string good
        = dumpJson(Json { { "format", 1 }, { "customTriggers", Json::array() }, { "blockedWords", Json::array() },
                       { "safeWords", Json::array() }, { "customTriggerWords", Json::array() } })
              .toStdString();
    const std::vector<std::pair<std::string, QByteArray>> cases {
        { "not JSON", QByteArray("\x00\xff garbage", 10) },
        { "cut short", QByteArray::fromStdString(good.substr(0, good.size() / 2)) },
        { "a list", QByteArray("[]") },
        { "another layout", QByteArray::fromStdString(std::string(good).replace(good.find("1"), 1, "7")) },
        { "a record of the wrong shape",
            QByteArray::fromStdString(std::string(good).replace(good.find("[]"), 2, R"([{"_id":5}])")) },
        { "deeper than any configuration", QByteArray(100000, '[') },
        { "larger than any configuration",
            QByteArray("{\"pad\":\"") + QByteArray(KeptProtectionConfig::maximumFileSize, 'a') + "\"}" },
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        for (const QString& old : setAside()) {
            QFile::remove(QDir(folder).filePath(old));
        }
        writeFile(bytes);
        EXPECT_FALSE(kept.load().has_value());
        EXPECT_FALSE(QFile::exists(kept.filePath()));
        ASSERT_EQ(setAside().size(), 1);
        QFile aside(QDir(folder).filePath(setAside().front()));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.size(), bytes.size());
        const auto lines = log.lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("warning|The kept protection configuration is not used", 0) == 0;
        }));
    }
    // The file that was fine stays fine.
    writeFile(QByteArray::fromStdString(good));
    EXPECT_TRUE(kept.load().has_value());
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
