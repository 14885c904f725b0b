#include "Quellstay/Stores/BlockerConfigStore.h"

#include "StoresTestSupport.h"

#include "QSTNetwork/NetworkClientProtocol.h"
#include "QSTNetwork/SessionError.h"
#include "QSTRepository/Protection/BlockerRepository.h"
#include "QSTRepository/Protection/TriggerBlocksRepository.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qst {
namespace {

const std::string kAdd = "/trigger-blocks/add-trigger-block";
const std::string kInterventionsPath = "/intervention";
const std::string kNewCustomWords = "/triggerWords/custom/new";

const std::string kBlankScreen = test::interventionJson("iv-blank", true);

AppOrWebsiteSuggestionItem suggestedApp(const std::string& name)
{
    return { std::nullopt, AppInfo("org.example." + name, std::nullopt, name), std::nullopt,
        SuggestionTypeEnum::app("") };
}

AppOrWebsiteSuggestionItem website(const std::string& host)
{
    return { host, std::nullopt, std::nullopt, SuggestionTypeEnum::website("SuggestionItemWeb") };
}

AppOrWebsiteSuggestionItem appWithoutInfo()
{
    return { std::nullopt, std::nullopt, std::nullopt, SuggestionTypeEnum::app("SuggestionItemApp") };
}

std::string attachPath(const std::string& category, const std::string& first, const std::string& second)
{
    return "/trigger-blocker/custom/" + category + "/" + first + "/" + second;
}

std::string statusPath(const std::string& category, const std::string& first, const std::string& second)
{
    return "/trigger-blocker/custom/trigger/" + category + "/" + first + "/" + second;
}

class CustomRuleCreationTest : public test::StoreServiceTest {
protected:
    BlockerRepository blockerRepository { client };
    TriggerBlocksRepository triggersRepository { client };
    BlockerConfigStore store { blockerRepository, triggersRepository };

    const std::vector<TriggerTimeInterval> windows {
        { { "monday" }, "2024-01-01T09:00:00.000Z", "2024-01-01T17:00:00.000Z" },
    };

    void SetUp() override
    {
        StoreServiceTest::SetUp();
        // Blocking on, monitoring off.
        store.setBlockerConfig(decodeJson<TriggerBlockerConfig>(parseJson(
            std::string_view(R"({"defaultBlockers":{"words":{"blocking":""}},"deactivated":{"monitoring":""}})"))));
        store.setInterventions(
            decodeJson<std::vector<InterventionModel>>(parseJson("[" + test::interventionJson("iv-plain", false) + ","
                + kBlankScreen + "," + test::interventionJson("iv-blank-2", true) + "]")));
    }

    // The service creates rules r1, r2, ... (trigger ids t1, t2, ...) in answer to the next `count`
    // creations, and accepts their attachments and switches.
    void serveCreations(int count)
    {
        for (int i = 1; i <= count; ++i) {
            const std::string id = std::to_string(i);
            service.respondOnce("POST", kAdd, { 201, "[" + test::ruleJson("r" + id, "t" + id) + "]" });
            service.respond("PATCH", attachPath("appsAndWebsites", "r" + id, "t" + id), { 200, "" });
            service.respond("PATCH", statusPath("appsAndWebsites", "r" + id, "t" + id), { 200, "" });
        }
    }

    std::vector<std::string> ruleIds() const
    {
        std::vector<std::string> ids;
        for (const auto& rule : store.customTriggers()) {
            ids.push_back(rule.id);
        }
        return ids;
    }

    QCoro::Task<void> addThree()
    {
        return store.addCustomTriggers({ suggestedApp("Steam"), website("x.com"), appWithoutInfo() },
            SituationEnum::openAppTooManyTimes, TimeframeEnum::duringCertainTime, 3, 45, windows);
    }
};

TEST_F(CustomRuleCreationTest, EachSuggestionIsCreatedAttachedSwitchedAndAppendedInTurn)
{
    serveCreations(3);
    QSignalSpy appended(&store, &BlockerConfigStore::customTriggersChanged);
    QSignalSpy loading(&store, &BlockerConfigStore::isLoadingChanged);

    test::await(addThree());

    EXPECT_EQ(requestLines(),
        (std::vector<std::string> { "POST " + kAdd, "PATCH " + attachPath("appsAndWebsites", "r1", "t1"),
            "PATCH " + statusPath("appsAndWebsites", "r1", "t1"), "POST " + kAdd,
            "PATCH " + attachPath("appsAndWebsites", "r2", "t2"), "PATCH " + statusPath("appsAndWebsites", "r2", "t2"),
            "POST " + kAdd, "PATCH " + attachPath("appsAndWebsites", "r3", "t3"),
            "PATCH " + statusPath("appsAndWebsites", "r3", "t3") }));

    const auto requests = service.requests();
    const std::string rest = R"("situation":"openAppTooManyTimes","timeframe":"duringCertainTime","timeIntervals":[
        {"days":["monday"],"startingAtTime":"2024-01-01T09:00:00.000Z","untilTime":"2024-01-01T17:00:00.000Z"}],
        "openAppMaxAttempts":3,"howLong":45})";
    const auto creation = [&](const std::string& name, const std::string& apps, const std::string& sites) {
        return nlohmann::json::parse(R"({"triggers":[{"name":")" + name + R"(","appNames":)" + apps + R"(,"siteUrls":)"
            + sites + R"(,"appNameAliases":[],"siteUrlAliases":[]}],)" + rest);
    };
    EXPECT_EQ(nlohmann::json::parse(requests[0].body), creation("Steam", R"(["Steam"])", "[]"));
    EXPECT_EQ(nlohmann::json::parse(requests[3].body), creation("x.com", "[]", R"(["x.com"])"));
    EXPECT_EQ(nlohmann::json::parse(requests[6].body), creation("undefined", "[]", "[]"));
    // The first blank-screen intervention, with the fixed resources.
    EXPECT_EQ(nlohmann::json::parse(requests[1].body),
        nlohmann::json::parse(
            R"({"intervention":"iv-blank","templateResources":{"restrictTime":50000,"blankScreen":true,"inspireQuote":false}})"));
    EXPECT_EQ(requests[7].body, requests[1].body);
    // Blocking is active, monitoring is not: only blocking goes out, never a false.
    for (int status : { 2, 5, 8 }) {
        EXPECT_EQ(nlohmann::json::parse(requests[status].body), nlohmann::json::parse(R"({"blocking":true})"));
    }

    EXPECT_EQ(ruleIds(), (std::vector<std::string> { "r1", "r2", "r3" }));
    EXPECT_EQ(appended.count(), 3) << "one announcement per rule";
    ASSERT_EQ(loading.count(), 2);
    EXPECT_FALSE(store.isLoading());
}

TEST_F(CustomRuleCreationTest, SwitchesFollowTheSettingsAtEachRule)
{
    const struct {
        std::string name;
        std::optional<std::string> config;
        std::string body;
    } cases[] = {
        { "no configuration: neither flag", std::nullopt, "{}" },
        { "both switched off: neither flag", R"({"deactivated":{"blocking":"","monitoring":""}})", "{}" },
        { "both on", R"({"deactivated":{}})", R"({"blocking":true,"monitoring":true})" },
    };
    for (const auto& c : cases) {
        store.setBlockerConfig(
            c.config ? std::optional(decodeJson<TriggerBlockerConfig>(parseJson(*c.config))) : std::nullopt);
        serveCreations(1);
        test::await(
            store.addCustomTriggers({ website("x.com") }, SituationEnum::openApps, TimeframeEnum::anytime, 0, 0, {}));
        EXPECT_EQ(bodyOf("PATCH", statusPath("appsAndWebsites", "r1", "t1")), nlohmann::json::parse(c.body)) << c.name;
        service.clearRequests();
    }
}

TEST_F(CustomRuleCreationTest, InterventionsAreFetchedWhenThereAreNone)
{
    store.setInterventions({});
    service.respond("GET", kInterventionsPath,
        { 200,
            test::interventionsAnswer(
                { test::interventionJson("iv-a", false), test::interventionJson("iv-b", true) }) });
    serveCreations(1);

    test::await(
        store.addCustomTriggers({ suggestedApp("Steam") }, SituationEnum::openApps, TimeframeEnum::anytime, 0, 0, {}));

    EXPECT_EQ(requestLines().front(), "GET " + kInterventionsPath);
    ASSERT_EQ(store.interventions().size(), 2u);
    EXPECT_EQ(bodyOf("PATCH", attachPath("appsAndWebsites", "r1", "t1"))["intervention"], "iv-b");
}

TEST_F(CustomRuleCreationTest, WithoutABlankScreenInterventionNothingIsSent)
{
    const auto expectMissingIntervention = [&](const std::string& label) {
        try {
            test::await(store.addCustomTriggers({}, SituationEnum::openApps, TimeframeEnum::anytime, 0, 0, {}));
            ADD_FAILURE() << label << ": succeeded";
        } catch (const SessionError& error) {
            EXPECT_EQ(error.message(), "Unable to attach intervention model to the custom rule.") << label;
        }
        EXPECT_FALSE(store.isLoading()) << label;
    };

    store.setInterventions(
        decodeJson<std::vector<InterventionModel>>(parseJson("[" + test::interventionJson("iv-plain", false) + "]")));
    expectMissingIntervention("only other interventions, even for an empty selection");
    EXPECT_TRUE(service.requests().empty());

    // A failed interventions fetch leaves an empty list, published.
    store.setInterventions({});
    service.respond("GET", kInterventionsPath, failure(500));
    QSignalSpy interventions(&store, &BlockerConfigStore::interventionsChanged);
    expectMissingIntervention("interventions could not be fetched");
    EXPECT_EQ(interventions.count(), 1);
    EXPECT_EQ(requestLines(), (std::vector<std::string> { "GET " + kInterventionsPath }));

    try {
        test::await(store.addCustomKeywordTriggers({ "casino" }, {}, SituationEnum::openApps, TimeframeEnum::anytime));
        ADD_FAILURE() << "keywords: succeeded";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.message(), "Unable to attach intervention model to the custom rule.");
    }
    for (const auto& line : requestLines()) {
        EXPECT_EQ(line, "GET " + kInterventionsPath) << "no word sent";
    }
}

// The interventions could not be asked for (the request waited for the session's account and
// ended unsent): the caller learns that the service was not reached and that nothing went, not
// that the service offers no intervention.
TEST_F(CustomRuleCreationTest, AnInterventionsFetchWithoutAnAnswerReachesTheCallerAsItself)
{
    client.holdSession(service.url("/user/info"));
    for (const bool keywords : { false, true }) {
        SCOPED_TRACE(keywords ? "keywords" : "apps and websites");
        store.setInterventions({});
        std::exception_ptr error;
        bool done = false;
        QCoro::Task<void> runner = test::detail::runInto(keywords
                ? store.addCustomKeywordTriggers({ "casino" }, {}, SituationEnum::openApps, TimeframeEnum::anytime)
                : store.addCustomTriggers(
                    { suggestedApp("Steam") }, SituationEnum::openApps, TimeframeEnum::anytime, 0, 0, {}),
            error, done);
        test::drainEvents();
        ASSERT_FALSE(done) << "the fetch did not wait for the session's account";
        client.cancelAll();
        ASSERT_TRUE(test::waitUntil([&] { return done; }));
        try {
            std::rethrow_exception(error);
        } catch (const URLError& failure) {
            EXPECT_EQ(failure.code(), URLError::Code::cancelled);
        } catch (const std::exception& failure) {
            ADD_FAILURE() << "not the fetch's own failure: " << failure.what();
        }
        EXPECT_TRUE(failedUnsent(error));
        EXPECT_FALSE(store.isLoading());
    }
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(CustomRuleCreationTest, FailedAttachmentStopsTheRestAndReachesTheCaller)
{
    serveCreations(3);
    service.respond("PATCH", attachPath("appsAndWebsites", "r2", "t2"), failure(500));

    try {
        test::await(addThree());
        ADD_FAILURE() << "succeeded";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.message(), "Oops something happened(status code: 500)");
    }

    EXPECT_EQ(ruleIds(), (std::vector<std::string> { "r1" })) << "the second exists on the service only";
    const auto lines = requestLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "POST " + kAdd), 2) << "the third is not sent";
    EXPECT_FALSE(store.isLoading());
}

TEST_F(CustomRuleCreationTest, FailedCreationReachesTheCallerUnchanged)
{
    service.respond("POST", kAdd,
        { 400, R"({"code":"E","message":"Name taken","path":"/x","method":"POST","statusCode":400,"timestamp":"t"})" });
    try {
        test::await(addThree());
        ADD_FAILURE() << "succeeded";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.message(), "Name taken");
    }
    EXPECT_EQ(requestLines(), (std::vector<std::string> { "POST " + kAdd }));
    EXPECT_TRUE(store.customTriggers().empty());
    EXPECT_FALSE(store.isLoading());
}

// A rule whose blocking and monitoring could not be switched on is never enforced: the caller
// hears of it, although every rule was created.
TEST_F(CustomRuleCreationTest, FailedSwitchIsReportedAfterEveryRuleIsCreated)
{
    serveCreations(3);
    service.respond("PATCH", statusPath("appsAndWebsites", "r2", "t2"), failure(502));

    try {
        test::await(addThree());
        ADD_FAILURE() << "reported success although rule r2 is not enforced";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.kind(), SessionError::Kind::genericError);
        EXPECT_EQ(error.message(),
            "Saved, but blocking and monitoring could not be switched on for \"x.com\": Oops something "
            "happened(status code: 502)");
    }

    EXPECT_EQ(ruleIds(), (std::vector<std::string> { "r1", "r2", "r3" }));
    EXPECT_EQ(requestLines().size(), 9u);
    EXPECT_EQ(logLinesStartingWith("error|"),
        (std::vector<std::string> { "error|Failed to update blocking and monitoring status for r2 : Oops something "
                                    "happened(status code: 502)" }));
    EXPECT_FALSE(store.isLoading());
}

TEST_F(CustomRuleCreationTest, KeywordsAreAddedTogetherThenEveryMatchingEntryIsAttachedAndSwitched)
{
    service.respond("POST", kNewCustomWords,
        { 200,
            test::customWordsDocument("doc-1",
                { test::customWordJson("e-old", "casino"), test::customWordJson("e-bet", "bet"),
                    test::customWordJson("e-other", "poker"), test::customWordJson("e-new", "casino") }) });
    for (const std::string entry : { "e-old", "e-new" }) {
        service.respond("PATCH", attachPath("words", "doc-1", entry), { 200, "" });
        service.respond("PATCH", statusPath("words", "doc-1", entry), { 200, "" });
    }
    QSignalSpy words(&store, &BlockerConfigStore::customTriggerWordsChanged);
    QSignalSpy rules(&store, &BlockerConfigStore::customTriggersChanged);

    test::await(store.addCustomKeywordTriggers({ "casino", "Bet" },
        { suggestedApp("Chrome"), website("x.com"), appWithoutInfo() }, SituationEnum::inAppsTooLong,
        TimeframeEnum::duringCertainTime));

    const std::string detectIn
        = R"([{"name":"Chrome","type":"app"},{"name":"x.com","type":"website"},{"name":"NA","type":"app"}])";
    EXPECT_EQ(bodyOf("POST", kNewCustomWords),
        nlohmann::json::parse(R"({"words":[{"name":"casino","type":"inApp","detectIn":)" + detectIn
            + R"(},{"name":"Bet","type":"inApp","detectIn":)" + detectIn + "}]}"));
    // "bet" differs from "Bet" in case only, and "poker" was not asked for.
    EXPECT_EQ(requestLines(),
        (std::vector<std::string> { "POST " + kNewCustomWords, "PATCH " + attachPath("words", "doc-1", "e-old"),
            "PATCH " + statusPath("words", "doc-1", "e-old"), "PATCH " + attachPath("words", "doc-1", "e-new"),
            "PATCH " + statusPath("words", "doc-1", "e-new") }));
    EXPECT_EQ(nlohmann::json::parse(service.requests()[2].body), nlohmann::json::parse(R"({"blocking":true})"));
    EXPECT_EQ(words.count(), 0);
    EXPECT_EQ(rules.count(), 0);
    EXPECT_FALSE(store.isLoading());
}

TEST_F(CustomRuleCreationTest, KeywordsWatchedEverywhereAndNoKeywordsAtAll)
{
    service.respond("POST", kNewCustomWords, { 200, test::customWordsDocument("doc-1", {}) });
    test::await(store.addCustomKeywordTriggers({ "casino" }, {}, SituationEnum::openApps, TimeframeEnum::anytime));
    EXPECT_EQ(bodyOf("POST", kNewCustomWords),
        nlohmann::json::parse(R"({"words":[{"name":"casino","type":"basic","detectIn":[]}]})"));
    service.clearRequests();

    test::await(store.addCustomKeywordTriggers({}, {}, SituationEnum::openApps, TimeframeEnum::anytime));
    EXPECT_EQ(requestLines(), (std::vector<std::string> { "POST " + kNewCustomWords }));
    EXPECT_EQ(bodyOf("POST", kNewCustomWords), nlohmann::json::parse(R"({"words":[]})"));
}

TEST_F(CustomRuleCreationTest, KeywordFailuresSkipOnlyTheirEntryAndAreReported)
{
    service.respond("POST", kNewCustomWords,
        { 200,
            test::customWordsDocument(
                "doc-1", { test::customWordJson("e-1", "casino"), test::customWordJson("e-2", "poker") }) });
    service.respond("PATCH", attachPath("words", "doc-1", "e-1"), failure(500));
    service.respond("PATCH", attachPath("words", "doc-1", "e-2"), { 200, "" });
    service.respond("PATCH", statusPath("words", "doc-1", "e-2"), { 200, "" });

    try {
        test::await(
            store.addCustomKeywordTriggers({ "casino", "poker" }, {}, SituationEnum::openApps, TimeframeEnum::anytime));
        ADD_FAILURE() << "reported success although casino is not enforced";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.message(),
            "Saved, but blocking and monitoring could not be switched on for \"casino\": Oops something "
            "happened(status code: 500)");
    }
    EXPECT_EQ(requestLines(),
        (std::vector<std::string> { "POST " + kNewCustomWords, "PATCH " + attachPath("words", "doc-1", "e-1"),
            "PATCH " + attachPath("words", "doc-1", "e-2"), "PATCH " + statusPath("words", "doc-1", "e-2") }));
    EXPECT_TRUE(log.contains(
        "error|Failed to update blocking and monitoring status for doc-1 : Oops something happened(status code: 500)"));
    EXPECT_FALSE(store.isLoading());

    service.respond("POST", kNewCustomWords, failure(500));
    EXPECT_THROW(
        test::await(store.addCustomKeywordTriggers({ "x" }, {}, SituationEnum::openApps, TimeframeEnum::anytime)),
        SessionError);
    EXPECT_FALSE(store.isLoading());
}

} // namespace
} // namespace qst
