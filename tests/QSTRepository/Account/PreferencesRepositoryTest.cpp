#include "QSTRepository/Account/PreferencesRepository.h"

#include "LogCapture.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>

namespace qst {
namespace {

struct Sample {
    std::string name;
    std::optional<std::int64_t> minutes;
};

void from_json(const Json& json, Sample& value)
{
    value.name = required<std::string>(json, "name");
    value.minutes = optional<std::int64_t>(json, "minutes");
}

void to_json(Json& json, const Sample& value)
{
    json = JsonWriter().put("name", value.name).put("minutes", value.minutes).take();
}

class PreferencesRepositoryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath("prefs.ini"); }
};

TEST_F(PreferencesRepositoryTest, ValuesSurviveARestartAsTheirJsonText)
{
    {
        PreferencesRepository store(path());
        EXPECT_FALSE(store.get<Sample>(PreferenceKey::safeWallConfiguration).has_value());
        store.set(Sample { "wall", 60 }, PreferenceKey::safeWallConfiguration);
        store.set(std::optional<std::string> {}, PreferenceKey::blockMethod);
    }
    PreferencesRepository reopened(path());
    const auto sample = reopened.get<Sample>(PreferenceKey::safeWallConfiguration);
    ASSERT_TRUE(sample.has_value());
    EXPECT_EQ(sample->name, "wall");
    EXPECT_EQ(sample->minutes, 60);
    EXPECT_EQ(reopened.data(PreferenceKey::safeWallConfiguration), QByteArray(R"({"name":"wall","minutes":60})"));
    EXPECT_EQ(reopened.data(PreferenceKey::blockMethod), QByteArray("null"));
}

TEST_F(PreferencesRepositoryTest, WrongTypeAnswersNothingAndKeepsTheItem)
{
    PreferencesRepository store(path());
    store.set(std::string("text"), PreferenceKey::customRules);
    EXPECT_FALSE(store.get<Sample>(PreferenceKey::customRules).has_value());
    EXPECT_EQ(store.get<std::string>(PreferenceKey::customRules), "text");
}

TEST_F(PreferencesRepositoryTest, UnencodableValueRemovesTheEarlierOne)
{
    PreferencesRepository store(path());
    store.set(Sample { "old", std::nullopt }, PreferenceKey::lastHandledEvent);
    store.set(Sample { "\xff", std::nullopt }, PreferenceKey::lastHandledEvent);
    EXPECT_FALSE(store.data(PreferenceKey::lastHandledEvent).has_value());
}

TEST_F(PreferencesRepositoryTest, ItemThatIsNotDataAnswersNothing)
{
    {
        QSettings raw(path(), QSettings::IniFormat);
        raw.setValue("blockerSettings", QStringLiteral("{\"name\":\"x\"}"));
    }
    PreferencesRepository store(path());
    EXPECT_FALSE(store.get<Sample>(PreferenceKey::blockerSettings).has_value());
}

TEST_F(PreferencesRepositoryTest, RemoveAllClearsEveryKeyAndNothingElse)
{
    {
        PreferencesRepository store(path());
        for (const auto key : kAllPreferenceKeys) {
            store.set(true, key);
        }
        QSettings raw(path(), QSettings::IniFormat);
        raw.setValue("someoneElses", QByteArray("1"));
        raw.sync();
    }
    PreferencesRepository store(path());
    store.removeAll();
    for (const auto key : kAllPreferenceKeys) {
        EXPECT_FALSE(store.get<bool>(key).has_value()) << preferenceKeyRawValue(key);
    }
    QSettings raw(path(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("someoneElses").toByteArray(), QByteArray("1"));
}

TEST_F(PreferencesRepositoryTest, AFileOverTheLimitIsNotReadButMovedAsideWhole)
{
    // A store that reads well, padded with empty lines to the size under test.
    QByteArray written;
    {
        PreferencesRepository store(path());
        store.set(Sample { "wall", 60 }, PreferenceKey::safeWallConfiguration);
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        written = file.readAll();
    }
    const qint64 limit = PreferencesRepository::kMaxFileBytes;
    for (const qint64 size : { limit, limit + 1 }) {
        SCOPED_TRACE(size);
        {
            QFile file(path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(written + QByteArray(size - written.size(), '\n'));
        }
        test::LogCapture log;
        PreferencesRepository store(path());
        const bool read = size <= limit;
        EXPECT_EQ(store.get<Sample>(PreferenceKey::safeWallConfiguration).has_value(), read);
        const QStringList aside = QDir(dir.path()).entryList({ QStringLiteral("prefs.ini.damaged") }, QDir::Files);
        if (read) {
            EXPECT_TRUE(aside.isEmpty());
            EXPECT_TRUE(log.lines().empty());
            continue;
        }
        ASSERT_EQ(aside.size(), 1);
        const QString kept = dir.filePath(aside.first());
        EXPECT_EQ(QFileInfo(kept).size(), size);
        EXPECT_EQ(log.lines(),
            std::vector<std::string> { "error|The preferences file " + path().toStdString()
                + " is larger than 16 MB: set aside as " + kept.toStdString()
                + " unread; the preferences start empty" });
        // The store goes on over a fresh file.
        store.set(Sample { "new", 1 }, PreferenceKey::safeWallConfiguration);
        EXPECT_LT(QFileInfo(path()).size(), 1000);
        EXPECT_EQ(PreferencesRepository(path()).get<Sample>(PreferenceKey::safeWallConfiguration)->name, "new");
    }
}

TEST_F(PreferencesRepositoryTest, TheFileIsTheUsersAloneAlsoWhenItWasNot)
{
    const QString folder = dir.filePath("config/Quellstay");
    const QString file = folder + "/prefs.ini";
    const auto mode = [](const QString& at) {
        struct stat info { };
        return ::stat(at.toLocal8Bit().constData(), &info) == 0 ? info.st_mode & 07777 : 0xFFFFu;
    };
    // Made by the store.
    {
        PreferencesRepository store(file);
        store.set(true, PreferenceKey::blockMethod);
    }
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(mode(file), 0600u);
    // Left readable by an earlier version.
    ::chmod(folder.toLocal8Bit().constData(), 0755);
    ::chmod(file.toLocal8Bit().constData(), 0644);
    PreferencesRepository again(file);
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(mode(file), 0600u);
    again.set(false, PreferenceKey::blockMethod);
    EXPECT_EQ(mode(file), 0600u);
}

TEST(PreferenceKey, RawValues)
{
    EXPECT_EQ(preferenceKeyFromRawValue("blockMethod"), PreferenceKey::blockMethod);
    EXPECT_FALSE(preferenceKeyFromRawValue("BlockMethod").has_value());
    EXPECT_FALSE(preferenceKeyFromRawValue("").has_value());
    EXPECT_EQ(preferenceKeyRawValue(PreferenceKey::safeWallConfiguration), "safeWallConfiguration");
    EXPECT_EQ(kAllPreferenceKeys.front(), PreferenceKey::firstLaunch);
    EXPECT_EQ(kAllPreferenceKeys.back(), PreferenceKey::sentLogOutRequests);
}

TEST_F(PreferencesRepositoryTest, AFileThatCannotBeReadIsKeptAndReportedAsSuchNotAsAWriteFailure)
{
    struct Case {
        const char* name;
        std::function<void(const QString&)> prepare;
        std::vector<std::string> logged; // "{0}" is the file's path
        bool saved;
        // What the copy set aside holds; none for a folder.
        std::optional<QByteArray> aside;
    };
    const QByteArray damaged = "[unclosed section\nkey=value\n";
    const std::vector<Case> cases {
        { "not an INI file: kept aside, and the store starts empty",
            [&](const QString& path) {
                QFile file(path);
                ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(damaged);
            },
            { "error|Preferences could not be read from {0} (it is not a valid INI file): the file was set aside as "
              "{0}.damaged and the preferences start empty" },
            true, damaged },
        { "a folder where the file should be: set aside like a damaged file, and the store starts empty",
            [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside"))); },
            { "error|Preferences could not be read from {0} (it cannot be opened): the file was set aside as "
              "{0}.damaged and the preferences start empty" },
            true, std::nullopt },
        { "a file where its folder should be: a write failure",
            [](const QString& path) {
                QFile file(QFileInfo(path).path());
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            },
            { "error|Preferences could not be written to {0}" }, false, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("config/prefs.ini"));
        c.prepare(path);
        test::LogCapture log;
        {
            PreferencesRepository store(path);
            store.set(std::string("kept"), PreferenceKey::blockMethod);
        }
        std::vector<std::string> expected;
        for (const std::string& line : c.logged) {
            expected.push_back(fmt::format(fmt::runtime(line), path.toStdString()));
        }
        EXPECT_EQ(log.lines(), expected);
        if (c.saved) {
            EXPECT_EQ(PreferencesRepository(path).data(PreferenceKey::blockMethod), QByteArray("\"kept\""));
            const QString copy = path + QStringLiteral(".damaged");
            if (c.aside) {
                QFile aside(copy);
                ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
                EXPECT_EQ(aside.readAll(), *c.aside);
            } else {
                EXPECT_TRUE(QFileInfo(copy).isDir());
            }
        }
    }
}

} // namespace
} // namespace qst
