#include "QSTRepository/Account/HowCanWeHelp.h"
#include "QSTRepository/Account/OnboardingProgress.h"
#include "QSTRepository/Account/OnboardingProgressDeprecated.h"
#include "QSTRepository/Account/User.h"
#include "QSTRepository/Account/UserResponse.h"
#include "QSTRepository/Account/WhatToChange.h"
#include "QSTShared/Date.h"

#include "AccountTestSupport.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

using test::parsed;
using test::userJson;

Json userWith(std::string_view key, Json value)
{
    Json json = userJson();
    json[std::string(key)] = std::move(value);
    return json;
}

Json userWithout(std::string_view key)
{
    Json json = userJson();
    json.erase(std::string(key));
    return json;
}

TEST(OnboardingProgress, TextsOfEveryStep)
{
    const std::vector<std::pair<OnboardingProgress, std::string_view>> table {
        { OnboardingProgress::sign_up, "OnboardingProgress.sign_up" },
        { OnboardingProgress::change, "OnboardingProgress.change" },
        { OnboardingProgress::howCanWeHelp, "OnboardingProgress.howCanWeHelp" },
        { OnboardingProgress::why_statement, "OnboardingProgress.why_statement" },
        { OnboardingProgress::permissions, "OnboardingProgress.permissions" },
        { OnboardingProgress::add_partner, "OnboardingProgress.add_partner" },
        { OnboardingProgress::journey_type, "OnboardingProgress.journey_type" },
        { OnboardingProgress::alerts, "OnboardingProgress.alerts" },
        { OnboardingProgress::dating_apps, "OnboardingProgress.dating_apps" },
        { OnboardingProgress::social_media, "OnboardingProgress.social_media" },
        { OnboardingProgress::known_triggers2, "OnboardingProgress.known_triggers2" },
        { OnboardingProgress::emotions, "OnboardingProgress.emotions" },
        { OnboardingProgress::other, "OnboardingProgress.other" },
        { OnboardingProgress::setup, "OnboardingProgress.review" },
        { OnboardingProgress::home, "OnboardingProgress.home" },
    };
    ASSERT_EQ(table.size(), JsonEnumTraits<OnboardingProgress>::cases.size());
    for (const auto& [step, text] : table) {
        EXPECT_EQ(rawValue(step), text);
        EXPECT_EQ(onboardingProgressFromRawValue(text), step) << text;
    }
    EXPECT_FALSE(onboardingProgressFromRawValue("OnboardingProgress.setup").has_value());
    EXPECT_FALSE(onboardingProgressFromRawValue("onboardingProgress.home").has_value());

    EXPECT_EQ(rawValue(OnboardingProgressDeprecated::setup), "setup");
    EXPECT_EQ(rawValue(OnboardingProgressDeprecated::home), "OnboardingProgress.home");
    EXPECT_EQ(onboardingProgressDeprecatedFromRawValue("why_statement"), OnboardingProgressDeprecated::why_statement);

    EXPECT_EQ(howCanWeHelpFromRawValue("monitoring"), HowCanWeHelp::monitoring);
    EXPECT_FALSE(howCanWeHelpFromRawValue("Monitoring").has_value());
}

TEST(User, OnboardingTextIsRewrittenWhileReading)
{
    const std::vector<std::pair<std::string, std::string>> table {
        // older texts take their current form
        { "change", "OnboardingProgress.change" },
        { "howCanWeHelp", "OnboardingProgress.howCanWeHelp" },
        { "why_statement", "OnboardingProgress.why_statement" },
        { "add_partner", "OnboardingProgress.add_partner" },
        { "setup", "OnboardingProgress.review" },
        // eight later steps go on at howCanWeHelp
        { "OnboardingProgress.permissions", "OnboardingProgress.howCanWeHelp" },
        { "OnboardingProgress.journey_type", "OnboardingProgress.howCanWeHelp" },
        { "OnboardingProgress.alerts", "OnboardingProgress.howCanWeHelp" },
        { "OnboardingProgress.dating_apps", "OnboardingProgress.howCanWeHelp" },
        { "OnboardingProgress.social_media", "OnboardingProgress.howCanWeHelp" },
        { "OnboardingProgress.known_triggers2", "OnboardingProgress.howCanWeHelp" },
        { "OnboardingProgress.emotions", "OnboardingProgress.howCanWeHelp" },
        { "OnboardingProgress.other", "OnboardingProgress.howCanWeHelp" },
        // everything else stays
        { "OnboardingProgress.add_partner", "OnboardingProgress.add_partner" },
        { "OnboardingProgress.review", "OnboardingProgress.review" },
        { "OnboardingProgress.home", "OnboardingProgress.home" },
        { "OnboardingProgressalerts", "OnboardingProgressalerts" },
        { "home", "home" },
        { "Setup", "Setup" },
        { "", "" },
    };
    for (const auto& [stored, held] : table) {
        const auto user = decodeJson<User>(userWith("isOnBoardingDone", stored));
        EXPECT_EQ(user.isOnBoardingDone, held) << stored;
        // Writing keeps the rewritten text.
        EXPECT_EQ(encodeJson(user)["isOnBoardingDone"], held) << stored;
    }
}

TEST(User, ReadsEveryFieldAndWritesTheKeysInOrder)
{
    const auto user = decodeJson<User>(userJson());
    EXPECT_EQ(user.v, 3);
    EXPECT_EQ(user.id, "u-1");
    EXPECT_EQ(user.devices, (std::vector<std::string> { "d-1", "d-2" }));
    EXPECT_EQ(user.howCanWeHelp, HowCanWeHelp::both);
    ASSERT_EQ(user.emotions.size(), 3u);
    EXPECT_EQ(user.emotions[2].kind(), JSONAny::Kind::object);
    EXPECT_EQ(user.whatToChange, (std::vector<std::string> { "Unhealthy Digital Usage" }));
    EXPECT_EQ(user.fullName(), "Jane Doe");
    ASSERT_TRUE(user.createdDate.has_value());
    EXPECT_EQ(millisecondsSince1970(*user.createdDate), 1709634030123);

    const Json written = encodeJson(user);
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys,
        (std::vector<std::string> { "__v", "_id", "created", "devices", "email", "emotions", "firstName",
            "howCanWeHelp", "isOnBoardingDone", "journey", "knownTriggers2", "lastName", "monitoringStatus",
            "otherTriggers", "rapidUninstalled", "timeZone", "whatToChange", "why" }));
    EXPECT_EQ(written["emotions"], userJson()["emotions"]);

    // Absent optionals are left out, not written as null.
    User bare = decodeJson<User>(userWithout("__v"));
    bare.devices.reset();
    bare.howCanWeHelp.reset();
    bare.whatToChange.reset();
    const Json writtenBare = encodeJson(bare);
    for (const char* key : { "__v", "devices", "howCanWeHelp", "whatToChange" }) {
        EXPECT_FALSE(writtenBare.contains(key)) << key;
    }
}

TEST(User, LenientDevicesAgainstStrictFields)
{
    // "devices" holding anything but a list of texts is simply absent.
    for (const char* devices : { R"("d-1")", "[1]", "{}", "null" }) {
        EXPECT_FALSE(decodeJson<User>(userWith("devices", parsed(devices))).devices.has_value()) << devices;
    }
    EXPECT_FALSE(decodeJson<User>(userWithout("devices")).devices.has_value());

    // The other optional fields are strict when present, and accept null as absent.
    EXPECT_EQ(test::decodeError<User>(userWith("whatToChange", "Other"))->path(), "whatToChange");
    EXPECT_EQ(test::decodeError<User>(userWith("howCanWeHelp", "blocking"))->path(), "howCanWeHelp");
    EXPECT_EQ(test::decodeError<User>(userWith("__v", 1.5))->path(), "__v");
    EXPECT_FALSE(decodeJson<User>(userWith("howCanWeHelp", nullptr)).howCanWeHelp.has_value());
    EXPECT_FALSE(decodeJson<User>(userWithout("__v")).v.has_value());

    for (const char* key :
        { "_id", "created", "email", "emotions", "firstName", "isOnBoardingDone", "journey", "knownTriggers2",
            "lastName", "monitoringStatus", "otherTriggers", "rapidUninstalled", "timeZone", "why" }) {
        EXPECT_EQ(test::decodeError<User>(userWithout(key))->path(), key);
        EXPECT_EQ(test::decodeError<User>(userWith(key, nullptr))->path(), key);
    }
    EXPECT_EQ(test::decodeError<User>(userWith("rapidUninstalled", 0))->path(), "rapidUninstalled");
}

// The id names the account: one that is empty or not shaped as the service's ids names none, and
// the record is unreadable.
TEST(User, AnIdThatNamesNoAccountIsUnreadable)
{
    for (const char* id : { "", " ", "65a1f0c2 9b3e", "../65a1f0c29b3e", "65a1f0c29b3e\n", "é" }) {
        const auto error = test::decodeError<User>(userWith("_id", id));
        ASSERT_TRUE(error) << "taken: \"" << id << "\"";
        EXPECT_EQ(error->path(), "_id");
    }
    for (const char* id : { "65a1f0c29b3e4d5f6a7b8c9d", "u-1", "user_2" }) {
        EXPECT_EQ(decodeJson<User>(userWith("_id", id)).id, id);
    }
}

TEST(User, CreatedDateNeedsTheServiceShape)
{
    for (const char* created : { "2024-03-05T10:20:30Z", "2024-03-05", "yesterday", "" }) {
        const auto user = decodeJson<User>(userWith("created", created));
        EXPECT_EQ(user.created, created);
        EXPECT_FALSE(user.createdDate.has_value()) << created;
    }

    // The field-by-field initialiser derives it the same way.
    const User made(std::nullopt, "u", "2024-03-05T10:20:30.123Z", std::nullopt, "e", {}, "A",
        "OnboardingProgress.home", "j", std::nullopt, {}, "", "m", {}, true, "UTC", std::nullopt, "w");
    ASSERT_TRUE(made.createdDate.has_value());
    EXPECT_EQ(millisecondsSince1970(*made.createdDate), 1709634030123);
    EXPECT_EQ(made.fullName(), "A ");
}

TEST(UserResponse, NeedsBothTokenAndUser)
{
    Json json = Json::object();
    json["token"] = test::tokenJson();
    json["user"] = userJson();
    const auto response = decodeJson<UserResponse>(json);
    EXPECT_EQ(response.token.id, "tok-abc");
    EXPECT_TRUE(response.token.isActive);
    EXPECT_FALSE(response.token.deviceId.has_value());
    EXPECT_EQ(response.user.email, "jane@example.org");
    EXPECT_EQ(dumpJson(encodeJson(response.token)).toStdString(),
        R"({"_id":"tok-abc","created":"c","isActive":true,"user":"u-1","validToDate":"v"})");

    Json withoutToken = json;
    withoutToken.erase("token");
    EXPECT_EQ(test::decodeError<UserResponse>(withoutToken)->path(), "token");
    Json badUser = json;
    badUser["user"].erase("rapidUninstalled");
    EXPECT_EQ(test::decodeError<UserResponse>(badUser)->path(), "user.rapidUninstalled");
}

TEST(WhatToChange, Texts)
{
    EXPECT_EQ(WhatToChange::unwantedSexualBehaviour().text(), "Unwanted Sexual Behavior");
    EXPECT_EQ(WhatToChange::unhealthyDigitalUsage().text(), "Unhealthy Digital Usage");
    EXPECT_EQ(WhatToChange::other("  my own words ").text(), "  my own words ");
    EXPECT_EQ(WhatToChange::other("").text(), "");
}

} // namespace
} // namespace qst
