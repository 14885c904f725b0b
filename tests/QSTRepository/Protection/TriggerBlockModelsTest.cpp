#include "ProtectionTestSupport.h"

#include "QSTRepository/Protection/TriggerBlockModel.h"

#include <gtest/gtest.h>

#include <functional>

namespace qst {
namespace {

using test::decodeError;

constexpr std::string_view triggerJson = R"({"_id":"t-1","name":"Social","appNames":["Slack"],
    "siteUrls":["facebook.com","x.com"],"siteUrlAliases":[],"appNameAliases":["slack"],"type":"base"})";

// A rule with every field filled in; `replace` sets members to other JSON values ("null" writes a
// null), `remove` drops them.
Json ruleJson(
    const std::vector<std::pair<std::string, std::string>>& replace = {}, const std::vector<std::string>& remove = {})
{
    Json rule = test::parsed(std::string(R"({"_id":"r-1","__v":0,"trigger":{"_id":"w-1","trigger":)")
        + std::string(triggerJson) + R"(,"monitoring":"","blocking":"b","blockerData":null},
        "triggerId":"t-1","triggerBlockId":"tb-1","howLong":90,"situation":"openAppTooManyTimes",
        "timeframe":"duringCertainTime","openedApp":{"_id":"o-1","maxAttempts":3,"currentAttempts":1},
        "timeIntervals":[{"days":["Monday","friday"],"startingAtTime":"2024-01-01T09:00:00.000Z",
                          "untilTime":"2024-01-01T17:00:00.000Z"},
                         {"days":[],"startingAtTime":"x","untilTime":"y"}]})");
    for (const auto& [key, value] : replace) {
        rule[key] = test::parsed(value);
    }
    for (const auto& key : remove) {
        rule.erase(key);
    }
    return rule;
}

TEST(TriggerBlockModel, DecodesAFullRule)
{
    const auto rule = decodeJson<TriggerBlockModel>(ruleJson());
    EXPECT_EQ(rule.id, "r-1");
    EXPECT_EQ(rule.trigger.id, "w-1");
    EXPECT_EQ(rule.trigger.triggers,
        (TriggerModel {
            "t-1", "Social", { "Slack" }, { "facebook.com", "x.com" }, {}, { "slack" }, TriggerEnum::base }));
    EXPECT_EQ(rule.trigger.monitoring, std::optional<std::string>(""));
    EXPECT_EQ(rule.trigger.blocking, std::optional<std::string>("b"));
    EXPECT_FALSE(rule.trigger.blockerData.has_value());
    EXPECT_EQ(rule.triggerId, std::optional<std::string>("t-1"));
    EXPECT_EQ(rule.triggerBlockId, std::optional<std::string>("tb-1"));
    EXPECT_EQ(rule.howLong, 90);
    EXPECT_EQ(rule.situation, SituationEnum::openAppTooManyTimes);
    EXPECT_EQ(rule.timeframe, TimeframeEnum::duringCertainTime);
    ASSERT_TRUE(rule.openedApp.has_value());
    EXPECT_EQ(rule.openedApp->id, "o-1");
    EXPECT_EQ(rule.openedApp->maxAttempts, 3);
    EXPECT_EQ(rule.openedApp->currentAttempts, 1);
    ASSERT_TRUE(rule.timeIntervals.has_value());
    ASSERT_EQ(rule.timeIntervals->size(), 2u);
    EXPECT_EQ(rule.timeIntervals->at(0).days, (std::vector<std::string> { "Monday", "friday" }));
    EXPECT_EQ(rule.timeIntervals->at(1).startingAtTime, "x");
}

TEST(TriggerBlockModel, OptionalKeysMayBeMissingOrNull)
{
    for (const auto& json : { ruleJson({}, { "triggerId", "triggerBlockId", "openedApp", "timeIntervals", "howLong" }),
             ruleJson({ { "triggerId", "null" }, { "triggerBlockId", "null" }, { "openedApp", "null" },
                 { "timeIntervals", "null" }, { "howLong", "null" } }) }) {
        const auto rule = decodeJson<TriggerBlockModel>(json);
        EXPECT_FALSE(rule.triggerId || rule.triggerBlockId || rule.openedApp || rule.timeIntervals) << json;
        EXPECT_EQ(rule.howLong, 0);
    }

    auto json = ruleJson();
    json["trigger"]["trigger"]["type"] = nullptr;
    EXPECT_FALSE(decodeJson<TriggerBlockModel>(json).trigger.triggers.type.has_value());
    json["trigger"]["trigger"].erase("type");
    EXPECT_FALSE(decodeJson<TriggerBlockModel>(json).trigger.triggers.type.has_value());
    json["trigger"]["trigger"]["appNames"] = Json::array();
    EXPECT_TRUE(decodeJson<TriggerBlockModel>(json).trigger.triggers.appNames.empty());
}

// The three relaxed fields: a malformed value never fails the rule.
TEST(TriggerBlockModel, RelaxedFieldsFallBackInsteadOfFailing)
{
    for (const char* howLong : { R"("30")", "1.5", "true", "{}", "[30]", "18446744073709551615" }) {
        const auto rule = decodeJson<TriggerBlockModel>(ruleJson({ { "howLong", howLong } }));
        EXPECT_EQ(rule.howLong, 0) << howLong;
        EXPECT_EQ(rule.situation, SituationEnum::openAppTooManyTimes) << howLong;
        EXPECT_TRUE(rule.openedApp.has_value()) << howLong;
        EXPECT_TRUE(rule.timeIntervals.has_value()) << howLong;
    }
    EXPECT_EQ(decodeJson<TriggerBlockModel>(ruleJson({ { "howLong", "-15" } })).howLong, -15);

    for (const char* openedApp : { R"({"_id":"o","maxAttempts":3})", R"({"maxAttempts":3,"currentAttempts":0})",
             R"({"_id":"o","maxAttempts":"3","currentAttempts":0})", R"("3")", "[]", "5" }) {
        const auto rule = decodeJson<TriggerBlockModel>(ruleJson({ { "openedApp", openedApp } }));
        EXPECT_FALSE(rule.openedApp.has_value()) << openedApp;
        EXPECT_EQ(rule.howLong, 90) << openedApp;
        EXPECT_TRUE(rule.timeIntervals.has_value()) << openedApp;
    }

    // One bad window drops the whole list, not only that window.
    for (const char* intervals :
        { R"([{"days":["Monday"],"startingAtTime":"2024-01-01T09:00:00.000Z","untilTime":"2024-01-01T10:00:00.000Z"},
              {"days":["Monday"],"startingAtTime":"2024-01-01T09:00:00.000Z"}])",
            R"([{"days":"Monday","startingAtTime":"a","untilTime":"b"}])", R"([null])", R"({})", R"("daily")" }) {
        const auto rule = decodeJson<TriggerBlockModel>(ruleJson({ { "timeIntervals", intervals } }));
        EXPECT_FALSE(rule.timeIntervals.has_value()) << intervals;
        EXPECT_TRUE(rule.openedApp.has_value()) << intervals;
    }
    const auto empty = decodeJson<TriggerBlockModel>(ruleJson({ { "timeIntervals", "[]" } }));
    ASSERT_TRUE(empty.timeIntervals.has_value());
    EXPECT_TRUE(empty.timeIntervals->empty());
}

TEST(TriggerBlockModel, StrictFieldsFailTheRule)
{
    struct Bad {
        Json json;
        std::string path;
    };
    auto edited = [](const std::function<void(Json&)>& edit) {
        Json json = ruleJson();
        edit(json);
        return json;
    };
    const std::vector<Bad> cases {
        { ruleJson({}, { "_id" }), "_id" },
        { ruleJson({}, { "trigger" }), "trigger" },
        { ruleJson({}, { "situation" }), "situation" },
        { ruleJson({}, { "timeframe" }), "timeframe" },
        { ruleJson({ { "situation", R"("openapps")" } }), "situation" },
        { ruleJson({ { "timeframe", R"("always")" } }), "timeframe" },
        { ruleJson({ { "triggerId", "12" } }), "triggerId" },
        { ruleJson({ { "triggerBlockId", "false" } }), "triggerBlockId" },
        { edited([](Json& j) {
             j["trigger"]["triggers"] = j["trigger"]["trigger"];
             j["trigger"].erase("trigger");
         }),
            "trigger.trigger" },
        { edited([](Json& j) { j["trigger"].erase("_id"); }), "trigger._id" },
        { edited([](Json& j) { j["trigger"]["blocking"] = true; }), "trigger.blocking" },
        { edited([](Json& j) { j["trigger"]["monitoring"] = 1; }), "trigger.monitoring" },
        { edited([](Json& j) { j["trigger"]["trigger"]["type"] = "Base"; }), "trigger.trigger.type" },
        { edited([](Json& j) { j["trigger"]["trigger"]["type"] = "custom"; }), "trigger.trigger.type" },
        { edited([](Json& j) { j["trigger"]["trigger"].erase("siteUrlAliases"); }), "trigger.trigger.siteUrlAliases" },
        { edited([](Json& j) { j["trigger"]["trigger"].erase("name"); }), "trigger.trigger.name" },
        { edited([](Json& j) {
             j["trigger"]["trigger"]["appNames"] = Json::array({ "a", 1 });
         }),
            "trigger.trigger.appNames[1]" },
        { edited([](Json& j) { j["trigger"]["trigger"]["siteUrls"] = nullptr; }), "trigger.trigger.siteUrls" },
    };
    for (const auto& [json, path] : cases) {
        const auto error = decodeError<TriggerBlockModel>(json.dump());
        ASSERT_TRUE(error) << json;
        EXPECT_EQ(error->path(), path) << error->what();
    }

    const auto error = decodeError<TriggerBlockModel>(ruleJson({ { "situation", R"("tooLong")" } }).dump());
    ASSERT_TRUE(error);
    EXPECT_NE(error->reason().find("SituationEnum"), std::string::npos) << error->what();
}

TEST(TriggerBlockModel, OneBadRuleFailsTheList)
{
    Json list = Json::array({ ruleJson(), ruleJson({ { "timeframe", "null" } }) });
    const auto error = decodeError<std::vector<TriggerBlockModel>>(list.dump());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->path(), "[1].timeframe");

    list[1] = ruleJson({ { "howLong", R"("soon")" } });
    EXPECT_EQ(decodeJson<std::vector<TriggerBlockModel>>(list).size(), 2u);
}

TEST(TriggerBlockModel, EncodesInKeyOrderWithHowLongAlwaysWritten)
{
    EXPECT_EQ(test::encoded(decodeJson<TriggerBlockModel>(ruleJson())), test::compact(R"({"_id":"r-1",
        "trigger":{"_id":"w-1","trigger":{"_id":"t-1","name":"Social","appNames":["Slack"],
            "siteUrls":["facebook.com","x.com"],"siteUrlAliases":[],"appNameAliases":["slack"],"type":"base"},
            "monitoring":"","blocking":"b"},
        "triggerId":"t-1","triggerBlockId":"tb-1","howLong":90,"situation":"openAppTooManyTimes",
        "timeframe":"duringCertainTime","openedApp":{"_id":"o-1","maxAttempts":3,"currentAttempts":1},
        "timeIntervals":[{"days":["Monday","friday"],"startingAtTime":"2024-01-01T09:00:00.000Z",
                          "untilTime":"2024-01-01T17:00:00.000Z"},{"days":[],"startingAtTime":"x","untilTime":"y"}]})"));

    const TriggerBlockModel bare("r-2",
        TriggerWrapperModel { "w-2", TriggerModel { "t-2", "News", {}, { "news.example" }, {}, {}, {} }, std::nullopt,
            std::nullopt, std::nullopt },
        std::nullopt, "tb-2", std::nullopt, SituationEnum::openApps, TimeframeEnum::anytime, std::nullopt,
        std::nullopt);
    EXPECT_EQ(bare.howLong, 0);
    EXPECT_EQ(test::encoded(bare), test::compact(R"({"_id":"r-2","trigger":{"_id":"w-2","trigger":{"_id":"t-2",
        "name":"News","appNames":[],"siteUrls":["news.example"],"siteUrlAliases":[],"appNameAliases":[]}},
        "triggerBlockId":"tb-2","howLong":0,"situation":"openApps","timeframe":"anytime"})"));

    EXPECT_EQ(test::encoded(OpenedAppModel { 5, 2, "o" }), R"({"_id":"o","maxAttempts":5,"currentAttempts":2})");
}

TEST(TriggerModel, EqualityComparesEveryFieldInOrder)
{
    const TriggerModel trigger { "t", "n", { "a", "b" }, {}, {}, {}, std::nullopt };
    auto other = trigger;
    EXPECT_EQ(trigger, other);
    other.appNames = { "b", "a" };
    EXPECT_NE(trigger, other);
    other = trigger;
    other.type = TriggerEnum::other;
    EXPECT_NE(trigger, other);
    other = trigger;
    other.appNameAliases = { "" };
    EXPECT_NE(trigger, other);
}

} // namespace
} // namespace qst
