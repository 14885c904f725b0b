#include "QSTRepository/Account/PreferencesRepository.h"

#include <gtest/gtest.h>
#include <QSettings>
#include <QTemporaryDir>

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

TEST(PreferenceKey, RawValues)
{
    EXPECT_EQ(preferenceKeyFromRawValue("blockMethod"), PreferenceKey::blockMethod);
    EXPECT_FALSE(preferenceKeyFromRawValue("BlockMethod").has_value());
    EXPECT_FALSE(preferenceKeyFromRawValue("").has_value());
    EXPECT_EQ(preferenceKeyRawValue(PreferenceKey::safeWallConfiguration), "safeWallConfiguration");
    EXPECT_EQ(kAllPreferenceKeys.front(), PreferenceKey::firstLaunch);
    EXPECT_EQ(kAllPreferenceKeys.back(), PreferenceKey::safeWallPendingWaits);
}

} // namespace
} // namespace qst
