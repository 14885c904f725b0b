#include "QSTNetwork/LazyURL.h"
#include "QSTNetwork/NetworkClient.h"
#include "QSTRepository/Protection/ActivityURLs.h"
#include "QSTRepository/Protection/BlockerURLs.h"
#include "QSTRepository/Protection/SafeWallURLs.h"
#include "QSTRepository/Protection/TriggerBlocksURLs.h"

#include <gtest/gtest.h>

#include <functional>

namespace qst {
namespace {

class ProtectionURLsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qunsetenv("QUELLSTAY_API_BASE_URL");
        LazyURL::resetAll();
    }
    void TearDown() override
    {
        NetworkClient::setApiEnv(ApiEnv::prod);
        LazyURL::resetAll();
    }
};

TEST_F(ProtectionURLsTest, FixedEntriesKeepTheEnvironmentOfTheirFirstReadParametrisedOnesFollowIt)
{
    const std::vector<std::pair<std::function<std::string()>, std::string>> fixed {
        { ActivityURLs::serviceStatusURL, "/activity/changeServiceStatus/new" },
        { ActivityURLs::openAppsURL, "/v1/trigger-statistics/OpenApps" },
        { ActivityURLs::openAppTooManyTimesURL, "/v1/trigger-statistics/OpenAppTooManyTimes" },
        { ActivityURLs::inAppsTooLongURL, "/v1/trigger-statistics/InAppsTooLong" },
        { ActivityURLs::globalBadWordsURL, "/v1/trigger-statistics/GlobalBadWords" },
        { ActivityURLs::customBadWordsURL, "/v1/trigger-statistics/CustomBadWords" },
        { BlockerURLs::configsURL, "/trigger-blocker/configs" },
        { BlockerURLs::triggerWordsURL, "/triggerWords/blocking" },
        { BlockerURLs::safeWordsURL, "/safeWords/nonBlockingWords" },
        { BlockerURLs::customWordsURL, "/triggerWords/custom/new" },
        { SafeWallURLs::configs, "/trigger-blocker/configs" },
        { SafeWallURLs::partnerAlert, "/partner-alert" },
        { TriggerBlocksURLs::addTriggerBlockURL, "/trigger-blocks/add-trigger-block" },
        { TriggerBlocksURLs::editTriggerBlockURL, "/trigger-blocks/edit-trigger-block" },
        { TriggerBlocksURLs::userTriggerBlocksURL, "/trigger-blocks/user-trigger-blocks" },
    };
    const std::vector<std::pair<std::function<std::optional<std::string>()>, std::string>> parametrised {
        { [] { return BlockerURLs::deactivateURL("blocking"); }, "/trigger-blocker/deactivate/blocking" },
        { [] { return BlockerURLs::defaultTriggerURL("words"); }, "/trigger-blocker/default/trigger/words" },
        { [] { return BlockerURLs::defaultURL("words"); }, "/trigger-blocker/default/words" },
        { [] { return SafeWallURLs::primaryPartner("p1"); }, "/trigger-blocker/primaryPartner/p1" },
        { [] { return TriggerBlocksURLs::triggerBlockURL("r1"); }, "/trigger-blocks/r1" },
        { [] { return TriggerBlocksURLs::customURL("words", "r1", "t1"); }, "/trigger-blocker/custom/words/r1/t1" },
        { [] { return TriggerBlocksURLs::customTriggerStatusURL("appsAndWebsites", "r1", "t1"); },
            "/trigger-blocker/custom/trigger/appsAndWebsites/r1/t1" },
    };

    const std::string dev = apiEnvRawValue(ApiEnv::dev);
    const std::string prod = apiEnvRawValue(ApiEnv::prod);
    NetworkClient::setApiEnv(ApiEnv::dev);
    for (const auto& [entry, path] : fixed) {
        EXPECT_EQ(entry(), dev + path);
    }
    NetworkClient::setApiEnv(ApiEnv::prod);
    for (const auto& [entry, path] : fixed) {
        EXPECT_EQ(entry(), dev + path) << "kept after the change";
    }
    for (const auto& [entry, path] : parametrised) {
        EXPECT_EQ(entry(), prod + path);
    }
}

TEST_F(ProtectionURLsTest, ParametersThatCannotBePathSegmentsGiveNoURL)
{
    EXPECT_FALSE(BlockerURLs::defaultTriggerURL("").has_value());
    EXPECT_FALSE(SafeWallURLs::primaryPartner("..").has_value());
    EXPECT_FALSE(TriggerBlocksURLs::customURL("words", ".", "t1").has_value());
    EXPECT_EQ(TriggerBlocksURLs::triggerBlockURL("r1#x"), apiEnvRawValue(ApiEnv::prod) + "/trigger-blocks/r1%23x");
}

} // namespace
} // namespace qst
