#include "BlockerTestSupport.h"

#include "Quellstay/Blocker/AddCustomRuleViewModel.h"
#include "Quellstay/Blocker/RuleEntryValidation.h"

#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qst {
namespace {

using namespace test;
using Kind = SafeWallCoordinator::Mode::Kind;

const std::string kSocial = switchedRuleJson("r1", "social.com", R"(["social.com","b.com"])");
const std::string kGames = switchedRuleJson("r2", "Steam", "[]", R"("monitoring":"",)", R"(["Steam"])");

AppOrWebsiteSuggestionItem website(std::string host)
{
    return AddCustomRuleViewModel::websiteItem(std::move(host));
}

TEST_F(BlockTabTest, RowsMirrorTheStoreAndAreRebuiltAsNewCollapsedRows)
{
    fill(kMonitorOnly, { kSocial, kGames });

    auto rows = viewModel->customAppOrWebsiteTriggers();
    ASSERT_EQ(rowTitles(), (std::vector<std::string> { "social.com", "Steam" }));
    EXPECT_EQ(rows[0]->description(), "social.com");
    EXPECT_EQ(rows[1]->description(), "") << "an application rule has no website";
    // Blocking is off: no Block switch is on or usable, whatever the rule says; Monitor follows
    // the rule's own switch and can be used on every row.
    for (const auto* row : rows) {
        EXPECT_FALSE(row->isBlocked());
        EXPECT_FALSE(row->isBlockerEnabled());
        EXPECT_TRUE(row->isMonitored());
        EXPECT_TRUE(row->isMonitorEnabled());
    }
    ASSERT_EQ(viewModel->customWordsTriggers().size(), 1u);
    EXPECT_EQ(viewModel->customWordsTriggers()[0]->title(), "casino");

    QPointer<CustomBlockRuleItemViewModel> first = rows[0];
    const QUuid firstId = rows[0]->id();
    rows[0]->setIsExpanded(true);
    blockerStore.setCustomTriggers(blockerStore.sharedCustomTriggers());
    rows = viewModel->customAppOrWebsiteTriggers();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0]->id(), firstId);
    EXPECT_FALSE(rows[0]->isExpanded());
    drainEvents();
    EXPECT_TRUE(first.isNull()) << "the replaced rows are deleted";
}

TEST_F(BlockTabTest, AddingRulesCreatesReloadsAndThenRestartsTheEngineWithThem)
{
    fill(kBothActive, { kSocial });
    EXPECT_EQ(observedRuleIds(), (std::vector<std::string> { "r1" }));

    service.respond("POST", kAdd, { 201, "[" + ruleJson("r9", "t9", "news.org") + "]" });
    service.respond("PATCH", "/trigger-blocker/custom/appsAndWebsites/r9/t9", { 200, "" });
    service.respond("PATCH", statusPath("appsAndWebsites", "r9", "t9"), { 200, "" });
    serveRefresh(kBothActive, { kSocial, switchedRuleJson("r9", "news.org", R"(["news.org"])") });

    await(viewModel->addCustomTriggers(
        { website("https://News.org") }, SituationEnum::inAppsTooLong, TimeframeEnum::duringCertainTime, 1, 30, {}));

    const auto lines = requestLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "POST " + kAdd);
    const auto body = bodyOf("POST", kAdd);
    EXPECT_EQ(body["triggers"][0]["siteUrls"], nlohmann::json::array({ "news.org" })) << "scheme dropped, lower-cased";
    EXPECT_EQ(body["situation"], "inAppsTooLong");
    EXPECT_EQ(body["timeframe"], "duringCertainTime");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "GET " + kConfigs), lines.end()) << "reloaded";
    EXPECT_EQ(observedRuleIds(), (std::vector<std::string> { "r1", "r9" }));
    EXPECT_EQ(rowTitles(), (std::vector<std::string> { "social.com", "news.org" }));
    EXPECT_FALSE(viewModel->error());
    EXPECT_FALSE(viewModel->isLoading());
}

TEST_F(BlockTabTest, APartlyFailedAddStillReloadsRestartsAndNamesWhatWasSaved)
{
    fill(kBothActive, {});
    service.respondOnce("POST", kAdd, { 201, "[" + ruleJson("r1", "t1", "a.com") + "]" });
    service.respondOnce("POST", kAdd, failure(500));
    service.respond("PATCH", "/trigger-blocker/custom/appsAndWebsites/r1/t1", { 200, "" });
    service.respond("PATCH", statusPath("appsAndWebsites", "r1", "t1"), { 200, "" });
    serveRefresh(kBothActive, { switchedRuleJson("r1", "a.com", R"(["a.com"])") });
    LogCapture log;

    await(viewModel->addCustomTriggers(
        { website("a.com"), website("b.com") }, SituationEnum::openApps, TimeframeEnum::anytime, 1, 5, {}));

    EXPECT_NE(errorText().find("Saved: \"a.com\""), std::string::npos) << errorText();
    EXPECT_EQ(observedRuleIds(), (std::vector<std::string> { "r1" })) << "the saved rule is enforced";
    EXPECT_EQ(rowTitles(), (std::vector<std::string> { "a.com" }));
    LogHub::shared().flush();
    EXPECT_TRUE(log.contains("error|Failed to create custom trigger: " + errorText()));
}

TEST_F(BlockTabTest, EntriesThatCannotBeRulesAreRefusedBeforeAnythingIsSent)
{
    fill(kBothActive, {});
    struct Case {
        std::string name;
        std::vector<AppOrWebsiteSuggestionItem> sites;
        std::vector<AppOrWebsiteSuggestionItem> keywords;
        std::string_view message;
    };
    const std::vector<Case> cases {
        { "blank website", { website("  ") }, {}, RuleEntryValidation::invalidWebsiteMessage },
        { "website with a quote", { website("a\".com") }, {}, RuleEntryValidation::invalidWebsiteMessage },
        { "website with a space", { website("bad site.com") }, {}, RuleEntryValidation::invalidWebsiteMessage },
        { "website without its address",
            { AppOrWebsiteSuggestionItem(std::nullopt, std::nullopt, std::nullopt, SuggestionTypeEnum::website("")) },
            {}, BlockTabViewModel::missingRuleTargetMessage },
        { "blank keyword", {}, { AddCustomRuleViewModel::keywordItem("   ") },
            RuleEntryValidation::invalidKeywordMessage },
        { "keyword over 100 characters", {}, { AddCustomRuleViewModel::keywordItem(std::string(101, 'k')) },
            RuleEntryValidation::invalidKeywordMessage },
    };
    for (const Case& c : cases) {
        viewModel->errorAlert()->dismiss();
        if (c.keywords.empty()) {
            await(viewModel->addCustomTriggers(c.sites, SituationEnum::openApps, TimeframeEnum::anytime, 1, 5, {}));
        } else {
            await(viewModel->addCustomKeywordsTriggers(c.keywords, {}));
        }
        EXPECT_EQ(errorText(), c.message) << c.name;
        EXPECT_TRUE(requestLines().empty()) << c.name;
    }
}

TEST_F(BlockTabTest, KeywordsAreSentTrimmedThenReloadedAndObserved)
{
    fill(kBothActive, {});
    const std::string document = customWordsDocument("cw-1", { customWordJson("e-1", "gamble") });
    service.respond("POST", kCustomWords, { 201, document });
    service.respond("PATCH", "/trigger-blocker/custom/words/cw-1/e-1", { 200, "" });
    service.respond("PATCH", statusPath("words", "cw-1", "e-1"), { 200, "" });
    serveRefresh(kBothActive, {}, document);

    await(viewModel->addCustomKeywordsTriggers({ AddCustomRuleViewModel::keywordItem("  gamble ") }, {}));

    EXPECT_EQ(bodyOf("POST", kCustomWords)["words"][0]["name"], "gamble");
    ASSERT_EQ(observer().rules().customWordTriggers.size(), 1u);
    EXPECT_EQ(observer().rules().customWordTriggers[0].trigger.word, "gamble");
    EXPECT_FALSE(viewModel->error());
}

class BlockTabGateTest : public BlockTabTest {
protected:
    void SetUp() override
    {
        BlockTabTest::SetUp();
        loadStore(waitConfig(60));
        fill(kBothActive, { kSocial, kGames });
    }
};

TEST_F(BlockTabGateTest, AnEditPassesTheGateSendsTheWholeRuleThenReloadsAndRestarts)
{
    const std::vector<TriggerTimeInterval> windows { { { "monday" }, "2025-12-12T09:00:00.000Z",
        "2025-12-12T17:00:00.000Z" } };
    const auto app = [](std::string name) {
        return AddCustomRuleViewModel::appItem(AppInfo(name + ".desktop", std::nullopt, name));
    };
    viewModel->editCustomTriggers("r1",
        { website("Social.com"), app("Steam"), website("b.com"), app("Lutris"), website("social.com") },
        SituationEnum::openAppTooManyTimes, TimeframeEnum::duringCertainTime, 3, 0, windows, std::string(" Evenings "));
    ASSERT_EQ(gate.size(), 1u);
    EXPECT_TRUE(requestLines().empty()) << "nothing is sent before the gate runs the change";

    service.respond("POST", kEdit, { 200, "" });
    serveRefresh(kBothActive, { switchedRuleJson("r1", "social.com", R"(["social.com"])"), kGames });
    runAfterWait();

    const auto body = bodyOf("POST", kEdit);
    EXPECT_EQ(body["_id"], "r1");
    EXPECT_EQ(body["trigger"]["name"], "Evenings");
    EXPECT_EQ(body["trigger"]["siteUrls"], nlohmann::json::array({ "social.com", "b.com" })) << "each site once";
    EXPECT_EQ(body["trigger"]["appNames"], nlohmann::json::array({ "Steam", "Lutris" }));
    EXPECT_EQ(body["situation"], "openAppTooManyTimes");
    EXPECT_EQ(body["timeframe"], "duringCertainTime");
    EXPECT_EQ(body["openAppMaxAttempts"], 3);
    EXPECT_EQ(body["timeIntervals"][0]["days"], nlohmann::json::array({ "monday" }));
    EXPECT_FALSE(body.contains("reason"));
    ASSERT_EQ(observer().rules().customTriggers.size(), 2u);
    EXPECT_EQ(
        observer().rules().customTriggers[0].trigger.triggers.siteUrls, std::vector<std::string> { "social.com" });
}

TEST_F(BlockTabGateTest, OnThePartnerRoadTheEditCarriesTheRequest)
{
    loadStore(SafeWallConfig("sw-1", SafeWallConfig::UnlockRule::partnerApprove, 0, std::nullopt));
    viewModel->editCustomTriggers("r2",
        { AddCustomRuleViewModel::appItem(AppInfo("steam.desktop", std::nullopt, "Steam")) }, SituationEnum::openApps,
        TimeframeEnum::anytime, 1, 5, {});
    ASSERT_EQ(gate.size(), 1u);
    ASSERT_EQ(gate[0].kind(), Kind::requestApproval);
    service.respond("POST", kEdit, { 200, "" });

    await((*gate[0].approvalAction())(SafeWallApprovalRequest("need it", Recipient { "p@x.org", "Pat", "", "p-1" })));

    const auto body = bodyOf("POST", kEdit);
    EXPECT_EQ(body["reason"], "need it");
    EXPECT_EQ(body["recipient"]["id"], "p-1");
    EXPECT_EQ(body["trigger"]["appNames"], nlohmann::json::array({ "Steam" }));
    EXPECT_EQ(body["trigger"]["siteUrls"], nlohmann::json::array());
}

TEST_F(BlockTabGateTest, AFailedEditIsRaisedToTheGateAndRestartsNothing)
{
    struct Case {
        std::string name;
        bool interventionsAvailable;
        std::string expected;
    };
    for (const Case& c : { Case { "refused by the service", true, "Rule is locked" },
             Case { "no intervention to attach", false, BlockerConfigStore::kMissingInterventionMessage } }) {
        gate.clear();
        service.clearRequests();
        blockerStore.setInterventions({});
        service.respond("GET", kInterventions,
            c.interventionsAvailable
                ? FakeService::Response { 200, interventionsAnswer({ interventionJson("iv-1", true) }) }
                : failure(500));
        service.respond("POST", kEdit,
            { 409,
                R"({"code":"LOCKED","message":"Rule is locked","path":"/","method":"POST","statusCode":409,"timestamp":"t"})" });
        observer().stopObserving();
        LogCapture log;

        viewModel->editCustomTriggers(
            "r1", { website("x.com") }, SituationEnum::openApps, TimeframeEnum::anytime, 1, 5, {});
        ASSERT_EQ(gate.size(), 1u) << c.name;
        try {
            runAfterWait();
            ADD_FAILURE() << c.name << ": the gate was told the edit succeeded";
        } catch (const SessionError& error) {
            EXPECT_EQ(error.message(), c.expected) << c.name;
        }
        EXPECT_FALSE(observer().isObserving()) << c.name;
        EXPECT_FALSE(viewModel->isLoading()) << c.name;
        LogHub::shared().flush();
        EXPECT_TRUE(log.contains("error|Failed to create custom trigger: " + c.expected)) << c.name;
        const auto lines = requestLines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "POST " + kEdit), c.interventionsAvailable ? 1 : 0) << c.name;
    }
}

TEST_F(BlockTabGateTest, AnEditWithoutAUsableTargetIsRefusedBeforeTheGate)
{
    struct Case {
        std::string name;
        std::vector<AppOrWebsiteSuggestionItem> items;
        std::optional<std::string> ruleName;
        std::string_view expected;
    };
    const AppOrWebsiteSuggestionItem nameless(std::nullopt, std::nullopt, std::nullopt, SuggestionTypeEnum::app(""));
    const Case cases[] = {
        { "no item", {}, std::string("Kept"), BlockTabViewModel::missingRuleTargetMessage },
        { "an item without a name", { website("a.com"), nameless }, std::nullopt,
            BlockTabViewModel::missingRuleTargetMessage },
        { "only keywords", { AddCustomRuleViewModel::keywordItem("poker") }, std::nullopt,
            BlockTabViewModel::missingRuleTargetMessage },
        { "an invalid website", { website("bad host") }, std::nullopt, RuleEntryValidation::invalidWebsiteMessage },
    };
    for (const Case& c : cases) {
        viewModel->errorAlert()->dismiss();
        viewModel->editCustomTriggers(
            "r1", c.items, SituationEnum::openApps, TimeframeEnum::anytime, 1, 5, {}, c.ruleName);
        EXPECT_TRUE(gate.empty()) << c.name;
        EXPECT_EQ(errorText(), c.expected) << c.name;
    }
}

TEST_F(BlockTabGateTest, ADeleteReloadsBeforeRestartingSoTheRuleLeavesListAndEngine)
{
    viewModel->setBlockerIdPendingDeleteText(QStringLiteral("r1"));
    viewModel->confirmPendingDelete();
    EXPECT_FALSE(viewModel->blockerIdPendingDelete());
    ASSERT_EQ(gate.size(), 1u);
    EXPECT_EQ(observedRuleIds(), (std::vector<std::string> { "r1", "r2" })) << "nothing changes before the gate";

    service.respond("DELETE", "/trigger-blocks/r1", { 200, "" });
    serveRefresh(kBothActive, { kGames });
    runAfterWait();

    EXPECT_EQ(rowTitles(), (std::vector<std::string> { "Steam" }));
    EXPECT_EQ(observedRuleIds(), (std::vector<std::string> { "r2" }));
}

TEST_F(BlockTabGateTest, ARefusedDeleteIsRaisedToTheGateAndKeepsTheRule)
{
    service.respond("DELETE", "/trigger-blocks/r1", { 403, R"({"message":"Not yet","statusCode":403})" });
    viewModel->deleteTriggerBlock("r1");
    ASSERT_EQ(gate.size(), 1u);
    EXPECT_THROW(runAfterWait(), SessionError);
    EXPECT_EQ(rowTitles(), (std::vector<std::string> { "social.com", "Steam" }));
    EXPECT_EQ(observedRuleIds(), (std::vector<std::string> { "r1", "r2" }));
}

TEST_F(BlockTabTest, WithoutASafeWallConfigurationNoWeakeningChangeReachesTheGate)
{
    fill(kBothActive, { kSocial });
    LogCapture log;
    viewModel->editCustomTriggers(
        "r1", { website("x.com") }, SituationEnum::openApps, TimeframeEnum::anytime, 1, 5, {});
    viewModel->deleteTriggerBlock("r1");
    viewModel->deleteCustomWord("casino");
    viewModel->updateBlockerStatus(false);
    EXPECT_TRUE(gate.empty());
    // Only the Safe Wall's configuration is asked for (once), by the store: nothing is changed.
    ASSERT_TRUE(test::waitUntil([&] { return !store.isLoading(); }));
    EXPECT_EQ(requestLines(), std::vector<std::string> { "GET /partner-notification" });
    LogHub::shared().flush();
    EXPECT_TRUE(log.contains("warning|Safewall config isn't available."));
    EXPECT_TRUE(log.contains("warning|[deleteCustomWord] Safewall config isn't available."));
}

TEST_F(BlockTabTest, ASelfAccountableWallHandsOverAChangeThatNeverRuns)
{
    loadStore(SafeWallConfig("sw-1", SafeWallConfig::UnlockRule::selfAccountable, 0, std::nullopt));
    fill(kBothActive, { kSocial });
    viewModel->deleteCustomWord("casino");
    ASSERT_EQ(gate.size(), 1u);
    EXPECT_EQ(gate[0].kind(), Kind::configureFromSettings);
}

} // namespace
} // namespace qst
