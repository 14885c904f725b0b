#include "ProtectionTestSupport.h"

#include "QSTRepository/Protection/TriggerBlockerConfig.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

using test::decodeError;

constexpr std::string_view fullConfig = R"({
  "_id": "cfg", "__v": 0, "user": "user-1",
  "defaultBlockers": {
    "words": {"monitoring": "", "blocking": "2024-03-01T08:00:00.000Z", "blockerData": "bd", "_id": "x"},
    "appsAndWebsites": {"blocking": "on"},
    "uninstallProtection": null,
    "deviceRestartProtection": {}
  },
  "safeWall": {"_id": "sw", "unlockRule": "somethingNew", "waitTime": 180, "primaryPartner": "p-1"},
  "deactivated": {"blocking": "", "extra": true},
  "pause": {"blocking": {"pausedTill": "not a date", "pausedTimes": 2}, "monitoring": {"pausedTimes": 0}}
})";

TEST(TriggerBlockerConfig, DecodesAFullAnswerKeepingTextsExactly)
{
    const auto config = decodeJson<TriggerBlockerConfig>(test::parsed(fullConfig));
    EXPECT_EQ(config.user, std::optional<std::string>("user-1"));

    ASSERT_TRUE(config.defaultBlockers.has_value());
    ASSERT_TRUE(config.defaultBlockers->words.has_value());
    EXPECT_EQ(config.defaultBlockers->words->monitoring, std::optional<std::string>(""));
    EXPECT_EQ(config.defaultBlockers->words->blocking, std::optional<std::string>("2024-03-01T08:00:00.000Z"));
    EXPECT_EQ(config.defaultBlockers->words->blockerData, std::optional<std::string>("bd"));
    ASSERT_TRUE(config.defaultBlockers->appsAndWebsites.has_value());
    EXPECT_FALSE(config.defaultBlockers->appsAndWebsites->monitoring.has_value());
    EXPECT_FALSE(config.defaultBlockers->uninstallProtection.has_value());
    ASSERT_TRUE(config.defaultBlockers->deviceRestartProtection.has_value());
    EXPECT_FALSE(config.defaultBlockers->deviceRestartProtection->blocking.has_value());

    ASSERT_TRUE(config.safeWall.has_value());
    EXPECT_EQ(config.safeWall->unlockRule, "somethingNew");
    EXPECT_EQ(config.safeWall->waitTime, 180);
    EXPECT_EQ(config.safeWall->primaryPartner, std::optional<std::string>("p-1"));

    // An empty deactivation text is present: blocking counts as switched off.
    ASSERT_TRUE(config.deactivated.has_value());
    EXPECT_EQ(config.deactivated->blocking, std::optional<std::string>(""));
    EXPECT_FALSE(config.deactivated->monitoring.has_value());

    ASSERT_TRUE(config.pause.has_value());
    ASSERT_TRUE(config.pause->blocking.has_value());
    EXPECT_EQ(config.pause->blocking->pausedTill, std::optional<std::string>("not a date"));
    EXPECT_EQ(config.pause->blocking->pausedTimes, 2);
    ASSERT_TRUE(config.pause->monitoring.has_value());
    EXPECT_FALSE(config.pause->monitoring->pausedTill.has_value());
    EXPECT_EQ(config.pause->monitoring->pausedTimes, 0);
}

TEST(TriggerBlockerConfig, MissingAndNullPartsAreAbsent)
{
    for (const char* json : { R"({})", R"({"user":null,"defaultBlockers":null,"safeWall":null,"deactivated":null,
                                        "pause":null})" }) {
        const auto config = decodeJson<TriggerBlockerConfig>(test::parsed(json));
        EXPECT_FALSE(config.user || config.defaultBlockers || config.safeWall || config.deactivated || config.pause)
            << json;
        EXPECT_EQ(test::encoded(config), "{}");
    }

    // A null nested record is absent as a whole; its own fields are not looked at.
    const auto config = decodeJson<TriggerBlockerConfig>(
        test::parsed(R"({"defaultBlockers":{"words":null},"pause":{"blocking":null},"deactivated":{}})"));
    ASSERT_TRUE(config.defaultBlockers && config.pause && config.deactivated);
    EXPECT_FALSE(config.defaultBlockers->words.has_value());
    EXPECT_FALSE(config.pause->blocking.has_value());
    EXPECT_FALSE(config.deactivated->blocking || config.deactivated->monitoring);
}

struct BadConfig {
    const char* name;
    const char* json;
    const char* path;
};

class TriggerBlockerConfigBad : public ::testing::TestWithParam<BadConfig> { };

TEST_P(TriggerBlockerConfigBad, FailsWhole)
{
    const auto error = decodeError<TriggerBlockerConfig>(GetParam().json);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->path(), GetParam().path) << error->what();
}

INSTANTIATE_TEST_SUITE_P(Table, TriggerBlockerConfigBad,
    ::testing::Values(
        BadConfig { "safeWallWithoutWaitTime", R"({"safeWall":{"unlockRule":"timePassed"}})", "safeWall.waitTime" },
        BadConfig { "safeWallWithNullWaitTime", R"({"safeWall":{"unlockRule":"timePassed","waitTime":null}})",
            "safeWall.waitTime" },
        BadConfig { "safeWallWithoutUnlockRule", R"({"safeWall":{"waitTime":60}})", "safeWall.unlockRule" },
        BadConfig {
            "fractionalWaitTime", R"({"safeWall":{"unlockRule":"timePassed","waitTime":1.5}})", "safeWall.waitTime" },
        BadConfig {
            "textWaitTime", R"({"safeWall":{"unlockRule":"timePassed","waitTime":"60"}})", "safeWall.waitTime" },
        BadConfig { "numericUnlockRule", R"({"safeWall":{"unlockRule":1,"waitTime":60}})", "safeWall.unlockRule" },
        BadConfig { "booleanBlockerText", R"({"defaultBlockers":{"appsAndWebsites":{"blocking":true}}})",
            "defaultBlockers.appsAndWebsites.blocking" },
        BadConfig { "booleanDeactivation", R"({"deactivated":{"monitoring":false}})", "deactivated.monitoring" },
        BadConfig {
            "textPausedTimes", R"({"pause":{"monitoring":{"pausedTimes":"2"}}})", "pause.monitoring.pausedTimes" },
        BadConfig {
            "numericPausedTill", R"({"pause":{"blocking":{"pausedTill":1700000000}}})", "pause.blocking.pausedTill" },
        BadConfig { "numericUser", R"({"user":42})", "user" },
        BadConfig { "listForARecord", R"({"defaultBlockers":[]})", "defaultBlockers" },
        BadConfig { "notAnObject", R"("config")", "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TriggerBlockerConfig, ANumberBeyondRangeIsADecodingError)
{
    for (const char* body : { R"({"safeWall":{"unlockRule":"timePassed","waitTime":1e400}})",
             R"({"pause":{"blocking":{"pausedTimes":-7777777e77777777}}})" }) {
        EXPECT_THROW(decodeJson<TriggerBlockerConfig>(QByteArray(body)), JsonDecodeError) << body;
    }
    EXPECT_THROW(decodeJson<TriggerBlockerConfig>(QByteArray(R"({"pause":{"blocking":{"pausedTimes":1e300}}})")),
        JsonDecodeError);
}

TEST(TriggerBlockerConfig, EncodesPresentFieldsInDeclarationOrder)
{
    EXPECT_EQ(test::reencoded<TriggerBlockerConfig>(fullConfig), test::compact(R"({
      "user": "user-1",
      "defaultBlockers": {
        "words": {"monitoring": "", "blocking": "2024-03-01T08:00:00.000Z", "blockerData": "bd"},
        "appsAndWebsites": {"blocking": "on"},
        "deviceRestartProtection": {}
      },
      "safeWall": {"primaryPartner": "p-1", "unlockRule": "somethingNew", "waitTime": 180},
      "deactivated": {"blocking": ""},
      "pause": {"blocking": {"pausedTill": "not a date", "pausedTimes": 2}, "monitoring": {"pausedTimes": 0}}
    })"));
}

} // namespace
} // namespace qst
