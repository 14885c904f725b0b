#include "Quellstay/Stores/BlockerConfigStore.h"

#include "HeldAnswer.h"
#include "HeldJobs.h"
#include "LogCapture.h"
#include "ManualScheduler.h"
#include "StoresTestSupport.h"

#include "QSTNetwork/SessionError.h"
#include "QSTRepository/Account/PreferencesRepository.h"
#include "QSTRepository/Protection/BlockerRepository.h"
#include "QSTRepository/Protection/TriggerBlocksRepository.h"
#include "Quellstay/Common/SessionState.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace qst {
namespace {

using Status = BlockerAndMonitorSettings::Status;
using Rules = BlockerAndMonitorSettings::Rules;

const std::string kConfigs = "/trigger-blocker/configs";
const std::string kRules = "/trigger-blocks/user-trigger-blocks";
const std::string kTriggerWords = "/triggerWords/blocking";
const std::string kSafeWords = "/safeWords/nonBlockingWords";
const std::string kCustomWords = "/triggerWords/custom/new";
const std::string kInterventions = "/intervention";

const std::vector<std::string> kRefresh = { "GET " + kConfigs, "GET " + kRules, "GET " + kTriggerWords,
    "GET " + kSafeWords, "GET " + kCustomWords, "GET " + kInterventions };

// Blocking on through the standard rule, monitoring switched off.
const std::string kBlockingOnly = R"({"user":"u-1","defaultBlockers":{"words":{"blocking":"","monitoring":"x"}},
    "deactivated":{"monitoring":"2024-01-01"}})";

class BlockerConfigStoreTest : public test::StoreServiceTest {
protected:
    BlockerRepository blockerRepository { client };
    TriggerBlocksRepository triggersRepository { client };
    BlockerConfigStore store { blockerRepository, triggersRepository };

    // Answers a whole refresh: the configuration, `ruleCount` rules, two default words, one safe
    // word, one custom word and one blank-screen intervention.
    void serveRefresh(const std::string& config = kBlockingOnly, int ruleCount = 3)
    {
        std::string rules;
        for (int i = 1; i <= ruleCount; ++i) {
            rules += (i > 1 ? "," : "") + test::ruleJson("r" + std::to_string(i));
        }
        service.respond("GET", kConfigs, { 200, config });
        service.respond("GET", kRules, { 200, "[" + rules + "]" });
        service.respond("GET", kTriggerWords, { 200, test::wordsJson({ "sex", "xxx" }) });
        service.respond("GET", kSafeWords, { 200, test::wordsJson({ "essex" }) });
        service.respond("GET", kCustomWords,
            { 200, test::customWordsDocument("cw-1", { test::customWordJson("d-1", "casino", R"("blocking":"",)") }) });
        service.respond(
            "GET", kInterventions, { 200, test::interventionsAnswer({ test::interventionJson("iv-1", true) }) });
    }

    void fillStore()
    {
        serveRefresh();
        test::await(store.fetchConfig());
        service.clearRequests();
    }

    static std::optional<TriggerBlockerConfig> config(const std::string& json)
    {
        return decodeJson<TriggerBlockerConfig>(parseJson(json));
    }
};

TEST_F(BlockerConfigStoreTest, RefreshReplacesEveryPartInOrderAndAnnouncesIt)
{
    serveRefresh();
    test::SignalLog emitted(&store, std::pair { "blockerConfig", &BlockerConfigStore::blockerConfigChanged },
        std::pair { "customTriggers", &BlockerConfigStore::customTriggersChanged },
        std::pair { "blockedWords", &BlockerConfigStore::blockedWordsChanged },
        std::pair { "safeWords", &BlockerConfigStore::safeWordsChanged },
        std::pair { "customTriggerWordsModel", &BlockerConfigStore::customTriggerWordsModelChanged },
        std::pair { "customTriggerWords", &BlockerConfigStore::customTriggerWordsChanged },
        std::pair { "interventions", &BlockerConfigStore::interventionsChanged });
    QSignalSpy loading(&store, &BlockerConfigStore::isLoadingChanged);

    test::await(store.fetchConfig());

    EXPECT_EQ(requestLines(), kRefresh);
    EXPECT_EQ(emitted.names,
        (std::vector<std::string> { "blockerConfig", "customTriggers", "blockedWords", "safeWords",
            "customTriggerWordsModel", "customTriggerWords", "interventions" }));
    ASSERT_EQ(loading.count(), 2);
    EXPECT_TRUE(loading[0][0].toBool());
    EXPECT_FALSE(loading[1][0].toBool());
    EXPECT_FALSE(store.isLoading());

    ASSERT_TRUE(store.blockerConfig());
    EXPECT_EQ(store.blockerConfig()->user, "u-1");
    ASSERT_EQ(store.customTriggers().size(), 3u);
    EXPECT_EQ(store.customTriggers()[2].id, "r3");
    ASSERT_EQ(store.blockedWords().size(), 2u);
    EXPECT_EQ(store.blockedWords()[1].word, "xxx");
    ASSERT_EQ(store.safeWords().size(), 1u);
    ASSERT_TRUE(store.customTriggerWordsModel());
    EXPECT_EQ(store.customTriggerWordsModel()->id, "cw-1");
    EXPECT_EQ(store.customTriggerWordsDocumentId(), "cw-1");
    ASSERT_EQ(store.customTriggerWords().size(), 1u);
    EXPECT_EQ(store.customTriggerWords()[0].trigger.word, "casino");
    EXPECT_EQ(store.customTriggerWordsModel()->words, store.customTriggerWords()) << "the document keeps its words";
    ASSERT_EQ(store.interventions().size(), 1u);
    EXPECT_EQ(store.interventions()[0].id, "iv-1");

    const auto debug = logLinesStartingWith("debug|");
    for (const char* expected : { "debug|Fetched 3 rules.", "debug|Fetched 2 words", "debug|Fetched 1 words",
             "debug|Fetched 1 interventions", "debug|Fetching custom triggers started." }) {
        EXPECT_TRUE(log.contains(expected)) << expected;
    }
    ASSERT_FALSE(logLinesStartingWith("debug|Fetched blocker config: {").empty());
}

TEST_F(BlockerConfigStoreTest, ARefreshOfEqualListsKeepsTheHeldOnesAndAnnouncesThemAllTheSame)
{
    fillStore();
    const TriggerBlockModel* rules = store.customTriggers().data();
    const WordModel* words = store.blockedWords().data();
    const CustomTriggerWordDataModel* customWords = store.customTriggerWords().data();
    serveRefresh();
    QSignalSpy rulesAnnounced(&store, &BlockerConfigStore::customTriggersChanged);
    QSignalSpy protection(&store, &BlockerConfigStore::protectionChanged);

    test::await(store.fetchConfig());

    EXPECT_EQ(store.customTriggers().data(), rules);
    EXPECT_EQ(store.blockedWords().data(), words);
    EXPECT_EQ(store.customTriggerWords().data(), customWords);
    EXPECT_EQ(rulesAnnounced.count(), 1);
    EXPECT_EQ(protection.count(), 1);

    // A list that differs is taken.
    serveRefresh(kBlockingOnly, 2);
    test::await(store.fetchConfig());
    EXPECT_EQ(store.customTriggers().size(), 2u);
    EXPECT_EQ(store.blockedWords().data(), words);
}

TEST_F(BlockerConfigStoreTest, FailedConfigurationFetchKeepsTheLastConfigurationAndRefreshesTheRest)
{
    fillStore();
    ASSERT_EQ(store.blockingSettings()->status, Status::active);

    service.respond("GET", kConfigs, failure(500));
    service.respond("GET", kRules, { 200, "[" + test::ruleJson("r9") + "]" });
    QSignalSpy configChanges(&store, &BlockerConfigStore::blockerConfigChanged);

    EXPECT_NO_THROW(test::await(store.fetchConfig()));

    // A network failure must not switch protection off.
    EXPECT_EQ(configChanges.count(), 0);
    ASSERT_TRUE(store.blockerConfig());
    EXPECT_EQ(store.blockingSettings()->status, Status::active);
    EXPECT_TRUE(
        log.contains("error|Fetching blocker config failed with error: Oops something happened(status code: 500)"));
    EXPECT_EQ(requestLines(), kRefresh);
    ASSERT_EQ(store.customTriggers().size(), 1u);
    EXPECT_EQ(store.customTriggers()[0].id, "r9");
    EXPECT_FALSE(store.isLoading());
}

TEST_F(BlockerConfigStoreTest, ConfigurationTheServiceDoesNotHaveReplacesTheLastOne)
{
    fillStore();
    for (const std::string& noDocument : { std::string(""), std::string("null") }) {
        store.setBlockerConfig(config(kBlockingOnly));
        service.respond("GET", kConfigs, { 200, noDocument });

        EXPECT_NO_THROW(test::await(store.fetchConfig()));

        EXPECT_FALSE(store.blockerConfig()) << noDocument;
        EXPECT_FALSE(store.blockingSettings());
        EXPECT_FALSE(store.monitoringSettings());
        EXPECT_TRUE(log.contains("warning|Unable to fetch blocker config, maybe onboarding isn't completed"));
        EXPECT_EQ(requestLines(), kRefresh) << "the other parts are still fetched";
        EXPECT_FALSE(store.isLoading());
        service.clearRequests();
    }
}

TEST_F(BlockerConfigStoreTest, AConfigurationThatDoesNotComeIsAskedForAgainWithABackoffUntilItArrives)
{
    using std::chrono::milliseconds;
    test::ManualScheduler scheduler;
    store.setRetryScheduler(&scheduler);
    // The store outlives the test's scheduler.
    const auto detach = qScopeGuard([&] { store.setRetryScheduler(nullptr); });
    serveRefresh();
    service.respond("GET", kConfigs, failure(503));
    QSignalSpy known(&store, &BlockerConfigStore::configurationKnownChanged);
    const auto asked = [&] {
        const std::vector<std::string> lines = requestLines();
        return std::count(lines.begin(), lines.end(), "GET " + kConfigs);
    };

    test::await(store.fetchConfig());
    EXPECT_FALSE(store.isConfigurationKnown()) << "nothing is known of a configuration that did not come";
    EXPECT_TRUE(store.configurationFetchFailure());

    // Each failure waits twice as long as the one before, up to a minute, and nothing is asked
    // before the wait is over.
    std::vector<milliseconds> waits;
    for (int retry = 1; retry <= 7; ++retry) {
        ASSERT_TRUE(store.isRetryScheduled()) << "retry " << retry;
        ASSERT_EQ(scheduler.pendingCount(), 1u);
        const milliseconds wait = scheduler.pendingDelays().front();
        waits.push_back(wait);
        scheduler.advance(wait - milliseconds(1));
        test::drainEvents();
        EXPECT_EQ(asked(), retry);
        scheduler.advance(milliseconds(1));
        ASSERT_TRUE(test::waitUntil([&] { return asked() == retry + 1 && !store.isLoading(); }));
    }
    EXPECT_EQ(waits,
        (std::vector<milliseconds> { milliseconds(2000), milliseconds(4000), milliseconds(8000), milliseconds(16000),
            milliseconds(32000), milliseconds(60000), milliseconds(60000) }));
    EXPECT_EQ(known.count(), 0);

    // The service answers: the configuration arrives without anyone asking, and no retry waits.
    service.respond("GET", kConfigs, { 200, kBlockingOnly });
    scheduler.advance(scheduler.pendingDelays().front());
    ASSERT_TRUE(test::waitUntil([&] { return store.isConfigurationKnown() && !store.isLoading(); }));
    EXPECT_EQ(known.count(), 1);
    EXPECT_EQ(store.blockingSettings()->status, Status::active);
    EXPECT_FALSE(store.configurationFetchFailure());
    EXPECT_FALSE(store.isRetryScheduled());
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    // A later failure keeps what is known and begins the backoff afresh.
    service.respond("GET", kConfigs, failure(500));
    test::await(store.fetchConfig());
    EXPECT_TRUE(store.isConfigurationKnown());
    EXPECT_EQ(store.blockingSettings()->status, Status::active);
    ASSERT_EQ(scheduler.pendingDelays(), std::vector<milliseconds> { milliseconds(2000) });
}

TEST_F(BlockerConfigStoreTest, ALogOutForgetsTheConfigurationAndTheRetryThatWaits)
{
    test::ManualScheduler scheduler;
    store.setRetryScheduler(&scheduler);
    // The store outlives the test's scheduler.
    const auto detach = qScopeGuard([&] { store.setRetryScheduler(nullptr); });
    serveRefresh();
    service.respond("GET", kConfigs, failure(503));
    test::await(store.fetchConfig());
    ASSERT_TRUE(store.isRetryScheduled());

    store.reset();
    EXPECT_FALSE(store.isRetryScheduled());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_FALSE(store.configurationFetchFailure());

    // The service's word that there is no configuration is knowledge too; a log-out forgets it.
    service.respond("GET", kConfigs, { 200, "null" });
    test::await(store.fetchConfig());
    EXPECT_TRUE(store.isConfigurationKnown());
    EXPECT_FALSE(store.blockerConfig());
    EXPECT_FALSE(store.isRetryScheduled());
    QSignalSpy known(&store, &BlockerConfigStore::configurationKnownChanged);
    store.reset();
    EXPECT_FALSE(store.isConfigurationKnown());
    EXPECT_EQ(known.count(), 1);

    // A refresh that the person asked for says why it failed.
    service.respond("GET", kConfigs, failure(503));
    EXPECT_THROW(test::await(store.refreshConfig()), SessionError);
    service.respond("GET", kConfigs, { 200, kBlockingOnly });
    EXPECT_NO_THROW(test::await(store.refreshConfig()));
    EXPECT_TRUE(store.isConfigurationKnown());
}

// A refresh of the last session still waits for the service when the new session's retry falls
// due: the retry goes ahead, and the chain goes on until the configuration arrives.
TEST_F(BlockerConfigStoreTest, ARefreshOfTheLastSessionNeitherSkipsNorEndsTheRetriesOfTheNext)
{
    using std::chrono::milliseconds;
    test::ManualScheduler scheduler;
    store.setRetryScheduler(&scheduler);
    const auto detach = qScopeGuard([&] { store.setRetryScheduler(nullptr); });
    const auto asked = [&] {
        const std::vector<std::string> lines = requestLines();
        return std::count(lines.begin(), lines.end(), "GET " + kConfigs);
    };

    test::HeldAnswer held(service, failure(503));
    auto lastSession = store.fetchConfig();
    ASSERT_TRUE(test::waitUntil([&] { return held.arrived() == 1; }));
    store.reset();

    // The next session: its configuration fails, and a retry waits.
    serveRefresh();
    service.respond("GET", kConfigs, failure(503));
    test::await(store.fetchConfig());
    ASSERT_EQ(scheduler.pendingDelays(), std::vector<milliseconds> { milliseconds(2000) });
    scheduler.advance(milliseconds(2000));
    ASSERT_TRUE(test::waitUntil([&] { return asked() == 3 && scheduler.pendingCount() == 1; }))
        << "the retry was left to the last session's refresh";

    // The last session's refresh ends: it assigns nothing and ends nothing.
    held.release();
    test::await(std::move(lastSession));
    EXPECT_FALSE(store.isConfigurationKnown());
    EXPECT_TRUE(store.isRetryScheduled());
    service.respond("GET", kConfigs, { 200, kBlockingOnly });
    scheduler.advance(scheduler.pendingDelays().front());
    ASSERT_TRUE(test::waitUntil([&] { return store.isConfigurationKnown() && !store.isLoading(); }));
    EXPECT_EQ(store.blockingSettings()->status, Status::active);
}

// The service refusing the session is an answer, whichever step of a refresh meets it: it is said,
// the store keeps what protects, the refresh goes no further, and nothing asks again with the same
// sign-in by itself. A refresh that the person asks for tries the configuration once; when that
// goes through after all, the service takes the session again.
TEST_F(BlockerConfigStoreTest, ARefusedSessionIsSaidKeepsWhatProtectsAndIsNotAskedAgainByItself)
{
    using std::chrono::milliseconds;
    QTemporaryDir folder;
    PreferencesRepository preferences(folder.filePath(QStringLiteral("preferences.ini")));
    SessionState session(client, preferences);
    store.setSessionState(&session);
    test::ManualScheduler scheduler;
    store.setRetryScheduler(&scheduler);
    const auto detach = qScopeGuard([&] {
        store.setRetryScheduler(nullptr);
        store.setSessionState(nullptr);
    });
    fillStore();
    QSignalSpy refusedChanges(&store, &BlockerConfigStore::sessionRefusedChanged);
    const std::string unauthorized
        = R"({"statusCode":401,"message":"Unauthorized","method":"GET","timestamp":"2026-12-14T10:00:00.000Z"})";
    const struct {
        const char* name;
        std::string path;
        test::FakeService::Response answer;
    } refusals[] = {
        { "an error body", kConfigs, { 401, unauthorized } },
        { "a bare status", kConfigs, { 401, "" } },
        { "an error body in a 200 answer", kConfigs, { 200, unauthorized } },
        // The configuration fails on its own (the service is in trouble); the next step is refused.
        { "the rules refused after a failed configuration", kRules, { 401, unauthorized } },
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // A network failure first: a retry waits.
        serveRefresh();
        service.respond("GET", kConfigs, failure(503));
        test::await(store.fetchConfig());
        ASSERT_TRUE(store.isRetryScheduled());
        EXPECT_FALSE(store.isSessionRefused()) << "a service in trouble refuses nothing";

        // The retry meets the refusal: the refresh ends at that step, and no retry waits.
        service.respond("GET", refusal.path, refusal.answer);
        service.clearRequests();
        scheduler.advance(scheduler.pendingDelays().front());
        ASSERT_TRUE(test::waitUntil([&] { return store.isSessionRefused() && !store.isLoading(); }));
        const auto stepsUpTo = [&](const std::string& path) {
            std::vector<std::string> steps;
            for (const std::string& step : kRefresh) {
                steps.push_back(step);
                if (step == "GET " + path) {
                    break;
                }
            }
            return steps;
        };
        EXPECT_EQ(requestLines(), stepsUpTo(refusal.path)) << "nothing more is sent with the refused session";
        EXPECT_FALSE(store.isRetryScheduled());
        EXPECT_EQ(scheduler.pendingCount(), 0u);
        EXPECT_TRUE(store.isConfigurationKnown());
        ASSERT_TRUE(store.blockingSettings());
        EXPECT_EQ(store.blockingSettings()->status, Status::active);
        EXPECT_EQ(store.customTriggers().size(), 3u);

        // The person's refresh tries the configuration once, and says why it failed.
        service.clearRequests();
        EXPECT_THROW(test::await(store.refreshConfig()), SessionError);
        EXPECT_EQ(requestLines(), std::vector<std::string> { "GET " + kConfigs });
        EXPECT_TRUE(store.isSessionRefused());
        EXPECT_FALSE(store.isRetryScheduled());

        // The person's next try goes through: the session is taken again, and the refresh goes on.
        serveRefresh();
        service.clearRequests();
        test::await(store.fetchConfig());
        EXPECT_FALSE(store.isSessionRefused());
        EXPECT_EQ(requestLines(), kRefresh);
    }
    EXPECT_EQ(refusedChanges.count(), 8);

    // At start, with nothing known: nothing is claimed, and a new sign-in ends the refusal.
    store.reset();
    service.respond("GET", kConfigs, { 401, unauthorized });
    test::await(store.fetchConfig());
    EXPECT_TRUE(store.isSessionRefused());
    EXPECT_FALSE(store.isConfigurationKnown());
    EXPECT_FALSE(store.isRetryScheduled());
    client.setAuthToken("tok-2");
    session.clear();
    EXPECT_FALSE(store.isSessionRefused());
    // A refusal of the session that was replaced says nothing of the new one.
    EXPECT_EQ(refusedChanges.count(), 10);
}

TEST_F(BlockerConfigStoreTest, FailedPartsKeepTheirValuesAndTheRefreshGoesOn)
{
    fillStore();
    service.respond("GET", kSafeWords, failure(500));
    service.respond("GET", kInterventions, failure(503));
    service.respond("GET", kCustomWords,
        { 200,
            test::customWordsDocument(
                "cw-2", { test::customWordJson("d-1", "casino"), test::customWordJson("d-2", "poker") }) });
    QSignalSpy safeWordChanges(&store, &BlockerConfigStore::safeWordsChanged);
    QSignalSpy interventionChanges(&store, &BlockerConfigStore::interventionsChanged);

    EXPECT_NO_THROW(test::await(store.fetchConfig()));

    EXPECT_EQ(safeWordChanges.count(), 0);
    ASSERT_EQ(store.safeWords().size(), 1u);
    EXPECT_EQ(store.safeWords()[0].word, "essex");
    EXPECT_EQ(interventionChanges.count(), 0);
    ASSERT_EQ(store.interventions().size(), 1u);
    EXPECT_EQ(store.customTriggerWords().size(), 2u) << "the step after the failed one still ran";
    EXPECT_FALSE(store.isLoading());

    const auto lines = log.lines();
    const auto failed = std::find(lines.begin(), lines.end(),
        "error|Fetching safewords failed with error: Oops something happened(status code: 500)");
    ASSERT_NE(failed, lines.end());
    ASSERT_NE(failed + 1, lines.end());
    EXPECT_EQ(*(failed + 1), "debug|Fetching custom trigger words started.");
    EXPECT_TRUE(
        log.contains("error|Fetching intervnetions failed with error: Oops something happened(status code: 503)"));
}

TEST_F(BlockerConfigStoreTest, ResetEmptiesAndAnnouncesEveryPropertyButLeavesLoadingAlone)
{
    fillStore();
    store.setIsLoading(true);
    QSignalSpy loading(&store, &BlockerConfigStore::isLoadingChanged);

    // The second reset finds the store empty: every property is announced again all the same.
    for (int round = 0; round < 2; ++round) {
        test::SignalLog emitted(&store, std::pair { "interventions", &BlockerConfigStore::interventionsChanged },
            std::pair { "customTriggerWords", &BlockerConfigStore::customTriggerWordsChanged },
            std::pair { "customTriggerWordsModel", &BlockerConfigStore::customTriggerWordsModelChanged },
            std::pair { "safeWords", &BlockerConfigStore::safeWordsChanged },
            std::pair { "blockedWords", &BlockerConfigStore::blockedWordsChanged },
            std::pair { "customTriggers", &BlockerConfigStore::customTriggersChanged },
            std::pair { "blockerConfig", &BlockerConfigStore::blockerConfigChanged });

        store.reset();

        EXPECT_EQ(emitted.names,
            (std::vector<std::string> { "interventions", "customTriggerWords", "customTriggerWordsModel", "safeWords",
                "blockedWords", "customTriggers", "blockerConfig" }))
            << "round " << round;
        QObject::disconnect(&store, nullptr, nullptr, nullptr);
    }
    EXPECT_TRUE(store.interventions().empty());
    EXPECT_TRUE(store.customTriggerWords().empty());
    EXPECT_FALSE(store.customTriggerWordsModel());
    EXPECT_TRUE(store.safeWords().empty());
    EXPECT_TRUE(store.blockedWords().empty());
    EXPECT_TRUE(store.customTriggers().empty());
    EXPECT_FALSE(store.blockerConfig());
    EXPECT_TRUE(store.isLoading());
    EXPECT_EQ(loading.count(), 0);
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(BlockerConfigStoreTest, SettingsFollowTheDeactivationMarksAndTheStandardRule)
{
    struct Case {
        std::string name;
        std::string config;
        Status blocking;
        std::vector<Rules> blockingRules;
        Status monitoring;
        std::vector<Rules> monitoringRules;
    };
    const std::vector<Rules> adult { Rules::adultWebsites };
    const Case cases[] = {
        { "neither marks nor standard rules: present and inactive", "{}", Status::inactive, {}, Status::inactive, {} },
        { "no marks, standard rule on for blocking", R"({"defaultBlockers":{"words":{"blocking":"on"}}})",
            Status::active, adult, Status::inactive, {} },
        { "empty marks, no standard rule: active", R"({"deactivated":{}})", Status::active, {}, Status::active, {} },
        { "empty marks, standard rule on for both",
            R"({"deactivated":{},"defaultBlockers":{"words":{"blocking":"","monitoring":""}}})", Status::active, adult,
            Status::active, adult },
        { "an empty text marks blocking off, whatever the standard rule",
            R"({"deactivated":{"blocking":""},"defaultBlockers":{"words":{"blocking":"on","monitoring":"on"}}})",
            Status::inactive, {}, Status::active, adult },
        { "monitoring marked off", R"({"deactivated":{"monitoring":"2024"},"defaultBlockers":{"words":{}}})",
            Status::active, {}, Status::inactive, {} },
        { "other standard rules and the pause count for nothing",
            R"({"defaultBlockers":{"appsAndWebsites":{"blocking":"on"},"uninstallProtection":{"monitoring":"on"}},
                "pause":{"blocking":{"pausedTill":"2099-01-01T00:00:00.000Z","pausedTimes":1}}})",
            Status::inactive, {}, Status::inactive, {} },
    };
    for (const Case& c : cases) {
        store.setBlockerConfig(config(c.config));
        const auto blocking = store.blockingSettings();
        const auto monitoring = store.monitoringSettings();
        ASSERT_TRUE(blocking && monitoring) << c.name;
        EXPECT_EQ(blocking->status, c.blocking) << c.name;
        EXPECT_EQ(blocking->rules, c.blockingRules) << c.name;
        EXPECT_FALSE(blocking->customRules) << c.name;
        EXPECT_EQ(monitoring->status, c.monitoring) << c.name;
        EXPECT_EQ(monitoring->rules, c.monitoringRules) << c.name;
        EXPECT_FALSE(monitoring->customRules) << c.name;
    }
    store.setBlockerConfig(std::nullopt);
    EXPECT_FALSE(store.blockingSettings());
    EXPECT_FALSE(store.monitoringSettings());
}

TEST_F(BlockerConfigStoreTest, DefaultTriggerWordsSwitchBlockingThenMonitoringThenRefresh)
{
    const std::string path = "/trigger-blocker/default/trigger/words";
    serveRefresh();
    service.respond("PATCH", path, { 200, "{}" });

    test::await(store.updateDefaultTriggerWords(true, false, std::nullopt));
    std::vector<std::string> expected { "PATCH " + path, "PATCH " + path };
    expected.insert(expected.end(), kRefresh.begin(), kRefresh.end());
    EXPECT_EQ(requestLines(), expected);
    const auto requests = service.requests();
    EXPECT_EQ(nlohmann::json::parse(requests[0].body), nlohmann::json::parse(R"({"blocking":true})"));
    EXPECT_EQ(nlohmann::json::parse(requests[1].body), nlohmann::json::parse(R"({"monitoring":false})"));
    EXPECT_FALSE(store.isLoading());
    service.clearRequests();

    QSignalSpy loading(&store, &BlockerConfigStore::isLoadingChanged);
    test::await(store.updateDefaultTriggerWords(std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(requestLines(), kRefresh) << "nothing to switch: only the refresh";
    ASSERT_GE(loading.count(), 2);
    EXPECT_TRUE(loading.first()[0].toBool());
    EXPECT_FALSE(loading.last()[0].toBool());
    service.clearRequests();

    service.respond("PATCH", path, failure(500));
    try {
        test::await(store.updateDefaultTriggerWords(true, true, std::nullopt));
        ADD_FAILURE() << "a failed switch must reach the caller";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.message(), "Oops something happened(status code: 500)");
    }
    EXPECT_EQ(requestLines(), (std::vector<std::string> { "PATCH " + path })) << "no monitoring request, no refresh";
    EXPECT_FALSE(store.isLoading());
}

TEST_F(BlockerConfigStoreTest, DeactivationSendsTheRequestOfItsProtectionThenRefreshes)
{
    serveRefresh();
    service.respond("PATCH", "/trigger-blocker/deactivate/blocking", { 200, "" });
    service.respond("PATCH", "/trigger-blocker/deactivate/monitoring", { 200, "" });
    const struct {
        BlockerConfigStore::Protection protection;
        std::string path;
    } cases[] = {
        { BlockerConfigStore::Protection::blockingOn, "/trigger-blocker/deactivate/blocking" },
        { BlockerConfigStore::Protection::blockingOff, "/trigger-blocker/deactivate/blocking" },
        { BlockerConfigStore::Protection::monitoring, "/trigger-blocker/deactivate/monitoring" },
    };
    for (const auto& c : cases) {
        test::await(store.deactivateProtection(c.protection, std::nullopt));
        std::vector<std::string> expected { "PATCH " + c.path };
        expected.insert(expected.end(), kRefresh.begin(), kRefresh.end());
        EXPECT_EQ(requestLines(), expected) << c.path;
        EXPECT_TRUE(service.requests()[0].body.empty());
        service.clearRequests();
    }

    const SafeWallApprovalRequest approval("I need this", Recipient { "pat@example.com", "Pat", "", "p-1" });
    service.respond("PATCH", "/trigger-blocker/deactivate/blocking", failure(403));
    EXPECT_THROW(
        test::await(store.deactivateProtection(BlockerConfigStore::Protection::blockingOff, approval)), SessionError);
    EXPECT_EQ(requestLines(), (std::vector<std::string> { "PATCH /trigger-blocker/deactivate/blocking" }));
    EXPECT_EQ(bodyOf("PATCH", "/trigger-blocker/deactivate/blocking")["reason"], "I need this");
    EXPECT_FALSE(store.isLoading());
}

TEST_F(BlockerConfigStoreTest, DeletionsRefreshOnSuccessAndLeaveTheListsOnFailure)
{
    fillStore();
    ASSERT_EQ(store.customTriggers().size(), 3u);

    // The service no longer has r2.
    service.respond("DELETE", "/trigger-blocks/r2", { 200, "" });
    service.respond("GET", kRules, { 200, "[" + test::ruleJson("r1") + "," + test::ruleJson("r3") + "]" });
    test::await(store.deleteTriggerBlock("r2", std::nullopt));
    ASSERT_EQ(store.customTriggers().size(), 2u);
    EXPECT_EQ(store.customTriggers()[1].id, "r3");
    EXPECT_FALSE(store.isLoading());
    service.clearRequests();

    service.respond("DELETE", "/trigger-blocks/r3", failure(500));
    EXPECT_THROW(test::await(store.deleteTriggerBlock("r3", std::nullopt)), SessionError);
    EXPECT_EQ(store.customTriggers().size(), 2u);
    EXPECT_EQ(requestLines(), (std::vector<std::string> { "DELETE /trigger-blocks/r3" }));
    EXPECT_FALSE(store.isLoading());
    service.clearRequests();

    service.respond("DELETE", kCustomWords, { 200, "" });
    service.respond("GET", kCustomWords, { 200, test::customWordsDocument("cw-1", {}) });
    test::await(store.deleteCustomWord({ "casino" }, std::nullopt));
    EXPECT_EQ(bodyOf("DELETE", kCustomWords), nlohmann::json::parse(R"({"words":["casino"]})"));
    EXPECT_TRUE(store.customTriggerWords().empty());
    service.clearRequests();

    service.respond("DELETE", kCustomWords, failure(500));
    service.respond(
        "GET", kCustomWords, { 200, test::customWordsDocument("cw-1", { test::customWordJson("d", "x") }) });
    EXPECT_THROW(test::await(store.deleteCustomWord({ "x" }, std::nullopt)), SessionError);
    EXPECT_TRUE(store.customTriggerWords().empty()) << "no refresh after a failed deletion";
    EXPECT_FALSE(store.isLoading());
}

// What protection runs on is announced once per operation, after its last assignment: the engine
// restarts once for each.
TEST_F(BlockerConfigStoreTest, EachOperationAnnouncesTheProtectionOnceAfterItsLastAssignment)
{
    fillStore();
    struct Case {
        std::string name;
        std::function<void()> operation;
        int announcements;
    };
    const auto attempt = [](QCoro::Task<void> task) {
        try {
            test::await(std::move(task));
        } catch (const SessionError&) {
            // Only the announcements count here.
        }
    };
    const std::vector<Case> cases {
        { "a full refresh", [&] { test::await(store.fetchConfig()); }, 1 },
        { "a deletion and its refresh",
            [&] {
                service.respond("DELETE", "/trigger-blocks/r2", { 200, "" });
                attempt(store.deleteTriggerBlock("r2", std::nullopt));
            },
            1 },
        { "both standard switches and the refresh",
            [&] {
                service.respond("PATCH", "/trigger-blocker/default/trigger/words", { 200, "" });
                attempt(store.updateDefaultTriggerWords(true, true, std::nullopt));
            },
            1 },
        { "a refused deletion",
            [&] {
                service.respond("DELETE", "/trigger-blocks/r3", failure(500));
                attempt(store.deleteTriggerBlock("r3", std::nullopt));
            },
            0 },
        { "a refresh that fetched nothing",
            [&] {
                for (const std::string& path :
                    { kConfigs, kRules, kTriggerWords, kSafeWords, kCustomWords, kInterventions }) {
                    service.respond("GET", path, failure(503));
                }
                test::await(store.fetchConfig());
            },
            0 },
        { "a reset", [&] { store.reset(); }, 1 },
        { "two refreshes of one change",
            [&] {
                BlockerConfigStore::Change change(store);
                test::await(store.fetchConfig(&change));
                test::await(store.fetchConfig(&change));
            },
            1 },
        { "a single assignment", [&] { store.setSafeWords({}); }, 1 },
        { "what protection does not run on", [&] { store.setInterventions({}); }, 0 },
    };
    for (const Case& c : cases) {
        serveRefresh();
        QSignalSpy announced(&store, &BlockerConfigStore::protectionChanged);
        const QMetaObject::Connection check = QObject::connect(&store, &BlockerConfigStore::protectionChanged, &store,
            [&] { EXPECT_FALSE(store.isLoading()) << c.name << ": announced before the operation ended"; });
        c.operation();
        QObject::disconnect(check);
        EXPECT_EQ(announced.count(), c.announcements) << c.name;
    }
}

// A refresh assigns what it fetched together, when it ends, and holds back only its own
// announcement: what changes while it waits (a switch, a log-out's emptying) reaches the engine at
// once, also while a change of several operations waits.
TEST_F(BlockerConfigStoreTest, WhatChangesWhileARefreshWaitsIsAnnouncedAtOnce)
{
    QSignalSpy announced(&store, &BlockerConfigStore::protectionChanged);
    service.respond("GET", kConfigs, { 200, kBlockingOnly });
    {
        // The configuration is answered, the rules are held.
        test::HeldAnswer held(service, { 200, "[]" });
        auto refresh = store.fetchConfig();
        ASSERT_TRUE(test::waitUntil([&] { return held.arrived() == 1; }));
        EXPECT_FALSE(store.blockerConfig()) << "nothing is assigned before the refresh ends";

        store.setSafeWords({ WordModel { "s1", "essex" } });
        EXPECT_EQ(announced.count(), 1);

        held.release();
        test::await(std::move(refresh));
        EXPECT_EQ(announced.count(), 2);
        EXPECT_TRUE(store.blockerConfig());
    }
    {
        test::HeldAnswer held(service, { 200, "[]" });
        BlockerConfigStore::Change change(store);
        auto refresh = store.fetchConfig(&change);
        ASSERT_TRUE(test::waitUntil([&] { return held.arrived() == 1; }));
        store.reset();
        EXPECT_EQ(announced.count(), 3);
        // The refresh that the log-out overtook assigns nothing, and its change announces nothing.
        held.release();
        test::await(std::move(refresh));
    }
    EXPECT_EQ(announced.count(), 3);
    EXPECT_FALSE(store.blockerConfig());
}

// ---- the configuration kept for a launch without the service

class KeptBlockerConfigStoreTest : public BlockerConfigStoreTest {
protected:
    QTemporaryDir dir;
    KeptProtectionConfig kept { dir.path() };
    // The reads of the kept file that stores started, held until the test runs them.
    test::HeldJobs<KeptProtectionConfig::Read> heldReads;

    void SetUp() override
    {
        BlockerConfigStoreTest::SetUp();
        store.setKeptConfiguration(&kept);
    }

    // Restores `into` from the kept file, and waits until its read has ended.
    static bool restore(BlockerConfigStore& into)
    {
        return into.restoreKeptConfiguration() && test::waitUntil([&] { return !into.isRestoringKeptConfiguration(); });
    }

    // A store of the next launch over the same folder, whose reads wait in heldReads.
    std::unique_ptr<BlockerConfigStore> nextLaunch()
    {
        auto next = std::make_unique<BlockerConfigStore>(blockerRepository, triggersRepository,
            [this](const KeptProtectionConfig& kept) { return heldReads.hold([file = kept] { return file.read(); }); });
        next->setKeptConfiguration(&kept);
        return next;
    }

    // Runs the oldest held read on a thread of its own, as the thread pool would.
    void runHeldRead()
    {
        ASSERT_FALSE(heldReads.empty());
        heldReads.runOldest();
    }
};

TEST_F(KeptBlockerConfigStoreTest, ARefreshKeepsWhatProtectionRunsOnForTheNextLaunch)
{
    fillStore();
    kept.waitForWrites();
    ASSERT_TRUE(QFile::exists(kept.filePath()));

    // The next launch, before any answer: a new store over the same folder.
    BlockerConfigStore next { blockerRepository, triggersRepository };
    next.setKeptConfiguration(&kept);
    QSignalSpy rules(&next, &BlockerConfigStore::customTriggersChanged);
    QSignalSpy announced(&next, &BlockerConfigStore::protectionChanged);
    ASSERT_TRUE(restore(next));
    EXPECT_EQ(rules.count(), 1);
    EXPECT_EQ(announced.count(), 1) << "the restored configuration is one change";
    EXPECT_TRUE(requestLines().empty());
    ASSERT_TRUE(next.blockingSettings());
    EXPECT_EQ(next.blockingSettings()->status, Status::active);
    EXPECT_EQ(next.monitoringSettings()->status, Status::inactive);
    ASSERT_EQ(next.customTriggers().size(), 3u);
    EXPECT_EQ(next.customTriggers()[2].id, "r3");
    ASSERT_EQ(next.blockedWords().size(), 2u);
    EXPECT_EQ(next.blockedWords()[1].word, "xxx");
    ASSERT_EQ(next.safeWords().size(), 1u);
    ASSERT_EQ(next.customTriggerWords().size(), 1u);
    EXPECT_EQ(encodeJson(next.customTriggerWords()), encodeJson(store.customTriggerWords()));

    // The next refresh replaces it: the rule deleted on another device is gone from the file.
    serveRefresh(kBlockingOnly, 1);
    test::await(store.fetchConfig());
    ASSERT_TRUE(restore(next));
    EXPECT_EQ(next.customTriggers().size(), 1u);
}

TEST_F(KeptBlockerConfigStoreTest, ARefreshThatFetchedNothingLeavesTheKeptConfiguration)
{
    fillStore();
    for (const std::string& path : { kConfigs, kRules, kTriggerWords, kSafeWords, kCustomWords, kInterventions }) {
        service.respond("GET", path, failure(503));
    }
    KeptProtectionConfig::Snapshot before = *kept.load();
    store.setCustomTriggers({});
    test::await(store.fetchConfig());

    const auto after = kept.load();
    ASSERT_TRUE(after);
    EXPECT_EQ(encodeJson(after->customTriggers.items()), encodeJson(before.customTriggers.items()));
    EXPECT_EQ(after->customTriggers.size(), 3u);
    // Without a kept configuration there is nothing to restore.
    BlockerConfigStore bare { blockerRepository, triggersRepository };
    EXPECT_FALSE(bare.restoreKeptConfiguration());
    EXPECT_FALSE(bare.isRestoringKeptConfiguration());
}

TEST_F(KeptBlockerConfigStoreTest, ARefreshThatALogOutOvertookKeepsNothing)
{
    // The configuration's answer is held; the rules of the last session would come after it.
    service.respond("GET", kRules, { 200, "[" + test::ruleJson("r1") + "]" });
    test::HeldAnswer held(service, { 200, "[]" });
    auto refresh = store.fetchConfig();
    ASSERT_TRUE(test::waitUntil([&] { return held.arrived() == 1; }));
    // Log-out: the store is emptied and the kept configuration forgotten while the refresh waits.
    store.reset();
    kept.remove();
    held.release();
    test::await(std::move(refresh));
    kept.waitForWrites();
    EXPECT_FALSE(QFile::exists(kept.filePath()));
    EXPECT_TRUE(store.customTriggers().empty()) << "nothing of the last session comes back";
    EXPECT_FALSE(store.blockerConfig());
}

TEST_F(KeptBlockerConfigStoreTest, TheKeptFileIsReadOffTheMainThreadAndAssignedInOneStep)
{
    fillStore();
    const auto next = nextLaunch();
    QSignalSpy announced(next.get(), &BlockerConfigStore::protectionChanged);
    QSignalSpy read(next.get(), &BlockerConfigStore::keptConfigurationRead);

    // The call returns before the file is read: nothing is assigned yet, and one read runs at a time.
    ASSERT_TRUE(next->restoreKeptConfiguration());
    EXPECT_TRUE(next->isRestoringKeptConfiguration());
    EXPECT_FALSE(next->restoreKeptConfiguration());
    ASSERT_EQ(heldReads.size(), 1u);
    EXPECT_FALSE(next->blockerConfig());
    EXPECT_EQ(announced.count(), 0);

    runHeldRead();
    ASSERT_TRUE(test::waitUntil([&] { return read.count() == 1; }));
    EXPECT_TRUE(read[0][0].toBool());
    EXPECT_FALSE(next->isRestoringKeptConfiguration());
    EXPECT_EQ(announced.count(), 1) << "the restored configuration is one change";
    EXPECT_EQ(next->customTriggers().size(), 3u);
    EXPECT_EQ(next->blockedWords().size(), 2u);
    EXPECT_EQ(next->blockingSettings()->status, Status::active);
}

TEST_F(KeptBlockerConfigStoreTest, WhatTheServiceAnswersWhileTheFileIsReadWinsAndIsKeptWithWhatItLacked)
{
    fillStore();
    const auto next = nextLaunch();
    ASSERT_TRUE(next->restoreKeptConfiguration());

    // The refresh ends first: one rule now, and the safe words can't be fetched.
    serveRefresh(kBlockingOnly, 1);
    service.respond("GET", kSafeWords, failure(503));
    test::await(next->fetchConfig());
    EXPECT_EQ(next->customTriggers().size(), 1u);
    EXPECT_EQ(kept.load()->customTriggers.size(), 3u) << "the file being read is not replaced meanwhile";

    QSignalSpy read(next.get(), &BlockerConfigStore::keptConfigurationRead);
    runHeldRead();
    ASSERT_TRUE(test::waitUntil([&] { return read.count() == 1; }));
    // The rules the service answered stay; the safe words it could not give come from the file.
    ASSERT_EQ(next->customTriggers().size(), 1u);
    ASSERT_EQ(next->safeWords().size(), 1u);
    EXPECT_EQ(next->safeWords()[0].word, "essex");
    // And the file now holds both.
    const auto after = kept.load();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->customTriggers.size(), 1u);
    EXPECT_EQ(after->safeWords.size(), 1u);
}

TEST_F(KeptBlockerConfigStoreTest, AReadThatALogOutOrAnAbandonOvertookAssignsNothing)
{
    fillStore();
    const std::vector<std::pair<const char*, std::function<void(BlockerConfigStore&)>>> overtaken {
        { "reset", [](BlockerConfigStore& next) { next.reset(); } },
        { "abandon", [](BlockerConfigStore& next) { next.abandonKeptConfiguration(); } },
    };
    for (const auto& [name, overtake] : overtaken) {
        SCOPED_TRACE(name);
        const auto next = nextLaunch();
        QSignalSpy read(next.get(), &BlockerConfigStore::keptConfigurationRead);
        ASSERT_TRUE(next->restoreKeptConfiguration());
        overtake(*next);
        EXPECT_FALSE(next->isRestoringKeptConfiguration());
        ASSERT_EQ(read.count(), 1);
        EXPECT_FALSE(read[0][0].toBool());

        QSignalSpy announced(next.get(), &BlockerConfigStore::protectionChanged);
        runHeldRead();
        test::drainEvents();
        EXPECT_EQ(announced.count(), 0);
        EXPECT_EQ(read.count(), 1);
        EXPECT_FALSE(next->blockerConfig());
        EXPECT_TRUE(next->customTriggers().empty());
        // A new read may start, and that one is used.
        ASSERT_TRUE(next->restoreKeptConfiguration());
        runHeldRead();
        ASSERT_TRUE(test::waitUntil([&] { return !next->isRestoringKeptConfiguration(); }));
        EXPECT_EQ(next->customTriggers().size(), 3u);
    }
}

TEST_F(KeptBlockerConfigStoreTest, AStoreGoneBeforeItsReadEndsIsNotTouched)
{
    fillStore();
    auto next = nextLaunch();
    ASSERT_TRUE(next->restoreKeptConfiguration());
    next.reset();
    runHeldRead();
    test::drainEvents();
    EXPECT_TRUE(kept.load().has_value());
}

TEST_F(KeptBlockerConfigStoreTest, AReadThatThrowsRestoresNothingAndLeavesTheFile)
{
    fillStore();
    kept.waitForWrites();
    auto next = std::make_unique<BlockerConfigStore>(
        blockerRepository, triggersRepository, [this](const KeptProtectionConfig&) {
            return heldReads.hold(
                []() -> KeptProtectionConfig::Read { throw std::runtime_error("the disk went away"); });
        });
    next->setKeptConfiguration(&kept);
    QSignalSpy read(next.get(), &BlockerConfigStore::keptConfigurationRead);
    test::LogCapture log;
    ASSERT_TRUE(next->restoreKeptConfiguration());
    runHeldRead();
    ASSERT_TRUE(test::waitUntil([&] { return read.count() == 1; }));
    EXPECT_FALSE(read[0][0].toBool());
    EXPECT_FALSE(next->isRestoringKeptConfiguration());
    EXPECT_TRUE(next->customTriggers().empty());
    EXPECT_TRUE(log.contains("error|The kept protection configuration could not be read: the disk went away"));
    EXPECT_TRUE(QFile::exists(kept.filePath()));
    EXPECT_FALSE(QFile::exists(kept.unusablePath()));
}

TEST_F(KeptBlockerConfigStoreTest, AQuitWhileTheKeptFileIsReadLeavesNoReadRunning)
{
    // Large enough that its read is still under way when the quit comes.
    std::vector<WordModel> words;
    for (int i = 0; i < 100'000; ++i) {
        words.push_back(WordModel { "w" + std::to_string(i), "word" + std::to_string(i) });
    }
    KeptProtectionConfig::Snapshot large;
    large.blockedWords = SharedList<WordModel>(std::move(words));
    ASSERT_TRUE(kept.save(large));

    // As the services go at a quit: the store, then the kept configuration it reads. The read is
    // the kept configuration's own (on its writer's thread); the test only looks at its future.
    auto file = std::make_unique<KeptProtectionConfig>(dir.path());
    QFuture<KeptProtectionConfig::Read> read;
    auto next = std::make_unique<BlockerConfigStore>(
        blockerRepository, triggersRepository, [&read](const KeptProtectionConfig& kept) {
            read = kept.readInBackground();
            return read;
        });
    next->setKeptConfiguration(file.get());
    ASSERT_TRUE(next->restoreKeptConfiguration());
    ASSERT_FALSE(read.isFinished()) << "the read ended before the quit: the file is too small to show anything";
    next.reset();
    file.reset();
    // The last of the kept configuration's copies waited for the read: nothing of it runs after
    // the objects it reads from are gone.
    EXPECT_TRUE(read.isFinished());
    EXPECT_FALSE(read.isRunning());
}

TEST_F(KeptBlockerConfigStoreTest, AnUnusableFileFoundByTheReadIsSetAside)
{
    QFile file(kept.filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"format\":1,\"blockedWords\":[");
    file.close();
    QSignalSpy read(&store, &BlockerConfigStore::keptConfigurationRead);
    ASSERT_TRUE(restore(store));
    ASSERT_EQ(read.count(), 1);
    EXPECT_FALSE(read[0][0].toBool());
    kept.waitForWrites();
    EXPECT_FALSE(QFile::exists(kept.filePath()));
    EXPECT_TRUE(QFile::exists(kept.unusablePath()));
}

} // namespace
} // namespace qst
