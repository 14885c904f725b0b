#include "ServiceTestSupport.h"

#include "QSTRepository/Protection/BlockerAPIClient.h"
#include "QSTRepository/Protection/BlockerRepository.h"
#include "QSTShared/LogHub.h"

#include "tests/QSTShared/RecordingSink.h"

#include <gtest/gtest.h>

#include <functional>

namespace qst {
namespace {

using test::approvalMembers;
using test::ExpectedRequest;

const std::string kCustomWords = R"({"_id":"cw-1","user":"u-1","words":[{"_id":"d-1","blocking":"",
    "trigger":{"_id":"w-1","name":"casino","type":"inApp","detectIn":[{"_id":"i-1","name":"chrome","type":"app"}]}}]})";

class BlockerAPITest : public test::ServiceTest {
protected:
    BlockerRepository repository { client };
    BlockerAPIClient api { client };
};

TEST_F(BlockerAPITest, ChangesSendTheirMethodPathHeadersAndBody)
{
    const std::string affirmation = test::affirmation();
    const auto approval = test::approvalWithOwnText();
    struct Case {
        std::string name;
        std::function<QCoro::Task<void>()> call;
        ExpectedRequest expected;
    };
    const Case cases[] = {
        { "deactivate blocking, plain: no body", [&] { return repository.deactivateBlocking(std::nullopt); },
            { "PATCH", "/trigger-blocker/deactivate/blocking", true, std::nullopt } },
        { "deactivate blocking with approval: the affirmation, not the request's text",
            [&] { return repository.deactivateBlocking(approval); },
            { "PATCH", "/trigger-blocker/deactivate/blocking", true,
                "{" + approvalMembers(affirmation, false) + "}" } },
        { "deactivate monitoring with approval", [&] { return repository.deactivateMonitoring(approval); },
            { "PATCH", "/trigger-blocker/deactivate/monitoring", true,
                "{" + approvalMembers(affirmation, false) + "}" } },
        { "default trigger words, blocking only",
            [&] { return repository.updateDefaultTriggerWords(true, std::nullopt, std::nullopt); },
            { "PATCH", "/trigger-blocker/default/trigger/words", true, R"({"blocking":true})" } },
        { "default trigger words, monitoring off with approval: false is sent",
            [&] { return repository.updateDefaultTriggerWords(std::nullopt, false, approval); },
            { "PATCH", "/trigger-blocker/default/trigger/words", true,
                "{" + approvalMembers(affirmation) + R"("monitoring":false})" } },
        { "delete words, plain",
            [&] {
                return repository.deleteCustomWords({ "casino", "bet" }, std::nullopt);
            },
            { "DELETE", "/triggerWords/custom/new", false, R"({"words":["casino","bet"]})" } },
        { "delete words with approval: the request's own text",
            [&] { return repository.deleteCustomWords({ "casino" }, approval); },
            { "DELETE", "/triggerWords/custom/new", false,
                "{" + approvalMembers(std::string("my own words")) + R"("words":["casino"]})" } },
        { "a default trigger id is one encoded path segment",
            [&] { return api.updateDefaultTrigger(true, std::nullopt, "a/b c", std::nullopt); },
            { "PATCH", "/trigger-blocker/default/trigger/a%2Fb%20c", true, R"({"blocking":true})" } },
    };
    for (const auto& c : cases) {
        service.respond(c.expected.method, c.expected.path, { 200, "" });
        test::await(c.call());
        expectOnly(c.expected, c.name);
    }
}

TEST_F(BlockerAPITest, AddCustomWordsSendsTheWireFormWithoutIdsAndDecodesTheAnswer)
{
    service.respond("POST", "/triggerWords/custom/new", { 201, kCustomWords });
    const CustomWordModel inApp("casino", CustomWordTypeEnum::inApp,
        { CustomWordDetectInModel("chrome", PackageTypeEnum::app),
            CustomWordDetectInModel("bet.example", PackageTypeEnum::website) });
    const CustomWordModel basic("poker", CustomWordTypeEnum::basic, {});

    const auto answer = test::await(repository.addCustomWords({ inApp, basic }));

    expectOnly({ "POST", "/triggerWords/custom/new", false,
                   R"({"words":[{"name":"casino","type":"inApp","detectIn":[{"name":"chrome","type":"app"},
                       {"name":"bet.example","type":"website"}]},
                     {"name":"poker","type":"basic","detectIn":[]}]})" },
        "add");
    EXPECT_EQ(answer.id, "cw-1");
    ASSERT_EQ(answer.words.size(), 1u);
    EXPECT_EQ(answer.words[0].trigger.detectedIn.at(0).id, "i-1");

    test::await(repository.addCustomWords({}));
    expectOnly({ "POST", "/triggerWords/custom/new", false, R"({"words":[]})" }, "add nothing");
}

TEST_F(BlockerAPITest, FetchesDecodeTheirAnswers)
{
    service.respond("GET", "/triggerWords/blocking", { 200, R"([{"_id":"1","word":"sex"},{"_id":"2","word":"xxx"}])" });
    service.respond("GET", "/safeWords/nonBlockingWords", { 200, R"([{"_id":"3","word":"essex"}])" });
    service.respond("GET", "/triggerWords/custom/new", { 200, kCustomWords });

    const auto triggerWords = test::await(repository.fetchTriggerWords());
    expectOnly({ "GET", "/triggerWords/blocking", false, std::nullopt }, "trigger words");
    ASSERT_EQ(triggerWords.size(), 2u);
    EXPECT_EQ(triggerWords[1].word, "xxx");

    const auto safeWords = test::await(repository.fetchSafeWords());
    expectOnly({ "GET", "/safeWords/nonBlockingWords", false, std::nullopt }, "safe words");
    ASSERT_EQ(safeWords.size(), 1u);
    EXPECT_EQ(safeWords[0].word, "essex");

    const auto custom = test::await(repository.fetchCustomWords());
    expectOnly({ "GET", "/triggerWords/custom/new", false, std::nullopt }, "custom words");
    EXPECT_EQ(custom.user, "u-1");

    // The word lists are arrays at the top level; one bad element fails the whole list.
    service.respond("GET", "/triggerWords/blocking", { 200, R"({"words":[]})" });
    EXPECT_THROW(test::await(repository.fetchTriggerWords()), JsonDecodeError);
    service.respond("GET", "/safeWords/nonBlockingWords", { 200, R"([{"_id":"3","word":"a"},{"word":"b"}])" });
    EXPECT_THROW(test::await(repository.fetchSafeWords()), JsonDecodeError);
}

TEST_F(BlockerAPITest, UpdateDefaultTriggerSendsOnePatchPerGivenFlagBlockingFirst)
{
    const std::string path = "/trigger-blocker/default/trigger/t-9";
    service.respond("PATCH", path, { 200, "{}" });

    test::await(api.updateDefaultTrigger(std::nullopt, std::nullopt, "t-9", std::nullopt));
    EXPECT_EQ(service.requestCount(), 0u) << "both flags absent: nothing is sent";

    const auto approval = test::approvalWithOwnText();
    test::await(api.updateDefaultTrigger(false, true, "t-9", approval));
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string members = "{" + approvalMembers(test::affirmation());
    expectRequest(requests[0], { "PATCH", path, true, members + R"("blocking":false})" }, "first");
    expectRequest(requests[1], { "PATCH", path, true, members + R"("monitoring":true})" }, "second");
}

TEST_F(BlockerAPITest, UpdateDefaultTriggerStopsAfterAFailedFirstPatch)
{
    const std::string path = "/trigger-blocker/default/trigger/words";
    service.respondOnce("PATCH", path, errorAnswer(500, "Blocking could not be changed"));
    service.respond("PATCH", path, { 200, "{}" });
    try {
        test::await(repository.updateDefaultTriggerWords(true, true, std::nullopt));
        FAIL() << "no error";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.message(), "Blocking could not be changed");
    }
    expectOnly({ "PATCH", path, true, R"({"blocking":true})" }, "only the blocking switch went out");
}

TEST_F(BlockerAPITest, AnIdThatCannotBeAPathSegmentFailsBeforeSending)
{
    for (const std::string id : { "", ".", ".." }) {
        try {
            // Both flags absent: the URL is still checked.
            test::await(api.updateDefaultTrigger(std::nullopt, std::nullopt, id, std::nullopt));
            ADD_FAILURE() << "no error for \"" << id << "\"";
        } catch (const URLError& error) {
            EXPECT_EQ(error.code(), URLError::Code::badURL);
        }
        EXPECT_THROW(test::await(api.updateDefaultTrigger(true, true, id, std::nullopt)), URLError);
    }
    EXPECT_EQ(service.requestCount(), 0u);
}

// The configuration fetch: a failure is passed on (and logged), never turned into "no
// configuration", so the store keeps what it has; absent only when the service has none.
class ConfigurationFetchTest : public BlockerAPITest {
protected:
    void SetUp() override
    {
        BlockerAPITest::SetUp();
        LogHub::shared().addSink(sink);
    }
    void TearDown() override
    {
        LogHub::shared().removeSink(sink);
        BlockerAPITest::TearDown();
    }

    std::shared_ptr<test::RecordingSink> sink = std::make_shared<test::RecordingSink>();
    const std::string path = "/trigger-blocker/configs";
};

TEST_F(ConfigurationFetchTest, DecodesTheDocumentWithoutTheDeviceId)
{
    service.respond("GET", path,
        { 200,
            R"({"user":"u-1","defaultBlockers":{"words":{"blocking":""}},"deactivated":{"monitoring":"x"},
                "safeWall":{"unlockRule":"anything","waitTime":60}})" });
    const auto config = test::await(repository.fetchTriggerBlockerConfig());
    expectOnly({ "GET", path, false, std::nullopt }, "fetch");
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->user, "u-1");
    EXPECT_EQ(config->defaultBlockers->words->blocking, "");
    EXPECT_EQ(config->deactivated->monitoring, "x");
    EXPECT_EQ(config->safeWall->waitTime, 60);

    // An empty document is a configuration with nothing set, not "no configuration".
    service.respond("GET", path, { 200, "{}" });
    const auto empty = test::await(repository.fetchTriggerBlockerConfig());
    ASSERT_TRUE(empty.has_value());
    EXPECT_FALSE(empty->defaultBlockers.has_value());
}

TEST_F(ConfigurationFetchTest, NoDocumentAnswersNoConfiguration)
{
    for (const std::string body : { "", "null", " null\n" }) {
        service.respond("GET", path, { 200, body });
        EXPECT_FALSE(test::await(repository.fetchTriggerBlockerConfig()).has_value()) << "[" << body << "]";
    }
    EXPECT_TRUE(sink->entries().empty());
}

TEST_F(ConfigurationFetchTest, FailuresReachTheCallerAndAreLoggedAsErrors)
{
    service.respond("GET", path, errorAnswer(503, "Service unavailable"));
    EXPECT_THROW(test::await(repository.fetchTriggerBlockerConfig()), SessionError);

    service.respond("GET", path, { 502, "" });
    EXPECT_THROW(test::await(repository.fetchTriggerBlockerConfig()), SessionError);

    service.respond("GET", path, { 200, R"({"safeWall":{"unlockRule":"timePassed"}})" });
    EXPECT_THROW(test::await(repository.fetchTriggerBlockerConfig()), JsonDecodeError);

    LogHub::shared().flush();
    const auto entries = sink->entries();
    ASSERT_EQ(entries.size(), 3u);
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.level, spdlog::level::err);
    }
    EXPECT_NE(entries[0].text.find("Service unavailable"), std::string::npos) << entries[0].text;
    EXPECT_EQ(entries[0].text.find(test::kToken), std::string::npos);
}

TEST_F(ConfigurationFetchTest, ATransportFailureIsPassedOn)
{
    NetworkClient unreachable;
    BlockerRepository offline(unreachable);
    // Nothing listens on port 1 of the loopback.
    qputenv("QUELLSTAY_API_BASE_URL", "http://127.0.0.1:1");
    LazyURL::resetAll();
    EXPECT_THROW(test::await(offline.fetchTriggerBlockerConfig()), URLError);
}

} // namespace
} // namespace qst
