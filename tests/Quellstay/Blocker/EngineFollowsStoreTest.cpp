// Each change of the Blocker tab, and each sync, reaches the engine as one change of the store:
// observation restarts once, with the new rules, and nothing else asks for a restart.

#include "BlockerTestSupport.h"

#include "Quellstay/Blocker/AddCustomRuleViewModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace qst {
namespace {

using namespace test;

const std::string kFollowedSocial = switchedRuleJson("r1", "social.com", R"(["social.com"])");
const std::string kFollowedGames = switchedRuleJson("r2", "Steam", "[]", R"("monitoring":"",)", R"(["Steam"])");

class EngineFollowsStoreTest : public BlockTabTest {
protected:
    void SetUp() override
    {
        BlockTabTest::SetUp();
        loadStore(waitConfig(60));
    }
};

TEST_F(EngineFollowsStoreTest, EachChangeRestartsObservationOnceWithTheNewRules)
{
    struct Case {
        std::string name;
        std::function<void()> change;
        std::vector<std::string> ruleIds;
        bool blocking = true;
        bool monitoring = true;
        // The first observed rule's first website, where the change is about it.
        std::optional<std::string> firstSite = {};
    };
    const std::vector<Case> cases {
        { "a rule added",
            [&] {
                service.respond("POST", kAdd, { 201, "[" + ruleJson("r9", "t9", "news.org") + "]" });
                service.respond("PATCH", "/trigger-blocker/custom/appsAndWebsites/r9/t9", { 200, "" });
                service.respond("PATCH", statusPath("appsAndWebsites", "r9", "t9"), { 200, "" });
                serveRefresh(kBothActive,
                    { kFollowedSocial, kFollowedGames, switchedRuleJson("r9", "news.org", R"(["news.org"])") });
                await(viewModel->addCustomTriggers({ AddCustomRuleViewModel::websiteItem("news.org") },
                    SituationEnum::openApps, TimeframeEnum::anytime, 1, 5, {}));
            },
            { "r1", "r2", "r9" } },
        { "a rule edited",
            [&] {
                viewModel->editCustomTriggers("r1", { AddCustomRuleViewModel::websiteItem("x.com") },
                    SituationEnum::openApps, TimeframeEnum::anytime, 1, 5, {});
                service.respond("POST", kEdit, { 200, "" });
                serveRefresh(kBothActive, { switchedRuleJson("r1", "x.com", R"(["x.com"])"), kFollowedGames });
                runAfterWait();
            },
            { "r1", "r2" }, true, true, "x.com" },
        { "a rule deleted",
            [&] {
                viewModel->deleteTriggerBlock("r1");
                service.respond("DELETE", "/trigger-blocks/r1", { 200, "" });
                serveRefresh(kBothActive, { kFollowedGames });
                runAfterWait();
            },
            { "r2" } },
        { "a rule's blocking switched on",
            [&] {
                service.respond("PATCH", statusPath("appsAndWebsites", "r2", "t-r2"), { 200, "" });
                serveRefresh(kBothActive, { kFollowedSocial, switchedRuleJson("r2", "Steam", "[]") });
                viewModel->customAppOrWebsiteTriggers()[1]->setBlockToggle(true);
                waitForIdle();
                EXPECT_TRUE(observer().rules().customTriggers[1].trigger.blocking.has_value());
            },
            { "r1", "r2" } },
        { "blocking switched off",
            [&] {
                viewModel->updateBlockerStatus(false);
                service.respond("PATCH", "/trigger-blocker/deactivate/blocking", { 200, "" });
                serveRefresh(kMonitorOnly, { kFollowedSocial, kFollowedGames });
                // The state read before the request finds the blocker still on.
                service.respondOnce("GET", kConfigs, { 200, kBothActive });
                runAfterWait();
            },
            { "r1", "r2" }, false, true },
        { "a full sync",
            [&] {
                serveRefresh(kBothActive, { kFollowedGames });
                await(blockerStore.fetchConfig());
            },
            { "r2" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(kBothActive, { kFollowedSocial, kFollowedGames });
        gate.clear();
        QSignalSpy restarts(&restarter, &ObservationRestarter::restarted);

        c.change();

        EXPECT_EQ(restarts.count(), 1);
        ASSERT_TRUE(observer().isObserving());
        EXPECT_EQ(observedRuleIds(), c.ruleIds);
        EXPECT_EQ(observer().rules().isGlobalBlockerEnabled, c.blocking);
        EXPECT_EQ(observer().rules().isGlobalMonitoringEnabled, c.monitoring);
        if (c.firstSite) {
            EXPECT_EQ(observer().rules().customTriggers[0].trigger.triggers.siteUrls.front(), *c.firstSite);
        }
    }
}

TEST_F(EngineFollowsStoreTest, BothProtectionsOffStopTheEngineAndOnStartsItAgain)
{
    fill(kBothActive, { kFollowedSocial });
    ASSERT_TRUE(observer().isObserving());
    QSignalSpy restarts(&restarter, &ObservationRestarter::restarted);

    serveRefresh(kBothOff, { kFollowedSocial });
    await(blockerStore.fetchConfig());
    EXPECT_EQ(restarts.count(), 1);
    EXPECT_FALSE(observer().isObserving());
    EXPECT_FALSE(observer().timer().isActive());

    // Monitoring on again (the service toggles it): observing, with the monitor only.
    service.respond("PATCH", "/trigger-blocker/deactivate/monitoring", { 200, "" });
    serveRefresh(R"({"user":"u-1","deactivated":{"blocking":"2024-01-01"}})", { kFollowedSocial });
    service.respondOnce("GET", kConfigs, { 200, kBothOff });
    viewModel->updateMonitorStatus(true);
    waitForIdle();
    EXPECT_EQ(restarts.count(), 2);
    ASSERT_TRUE(observer().isObserving());
    EXPECT_TRUE(observer().rules().isGlobalMonitoringEnabled);
    EXPECT_FALSE(observer().rules().isGlobalBlockerEnabled);
}

} // namespace
} // namespace qst
