#include "ProtectionTestSupport.h"

#include "QSTRepository/Protection/GetSafeWallConfigResponse.h"
#include "QSTRepository/Protection/SafeWallApprovalRequest.h"
#include "QSTRepository/Protection/SafeWallConfigResponse.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace qst {
namespace {

using UnlockRule = SafeWallConfig::UnlockRule;
using test::decodeError;

TEST(SafeWallConfig, OnlyTheUnlockRuleIsRequired)
{
    const auto config = decodeJson<SafeWallConfig>(test::parsed(R"({"unlockRule":"timePassed"})"));
    EXPECT_EQ(config.unlockRule, UnlockRule::timePassed);
    EXPECT_FALSE(config.id() || config.primaryPartner() || config.waitTime);
    EXPECT_EQ(test::encoded(config), R"({"unlockRule":"timePassed"})");

    const auto nulls = decodeJson<SafeWallConfig>(
        test::parsed(R"({"_id":null,"unlockRule":"selfAccountable","primaryPartner":null,"waitTime":null})"));
    EXPECT_EQ(nulls, SafeWallConfig(std::nullopt, UnlockRule::selfAccountable, std::nullopt, std::nullopt));
}

TEST(SafeWallConfig, DecodesAndEncodesAFullConfiguration)
{
    // Keys out of order and an unknown one on the way in; field order on the way out.
    const auto config = decodeJson<SafeWallConfig>(
        test::parsed(R"({"waitTime":360,"primaryPartner":"p-9","__v":2,"unlockRule":"partnerApprove","_id":"sw-1"})"));
    // The constructor takes the wait time before the partner.
    EXPECT_EQ(config, SafeWallConfig("sw-1", UnlockRule::partnerApprove, 360, "p-9"));
    EXPECT_EQ(
        test::encoded(config), R"({"_id":"sw-1","unlockRule":"partnerApprove","primaryPartner":"p-9","waitTime":360})");

    auto changed = config;
    changed.unlockRule = UnlockRule::timePassed;
    changed.waitTime = 60;
    EXPECT_EQ(changed.id(), config.id());
    EXPECT_EQ(
        test::encoded(changed), R"({"_id":"sw-1","unlockRule":"timePassed","primaryPartner":"p-9","waitTime":60})");
}

TEST(SafeWallConfig, RejectsMalformedFields)
{
    struct Bad {
        const char* json;
        const char* path;
    };
    for (const auto& [json, path] : {
             Bad { R"({"waitTime":60})", "unlockRule" },
             Bad { R"({"unlockRule":null})", "unlockRule" },
             Bad { R"({"unlockRule":"TimePassed"})", "unlockRule" },
             Bad { R"({"unlockRule":"timepassed"})", "unlockRule" },
             Bad { R"({"unlockRule":"time_passed"})", "unlockRule" },
             Bad { R"({"unlockRule":"time passed"})", "unlockRule" },
             Bad { R"({"unlockRule":" timePassed"})", "unlockRule" },
             Bad { R"({"unlockRule":0})", "unlockRule" },
             Bad { R"({"unlockRule":"timePassed","_id":7})", "_id" },
             Bad { R"({"unlockRule":"timePassed","primaryPartner":false})", "primaryPartner" },
             Bad { R"({"unlockRule":"timePassed","waitTime":"60"})", "waitTime" },
             Bad { R"({"unlockRule":"timePassed","waitTime":1.5})", "waitTime" },
         }) {
        const auto error = decodeError<SafeWallConfig>(json);
        ASSERT_TRUE(error) << json;
        EXPECT_EQ(error->path(), path) << error->what();
    }
    EXPECT_FALSE(enumFromText<UnlockRule>("partnerapprove").has_value());
    EXPECT_EQ(enumFromText<UnlockRule>("selfAccountable"), UnlockRule::selfAccountable);
}

TEST(SafeWallConfig, EqualityAndHashTakeAllFourFields)
{
    const SafeWallConfig withId("sw", UnlockRule::timePassed, 60, std::nullopt);
    const SafeWallConfig withoutId(std::nullopt, UnlockRule::timePassed, 60, std::nullopt);
    EXPECT_NE(withId, withoutId);
    EXPECT_NE(withId, SafeWallConfig("sw", UnlockRule::timePassed, std::nullopt, std::nullopt));
    EXPECT_NE(withId, SafeWallConfig("sw", UnlockRule::timePassed, 60, "p"));
    EXPECT_EQ(withId, SafeWallConfig("sw", UnlockRule::timePassed, 60, std::nullopt));

    std::unordered_set<SafeWallConfig> set { withId, withoutId, SafeWallConfig("sw", UnlockRule::timePassed, 60, {}) };
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(std::hash<SafeWallConfig> {}(withId),
        std::hash<SafeWallConfig> {}(SafeWallConfig("sw", UnlockRule::timePassed, 60, std::nullopt)));
}

TEST(SafeWallConfigResponse, ReadsTheSafeWallOfTheWholeConfigurationDocument)
{
    constexpr std::string_view document = R"({"user":"u","defaultBlockers":{"words":{"blocking":true}},
        "safeWall":{"_id":"sw","unlockRule":"partnerApprove","primaryPartner":"p"},
        "deactivated":{"blocking":""},"pause":{"blocking":{"pausedTimes":"many"}}})";
    const auto response = decodeJson<SafeWallConfigResponse>(test::parsed(document));
    EXPECT_EQ(response.safeWall, SafeWallConfig("sw", UnlockRule::partnerApprove, std::nullopt, "p"));
    EXPECT_EQ(decodeJson<GetSafeWallConfigResponse>(test::parsed(document)).safeWall, response.safeWall);
    EXPECT_EQ(
        test::encoded(response), R"({"safeWall":{"_id":"sw","unlockRule":"partnerApprove","primaryPartner":"p"}})");

    for (const char* json : { R"({})", R"({"safeWall":null})", R"({"safeWall":{"unlockRule":"never"}})" }) {
        EXPECT_TRUE(decodeError<SafeWallConfigResponse>(json)) << json;
        EXPECT_TRUE(decodeError<GetSafeWallConfigResponse>(json)) << json;
    }
    EXPECT_EQ(
        decodeError<SafeWallConfigResponse>(R"({"safeWall":{"unlockRule":"never"}})")->path(), "safeWall.unlockRule");
}

const Recipient partner { "ann@example.com", "Ann Lee", "", "p-1" };

TEST(Recipient, WritesEveryKeyAndItsIdAsId)
{
    EXPECT_EQ(test::encoded(partner), R"({"email":"ann@example.com","fullName":"Ann Lee","phone":"","id":"p-1"})");
    EXPECT_EQ(decodeJson<Recipient>(test::parsed(test::encoded(partner))), partner);

    for (const char* json : { R"({"email":"e","fullName":"f","phone":"","_id":"p"})",
             R"({"email":"e","fullName":"f","id":"p"})", R"({"email":"e","fullName":"f","phone":null,"id":"p"})",
             R"({"email":"e","fullName":1,"phone":"","id":"p"})" }) {
        EXPECT_TRUE(decodeError<Recipient>(json)) << json;
    }
}

TEST(SafeWallApprovalRequest, CarriesTheAffirmationByDefault)
{
    const SafeWallApprovalRequest request("I need it for work", partner);
    EXPECT_EQ(request.confirmationText,
        "I solemnly affirm that I aim to use this actionresponsibly and cross my boundaries,valuing my time and "
        "holistic well being.");
    EXPECT_EQ(request.confirmationText.size(), 123u);

    const std::string json = test::encoded(request);
    EXPECT_EQ(json,
        R"({"reason":"I need it for work","recipient":{"email":"ann@example.com","fullName":"Ann Lee",)"
        R"("phone":"","id":"p-1"},"confirmationText":")"
            + request.confirmationText + R"("})");

    const auto decoded = decodeJson<SafeWallApprovalRequest>(test::parsed(json));
    EXPECT_EQ(decoded, request);
    EXPECT_EQ(std::hash<SafeWallApprovalRequest> {}(decoded), std::hash<SafeWallApprovalRequest> {}(request));
    EXPECT_NE(decoded, SafeWallApprovalRequest("I need it for work", partner, "I promise"));
    Recipient other = partner;
    other.phone = "+1 555";
    EXPECT_NE(decoded, SafeWallApprovalRequest("I need it for work", other));

    for (const char* key : { "reason", "recipient", "confirmationText" }) {
        auto incomplete = test::parsed(json);
        incomplete.erase(key);
        const auto error = decodeError<SafeWallApprovalRequest>(incomplete.dump());
        ASSERT_TRUE(error) << key;
        EXPECT_EQ(error->path(), key);
    }
    auto badRecipient = test::parsed(json);
    badRecipient["recipient"].erase("email");
    EXPECT_EQ(decodeError<SafeWallApprovalRequest>(badRecipient.dump())->path(), "recipient.email");
}

} // namespace
} // namespace qst
