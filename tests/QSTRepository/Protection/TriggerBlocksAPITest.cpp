#include "ServiceTestSupport.h"

#include "QSTRepository/Protection/TriggerBlockAPIClient.h"
#include "QSTRepository/Protection/TriggerBlocksRepository.h"

#include <gtest/gtest.h>

#include <functional>

namespace qst {
namespace {

using test::approvalMembers;
using test::ExpectedRequest;

// A rule as the service answers it, with the given rule id and trigger id.
std::string apiRuleJson(const std::string& id, const std::string& triggerId = "t1")
{
    return R"({"_id":")" + id + R"(","trigger":{"_id":"w-1","trigger":{"_id":")" + triggerId
        + R"(","name":"Social","appNames":[],"siteUrls":["x.com"],"siteUrlAliases":[],"appNameAliases":[]}},
        "howLong":0,"situation":"openApps","timeframe":"anytime"})";
}

TriggerBlockModel apiRule(const std::string& id, const std::string& triggerId)
{
    return decodeJson<TriggerBlockModel>(parseJson(apiRuleJson(id, triggerId)));
}

std::string apiIntervention(const std::string& id, bool blankScreen)
{
    return R"({"_id":")" + id + R"(","name":"blankScreen","dataTemplate":{"_id":"tpl","restrictTime":false,
        "blankScreen":)"
        + (blankScreen ? std::string("true") : std::string("false"))
        + R"(,"inspireQuote":true,"openAppOrWebsite":false,"showPicture":false,"callOrMessage":false},
        "description":"d","createdAt":"c","updatedAt":"u","type":"default"})";
}

const std::vector<TriggerTimeInterval> kWindows {
    { { "monday" }, "2024-01-01T09:00:00.000Z", "2024-01-01T17:00:00.000Z" },
};
const std::string kWindowsJson
    = R"([{"days":["monday"],"startingAtTime":"2024-01-01T09:00:00.000Z","untilTime":"2024-01-01T17:00:00.000Z"}])";

class TriggerBlocksAPITest : public test::ServiceTest {
protected:
    TriggerBlocksRepository repository { client };
};

TEST_F(TriggerBlocksAPITest, ChangesSendTheirMethodPathHeadersAndBody)
{
    const auto approval = test::approvalWithOwnText();
    const auto interventionModel = decodeJson<InterventionModel>(parseJson(apiIntervention("iv-3", true)));
    const std::string attachBody
        = R"({"intervention":"iv-3","templateResources":{"restrictTime":50000,"blankScreen":true,"inspireQuote":false}})";
    const std::string editFixed = R"("_id":"r1","trigger":{"name":"News","appNames":[],"siteUrls":["news.example"],
        "appNameAliases":[],"siteUrlAliases":["news"]},"situation":"openApps","timeframe":"anytime",
        "timeIntervals":[],"howLong":0})";
    const std::string editWithRule = R"("_id":"r1","trigger":{"name":"Games","appNames":["Steam","Lutris"],
        "siteUrls":["itch.io","gog.com"],
        "appNameAliases":[],"siteUrlAliases":[]},"situation":"inAppsTooLong","timeframe":"duringCertainTime",
        "timeIntervals":)"
        + kWindowsJson + R"(,"openAppMaxAttempts":3,"howLong":45})";
    const std::string withAffirmation = "{" + approvalMembers(test::affirmation());

    struct Case {
        std::string name;
        std::function<QCoro::Task<void>()> call;
        ExpectedRequest expected;
    };
    const Case cases[] = {
        { "edit, plain, with the device id",
            [&] {
                return repository.editTriggerBlock(
                    apiRule("r1", "t1"), "News", "news.example", std::nullopt, "news", std::nullopt);
            },
            { "POST", "/trigger-blocks/edit-trigger-block", true, "{" + editFixed } },
        { "edit with approval: reason and recipient, no confirmation text",
            [&] {
                return repository.editTriggerBlock(
                    apiRule("r1", "t1"), "News", "news.example", std::nullopt, "news", approval);
            },
            { "POST", "/trigger-blocks/edit-trigger-block", true, "{" + approvalMembers(std::nullopt) + editFixed } },
        { "edit with rule: every site and application, without the device id",
            [&] {
                return repository.editTriggerBlockWithRule("r1", "Games", { "itch.io", "gog.com" },
                    { "Steam", "Lutris" }, SituationEnum::inAppsTooLong, TimeframeEnum::duringCertainTime, 3, 45,
                    kWindows, std::nullopt);
            },
            { "POST", "/trigger-blocks/edit-trigger-block", false, "{" + editWithRule } },
        { "edit with rule and approval: no confirmation text",
            [&] {
                return repository.editTriggerBlockWithRule("r1", "Games", { "itch.io", "gog.com" },
                    { "Steam", "Lutris" }, SituationEnum::inAppsTooLong, TimeframeEnum::duringCertainTime, 3, 45,
                    kWindows, approval);
            },
            { "POST", "/trigger-blocks/edit-trigger-block", false,
                "{" + approvalMembers(std::nullopt) + editWithRule } },
        { "delete, plain: no body", [&] { return repository.deleteTriggerBlock("r1", std::nullopt); },
            { "DELETE", "/trigger-blocks/r1", true, std::nullopt } },
        { "delete with approval: the affirmation", [&] { return repository.deleteTriggerBlock("r1", approval); },
            { "DELETE", "/trigger-blocks/r1", true, "{" + approvalMembers(test::affirmation(), false) + "}" } },
        { "attach to an app or website rule",
            [&] { return repository.attachInterventionToTriggerBlock(apiRule("r1", "t1"), interventionModel); },
            { "PATCH", "/trigger-blocker/custom/appsAndWebsites/r1/t1", true, attachBody } },
        { "attach by category", [&] { return repository.attachIntervention("r1", "t1", "words", interventionModel); },
            { "PATCH", "/trigger-blocker/custom/words/r1/t1", true, attachBody } },
        { "rule status, blocking only",
            [&] { return repository.updateTriggerBlockStatus(true, std::nullopt, apiRule("r1", "t1"), std::nullopt); },
            { "PATCH", "/trigger-blocker/custom/trigger/appsAndWebsites/r1/t1", true, R"({"blocking":true})" } },
        { "rule status with approval: false is sent, the affirmation",
            [&] { return repository.updateTriggerBlockStatus(false, false, apiRule("r1", "t1"), approval); },
            { "PATCH", "/trigger-blocker/custom/trigger/appsAndWebsites/r1/t1", true,
                withAffirmation + R"("blocking":false,"monitoring":false})" } },
        { "custom status, both absent: still sent, as {}",
            [&] {
                return repository.updateCustomTriggerStatus(
                    std::nullopt, std::nullopt, "words", "r1", "t1", std::nullopt);
            },
            { "PATCH", "/trigger-blocker/custom/trigger/words/r1/t1", true, "{}" } },
        { "custom status, monitoring with approval",
            [&] {
                return repository.updateCustomTriggerStatus(
                    std::nullopt, true, "appsAndWebsites", "r1", "t1", approval);
            },
            { "PATCH", "/trigger-blocker/custom/trigger/appsAndWebsites/r1/t1", true,
                withAffirmation + R"("monitoring":true})" } },
        { "ids stay single path segments",
            [&] {
                return repository.updateCustomTriggerStatus(true, std::nullopt, "words", "r/1", "t 1", std::nullopt);
            },
            { "PATCH", "/trigger-blocker/custom/trigger/words/r%2F1/t%201", true, R"({"blocking":true})" } },
    };
    for (const auto& c : cases) {
        // These answers are never read.
        service.respond(c.expected.method, c.expected.path, { 200, "" });
        test::await(c.call());
        expectOnly(c.expected, c.name);
    }
}

TEST_F(TriggerBlocksAPITest, AddsPostWithoutTheDeviceIdAndReturnTheFirstRule)
{
    const std::string path = "/trigger-blocks/add-trigger-block";
    service.respond("POST", path, { 201, "[" + apiRuleJson("rA") + "," + apiRuleJson("rB") + "]" });

    const auto created = test::await(repository.addTriggerBlock("Social", std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(created.id, "rA");
    expectOnly({ "POST", path, false,
                   R"({"triggers":[{"name":"Social","appNames":[],"siteUrls":[],"appNameAliases":[],
                       "siteUrlAliases":[]}],"situation":"openApps","timeframe":"anytime","timeIntervals":[],
                       "howLong":0})" },
        "add");

    test::await(repository.addTriggerBlockWithRule("Chat", "chat.example", "Slack", SituationEnum::openAppTooManyTimes,
        TimeframeEnum::duringCertainTime, 4, 0, kWindows));
    expectOnly({ "POST", path, false,
                   R"({"triggers":[{"name":"Chat","appNames":["Slack"],"siteUrls":["chat.example"],
                       "appNameAliases":[],"siteUrlAliases":[]}],"situation":"openAppTooManyTimes",
                       "timeframe":"duringCertainTime","timeIntervals":)"
                       + kWindowsJson + R"(,"openAppMaxAttempts":4,"howLong":0})" },
        "add with rule");

    // A given empty text is one empty entry.
    test::await(repository.addTriggerBlock("Empty", "", "", std::nullopt));
    expectOnly({ "POST", path, false,
                   R"({"triggers":[{"name":"Empty","appNames":[],"siteUrls":[""],"appNameAliases":[""],
                       "siteUrlAliases":[]}],"situation":"openApps","timeframe":"anytime","timeIntervals":[],
                       "howLong":0})" },
        "empty texts");

    // No created rule in the answer: an error, never a made-up rule.
    service.respond("POST", path, { 201, "[]" });
    EXPECT_THROW(
        test::await(repository.addTriggerBlock("Social", std::nullopt, std::nullopt, std::nullopt)), JsonDecodeError);
    service.respond("POST", path, { 201, "{}" });
    EXPECT_THROW(test::await(repository.addTriggerBlockWithRule(
                     "Chat", std::nullopt, "Slack", SituationEnum::openApps, TimeframeEnum::anytime, 0, 0, {})),
        JsonDecodeError);
}

TEST_F(TriggerBlocksAPITest, FetchesDecodeTheirAnswers)
{
    service.respond(
        "GET", "/trigger-blocks/user-trigger-blocks", { 200, "[" + apiRuleJson("r2") + "," + apiRuleJson("r1") + "]" });
    const auto rules = test::await(repository.fetchUserTriggerBlocks());
    expectOnly({ "GET", "/trigger-blocks/user-trigger-blocks", true, std::nullopt }, "rules");
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].id, "r2");
    EXPECT_EQ(rules[1].trigger.triggers.siteUrls, std::vector<std::string> { "x.com" });

    service.respond("GET", "/intervention",
        { 200,
            R"({"custom":[)" + apiIntervention("a", true) + R"(],"default":[)" + apiIntervention("b", false) + ","
                + apiIntervention("c", true) + "]}" });
    const auto interventions = test::await(repository.fetchInterventions());
    expectOnly({ "GET", "/intervention", true, std::nullopt }, "interventions");
    ASSERT_EQ(interventions.size(), 2u);
    EXPECT_EQ(interventions[0].id, "b");
    EXPECT_EQ(interventions[1].id, "c");

    // The custom list must be there even though it is dropped.
    service.respond("GET", "/intervention", { 200, R"({"default":[]})" });
    EXPECT_THROW(test::await(repository.fetchInterventions()), JsonDecodeError);
}

TEST_F(TriggerBlocksAPITest, ErrorsReachTheCallerUnchanged)
{
    service.respond("DELETE", "/trigger-blocks/r1", errorAnswer(404, "Trigger block not found"));
    try {
        test::await(repository.deleteTriggerBlock("r1", std::nullopt));
        FAIL() << "no error";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.kind(), SessionError::Kind::serverError);
        EXPECT_EQ(error.message(), "Trigger block not found");
    }
    service.respond("GET", "/trigger-blocks/user-trigger-blocks", { 500, "" });
    try {
        test::await(repository.fetchUserTriggerBlocks());
        FAIL() << "no error";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.message(), "Oops something happened(status code: 500)");
    }
}

TEST_F(TriggerBlocksAPITest, AParameterThatCannotBeAPathSegmentSendsNothing)
{
    const auto iv = decodeJson<InterventionModel>(parseJson(apiIntervention("iv", true)));
    const std::function<QCoro::Task<void>()> calls[] = {
        [&] { return repository.deleteTriggerBlock("", std::nullopt); },
        [&] { return repository.deleteTriggerBlock("..", test::approvalWithOwnText()); },
        [&] { return repository.attachIntervention("r1", "t1", "", iv); },
        [&] { return repository.attachIntervention("r1", ".", "words", iv); },
        [&] { return repository.attachInterventionToTriggerBlock(apiRule("r1", ""), iv); },
        [&] { return repository.updateTriggerBlockStatus(true, std::nullopt, apiRule("", "t1"), std::nullopt); },
        [&] { return repository.updateCustomTriggerStatus(true, true, "words", "", "t1", std::nullopt); },
    };
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        try {
            test::await(calls[i]());
            ADD_FAILURE() << "no error for call " << i;
        } catch (const URLError& error) {
            EXPECT_EQ(error.code(), URLError::Code::badURL) << i;
        }
    }
    EXPECT_EQ(service.requestCount(), 0u);
}

} // namespace
} // namespace qst
