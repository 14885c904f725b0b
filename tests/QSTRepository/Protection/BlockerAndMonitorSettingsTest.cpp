#include "ProtectionTestSupport.h"

#include "QSTRepository/Protection/BlockerAndMonitorSettings.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

using Settings = BlockerAndMonitorSettings;
using Status = BlockerAndMonitorSettings::Status;
using Rules = BlockerAndMonitorSettings::Rules;
using test::decodeError;

TEST(BlockerAndMonitorSettings, AdultWebsitesRuleIsFoundAnywhereInTheList)
{
    const Settings empty(Status::active, {});
    EXPECT_FALSE(empty.hasAdultWebsitesRule());
    EXPECT_FALSE(empty.customRules.has_value());

    EXPECT_TRUE(
        Settings(Status::inactive, { Rules::uninstallProtection, Rules::adultWebsites }).hasAdultWebsitesRule());
    EXPECT_FALSE(Settings(Status::active, { Rules::uninstallProtection }).hasAdultWebsitesRule());

    Settings changed(Status::inactive, {});
    changed.status = Status::active;
    changed.rules = { Rules::adultWebsites, Rules::adultWebsites };
    EXPECT_TRUE(changed.hasAdultWebsitesRule());
}

TEST(BlockerAndMonitorSettings, EncodesCasesAsSingleKeyObjects)
{
    const Settings settings(Status::active, { Rules::uninstallProtection, Rules::adultWebsites });
    EXPECT_EQ(test::encoded(settings),
        R"({"status":{"active":{}},"rules":[{"uninstallProtection":{}},{"adultWebsites":{}}]})");

    for (const auto& [status, text] :
        { std::pair { Status::inactive, "inactive" }, std::pair { Status::active, "active" },
            std::pair { Status::paused, "paused" }, std::pair { Status::unavailable, "unavailable" } }) {
        EXPECT_EQ(test::encoded(status), std::string("{\"") + text + "\":{}}");
        EXPECT_EQ(decodeJson<Status>(test::parsed(test::encoded(status))), status);
    }
}

TEST(BlockerAndMonitorSettings, RoundTripsWithCustomRules)
{
    constexpr std::string_view json = R"({"status":{"paused":{}},"rules":[],"customRules":[
        {"_id":"r-1","trigger":{"_id":"w","trigger":{"_id":"t","name":"Games","appNames":["steam"],"siteUrls":[],
         "siteUrlAliases":[],"appNameAliases":[]}},"howLong":0,"situation":"openApps","timeframe":"anytime"}]})";
    const auto settings = decodeJson<Settings>(test::parsed(json));
    EXPECT_EQ(settings.status, Status::paused);
    ASSERT_TRUE(settings.customRules.has_value());
    ASSERT_EQ(settings.customRules->size(), 1u);
    EXPECT_EQ(settings.customRules->front().trigger.triggers.appNames, std::vector<std::string> { "steam" });
    EXPECT_EQ(test::encoded(settings), test::compact(json));

    EXPECT_FALSE(decodeJson<Settings>(test::parsed(R"({"status":{"active":{}},"rules":[],"customRules":null})"))
                     .customRules.has_value());
}

TEST(BlockerAndMonitorSettings, ACaseObjectNeedsExactlyOneCaseKey)
{
    struct Case {
        const char* json;
        Status status;
    };
    for (const auto& [json, status] : { Case { R"({"active":{}})", Status::active },
             Case { R"({"active":{"since":"yesterday","n":[1]}})", Status::active },
             Case { R"({"Paused":{},"unavailable":{}})", Status::unavailable },
             Case { R"({"note":"x","inactive":{}})", Status::inactive } }) {
        EXPECT_EQ(decodeJson<Status>(test::parsed(json)), status) << json;
    }

    struct Bad {
        const char* settings;
        const char* path;
        const char* reason;
    };
    constexpr const char* invalidCount = "Invalid number of keys found, expected one.";
    for (const auto& [settings, path, reason] :
        {
            Bad { R"({"status":{},"rules":[]})", "status", invalidCount },
            Bad { R"({"status":{"active":{},"paused":{}},"rules":[]})", "status", invalidCount },
            Bad { R"({"status":{"Active":{}},"rules":[]})", "status", invalidCount },
            Bad { R"({"status":{"active":{}},"rules":[{"adultWebsites":{}},{"other":{}}]})", "rules[1]", invalidCount },
            Bad { R"({"status":{"active":{}},"rules":[{"adultWebsites":{},"uninstallProtection":{}}]})", "rules[0]",
                invalidCount },
            Bad { R"({"status":{"active":true},"rules":[]})", "status.active", "expected an object, found a Boolean" },
            Bad { R"({"status":{"active":"active"},"rules":[]})", "status.active", "expected an object, found a text" },
            Bad { R"({"status":"active","rules":[]})", "status", "expected an object, found a text" },
            Bad { R"({"status":{"active":{}}})", "rules", "required key is missing" },
            Bad { R"({"rules":[]})", "status", "required key is missing" },
            Bad { R"({"status":{"active":{}},"rules":[],"customRules":{}})", "customRules",
                "expected an array, found an object" },
        }) {
        const auto error = decodeError<Settings>(settings);
        ASSERT_TRUE(error) << settings;
        EXPECT_EQ(error->path(), path) << settings;
        EXPECT_EQ(error->reason(), reason) << settings;
    }
}

} // namespace
} // namespace qst
