#include "BlockerTestSupport.h"

#include "Quellstay/Blocker/ProtectionStatus.h"
#include "Quellstay/Blocker/ProtectionSwitchOff.h"
#include "Quellstay/SafeWall/TimerViewModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

namespace qst {
namespace {

using namespace test;
using Kind = SafeWallCoordinator::Mode::Kind;

const std::string kDeactivateBlocking = "/trigger-blocker/deactivate/blocking";
const std::string kDeactivateMonitoring = "/trigger-blocker/deactivate/monitoring";
const std::string kDefaultWords = "/trigger-blocker/default/trigger/words";
const std::string kSocialSwitch = switchedRuleJson("r1", "social.com", R"(["social.com"])");

std::size_t countOf(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

class BlockTabSwitchesTest : public BlockTabTest {
protected:
    void SetUp() override
    {
        BlockTabTest::SetUp();
        loadStore(waitConfig(60));
    }
};

TEST_F(BlockTabSwitchesTest, PlaySendsTheActivationOnceAndOnlyWhileInactive)
{
    fill(kBothOff, { kSocialSwitch });
    EXPECT_FALSE(observer().isObserving());
    service.respond("PATCH", kDeactivateBlocking, { 200, "" });
    serveRefresh(R"({"user":"u-1","deactivated":{"monitoring":"2024-01-01"}})", { kSocialSwitch });
    // The state read before the request; the refresh after it finds the blocker on.
    service.respondOnce("GET", kConfigs, { 200, kBothOff });

    // Two quick taps: the second would switch the blocker off again.
    viewModel->updateBlockerStatus(true);
    viewModel->updateBlockerStatus(true);
    waitForIdle();

    EXPECT_EQ(countOf(requestLines(), "PATCH " + kDeactivateBlocking), 1u);
    EXPECT_TRUE(observer().isObserving()) << "observation restarted with the blocker on";
    EXPECT_TRUE(observer().rules().isGlobalBlockerEnabled);

    // Play while the blocker is active sends nothing.
    service.clearRequests();
    viewModel->updateBlockerStatus(true);
    waitForIdle();
    EXPECT_TRUE(requestLines().empty());
    EXPECT_TRUE(gate.empty());
}

TEST_F(BlockTabSwitchesTest, AFailedActivationIsPublishedAndRestartsNothing)
{
    fill(kBothOff, {});
    service.respond("PATCH", kDeactivateMonitoring,
        { 503, R"({"code":"X","message":"Try later","path":"/","method":"PATCH","statusCode":503,"timestamp":"t"})" });
    LogCapture log;

    viewModel->updateMonitorStatus(true);
    waitForIdle();

    EXPECT_EQ(errorText(), "Try later");
    EXPECT_FALSE(observer().isObserving());
    LogHub::shared().flush();
    EXPECT_TRUE(log.contains("error|Failed to activate global monitoring: Try later"));
}

TEST_F(BlockTabSwitchesTest, StopPassesTheGateAndRestartsAfterTheChange)
{
    fill(kBothActive, { kSocialSwitch });
    viewModel->updateMonitorStatus(false);
    ASSERT_EQ(gate.size(), 1u);
    EXPECT_TRUE(requestLines().empty()) << "nothing is sent before the gate runs the change";

    service.respond("PATCH", kDeactivateMonitoring, { 200, "" });
    serveRefresh(R"({"user":"u-1","defaultBlockers":{"words":{"blocking":""}},"deactivated":{"monitoring":"x"}})",
        { kSocialSwitch });
    service.respondOnce("GET", kConfigs, { 200, kBothActive });
    runAfterWait();

    EXPECT_EQ(countOf(requestLines(), "PATCH " + kDeactivateMonitoring), 1u);
    EXPECT_TRUE(observer().isObserving());
    EXPECT_FALSE(observer().rules().isGlobalMonitoringEnabled);
    EXPECT_TRUE(observer().rules().isGlobalBlockerEnabled);

    // Stop while the monitor is off hands nothing over: the request would switch it back on.
    gate.clear();
    viewModel->updateMonitorStatus(false);
    EXPECT_TRUE(gate.empty());
}

TEST_F(BlockTabSwitchesTest, AStopIsKeptAsDataAndRunsLaterOnlyWhileStillActive)
{
    ProtectionSwitchOff::registerIn(catalog, blockerStore);
    fill(kBothActive, { kSocialSwitch });
    QSignalSpy restarts(&restarter, &ObservationRestarter::restarted);
    viewModel->updateMonitorStatus(false);
    ASSERT_EQ(gate.size(), 1u);
    const std::optional<SafeWallActionRecord>* record = gate[0].timerRecord();
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->has_value());
    EXPECT_EQ(**record, ProtectionSwitchOff::record(false));

    // Run from the record, as after a restart: sent once, and the state read and the switch
    // restart observation once, without the monitor.
    const std::string monitorOff
        = R"({"user":"u-1","defaultBlockers":{"words":{"blocking":""}},"deactivated":{"monitoring":"x"}})";
    service.respond("PATCH", kDeactivateMonitoring, { 200, "" });
    serveRefresh(monitorOff, { kSocialSwitch });
    service.respondOnce("GET", kConfigs, { 200, kBothActive });
    await(catalog.run(**record));
    EXPECT_EQ(countOf(requestLines(), "PATCH " + kDeactivateMonitoring), 1u);
    EXPECT_EQ(restarts.size(), 1);
    EXPECT_TRUE(observer().isObserving());
    EXPECT_FALSE(observer().rules().isGlobalMonitoringEnabled);

    // The monitor is off by the time the wait ends: the request would switch it back on.
    service.clearRequests();
    await(catalog.run(**record));
    EXPECT_EQ(countOf(requestLines(), "PATCH " + kDeactivateMonitoring), 0u);
    EXPECT_FALSE(observer().rules().isGlobalMonitoringEnabled);

    // A record that names neither protection fails clearly.
    Json wrong = Json::object();
    wrong["protection"] = "everything";
    EXPECT_THROW(
        await(catalog.run(SafeWallActionRecord { std::string(ProtectionSwitchOff::kind), wrong })), JsonDecodeError);
}

TEST_F(BlockTabSwitchesTest, TheStandardSwitchShowsWhatTheRefetchedConfigurationSays)
{
    // Blocking deactivated: the standard rule cannot be on, whatever the switch asked.
    fill(kMonitorOnly, {});
    service.respond("PATCH", kDefaultWords, { 200, "" });
    serveRefresh(kMonitorOnly, {});

    viewModel->setBlockAdultWebsitesAndAppsManaged(true);
    waitForIdle();
    EXPECT_EQ(bodyOf("PATCH", kDefaultWords), nlohmann::json({ { "blocking", true } }));
    EXPECT_FALSE(viewModel->blockAdultWebsitesAndApps());

    // Off goes through the gate and leaves the flag alone until the change has run.
    fill(kBothActive, {});
    ASSERT_TRUE(viewModel->monitorAdultWebsitesAndApps());
    viewModel->setMonitorAdultWebsitesAndAppsManaged(false);
    ASSERT_EQ(gate.size(), 1u);
    EXPECT_TRUE(viewModel->monitorAdultWebsitesAndApps());
    serveRefresh(R"({"user":"u-1","defaultBlockers":{"words":{"blocking":""}}})", {});
    runAfterWait();
    EXPECT_EQ(bodyOf("PATCH", kDefaultWords), nlohmann::json({ { "monitoring", false } }));
    EXPECT_FALSE(viewModel->monitorAdultWebsitesAndApps());
    EXPECT_FALSE(observer().rules().isAdultMonitoringEnabled);
}

// A rule's Block switch, and what the row shows afterwards on each road.
TEST_F(BlockTabSwitchesTest, RowSwitchesAlwaysEndShowingTheStoresState)
{
    const std::string ruleOff = switchedRuleJson("r1", "social.com", R"(["social.com"])", R"("blockerData":"b",)");
    const std::string path = statusPath("appsAndWebsites", "r1", "t-r1");

    // Switched on, the service agrees: the rebuilt row shows on, the engine restarts.
    fill(kBothActive, { ruleOff });
    service.respond("PATCH", path, { 200, "" });
    serveRefresh(kBothActive, { kSocialSwitch });
    viewModel->customAppOrWebsiteTriggers()[0]->setBlockToggle(true);
    waitForIdle();
    EXPECT_EQ(bodyOf("PATCH", path), nlohmann::json({ { "blocking", true } }));
    EXPECT_TRUE(viewModel->customAppOrWebsiteTriggers()[0]->isBlocked());
    ASSERT_EQ(observer().rules().customTriggers.size(), 1u);
    EXPECT_TRUE(observer().rules().customTriggers[0].trigger.blocking.has_value());

    // Switched on, the service fails: the row shows off again and the error is published.
    fill(kBothActive, { ruleOff });
    service.respond("PATCH", path, failure(500));
    viewModel->customAppOrWebsiteTriggers()[0]->setBlockToggle(true);
    waitForIdle();
    EXPECT_FALSE(viewModel->customAppOrWebsiteTriggers()[0]->isBlocked());
    EXPECT_FALSE(errorText().empty());

    // Switched off: the row shows on until the gate has run the change (a dismissed gate runs it
    // never); after the change the engine no longer blocks the rule.
    fill(kBothActive, { kSocialSwitch });
    gate.clear();
    auto* row = viewModel->customAppOrWebsiteTriggers()[0];
    row->setBlockToggle(false);
    ASSERT_EQ(gate.size(), 1u);
    EXPECT_TRUE(row->isBlocked());
    EXPECT_TRUE(requestLines().empty());
    service.respond("PATCH", path, { 200, "" });
    serveRefresh(kBothActive, { switchedRuleJson("r1", "social.com", R"(["social.com"])", R"("monitoring":"",)") });
    runAfterWait();
    EXPECT_EQ(bodyOf("PATCH", path), nlohmann::json({ { "blocking", false } }));
    EXPECT_FALSE(viewModel->customAppOrWebsiteTriggers()[0]->isBlocked());
    EXPECT_FALSE(observer().rules().customTriggers[0].trigger.blocking.has_value()) << "observation restarted";

    // Switched off without a Safe Wall configuration: refused, the row shows on again.
    fill(kBothActive, { kSocialSwitch });
    store.setSafeWallConfig(std::nullopt);
    gate.clear();
    row = viewModel->customAppOrWebsiteTriggers()[0];
    row->setBlockToggle(false);
    EXPECT_TRUE(gate.empty());
    EXPECT_TRUE(row->isBlocked());
}

TEST_F(BlockTabSwitchesTest, AWordSwitchAddressesTheWordsDocument)
{
    fill(kBothActive, {});
    const std::string path = statusPath("words", "cw-1", "d-1");
    service.respond("PATCH", path, { 200, "" });
    serveRefresh(kBothActive, {});
    ASSERT_EQ(viewModel->customWordsTriggers().size(), 1u);

    viewModel->customWordsTriggers()[0]->setMonitorToggle(true);
    waitForIdle();
    EXPECT_EQ(bodyOf("PATCH", path), nlohmann::json({ { "monitoring", true } }));

    // Without the document the switch has nowhere to go: nothing is sent, the row shows the store.
    blockerStore.setCustomTriggerWordsModel(std::nullopt);
    service.clearRequests();
    auto* row = viewModel->customWordsTriggers()[0];
    const bool before = row->isMonitored();
    row->setMonitorToggle(!before);
    waitForIdle();
    EXPECT_TRUE(requestLines().empty());
    EXPECT_EQ(row->isMonitored(), before);
}

TEST_F(BlockTabSwitchesTest, LoadingLastsWhileAnyOperationIsInFlight)
{
    fill(kBothOff, {});
    service.respond("PATCH", kDeactivateBlocking, { 200, "" });
    serveRefresh(kBothOff, {});

    viewModel->updateBlockerStatus(true);
    ASSERT_TRUE(viewModel->isLoading());
    // Another store operation ending lowers the store's flag; the activation still runs.
    blockerStore.setIsLoading(false);
    EXPECT_TRUE(viewModel->isLoading());
    waitForIdle();
    EXPECT_FALSE(blockerStore.isLoading());
}

TEST_F(BlockTabSwitchesTest, AStandardSwitchTheServiceRefusesIsLoggedPublishedAndShowsTheStore)
{
    // Both protections active, the standard rule in neither.
    const std::string withoutStandardRule = R"({"user":"u-1"})";
    struct Case {
        const char* name;
        bool blocker;
        const char* body;
    };
    for (const Case& c : { Case { "blocking", true, "blocking" }, Case { "monitoring", false, "monitoring" } }) {
        SCOPED_TRACE(c.name);
        fill(withoutStandardRule, { kSocialSwitch });
        service.respond("PATCH", kDefaultWords,
            { 503,
                R"({"code":"X","message":"Try later","path":"/","method":"PATCH","statusCode":503,"timestamp":"t"})" });
        LogCapture log;

        if (c.blocker) {
            viewModel->setBlockAdultWebsitesAndAppsManaged(true);
        } else {
            viewModel->setMonitorAdultWebsitesAndAppsManaged(true);
        }
        waitForIdle();

        EXPECT_EQ(bodyOf("PATCH", kDefaultWords), nlohmann::json({ { c.body, true } }));
        EXPECT_EQ(countOf(requestLines(), "GET " + kConfigs), 0u) << "a refused change refetches nothing";
        EXPECT_EQ(errorText(), "Try later");
        EXPECT_FALSE(viewModel->blockAdultWebsitesAndApps());
        EXPECT_FALSE(viewModel->monitorAdultWebsitesAndApps());
        EXPECT_FALSE(blockerStore.isLoading());
        LogHub::shared().flush();
        EXPECT_TRUE(log.contains("error|\u274C Failed to update Adult AppAndWebsites blocker status: Try later"));
        viewModel->errorAlert()->dismiss();
    }
}

// The switch that turns a protection on sends the same request as the one that turns it off: a
// tab showing an old state must not decide which one the service carries out.
TEST_F(BlockTabSwitchesTest, PlayOnAStaleTabReadsTheServiceAndSendsNothingWhenAlreadyOn)
{
    struct Case {
        const char* name;
        bool blocker;
        std::string path;
    };
    for (const Case& c :
        { Case { "blocker", true, kDeactivateBlocking }, Case { "monitor", false, kDeactivateMonitoring } }) {
        SCOPED_TRACE(c.name);
        fill(kBothOff, { kSocialSwitch });
        ASSERT_FALSE(observer().isObserving());
        // Switched on behind the tab's back (another device, the web application).
        serveRefresh(kBothActive, { kSocialSwitch });
        service.respond("PATCH", c.path, { 200, "" });

        if (c.blocker) {
            viewModel->updateBlockerStatus(true);
        } else {
            viewModel->updateMonitorStatus(true);
        }
        waitForIdle();

        EXPECT_EQ(countOf(requestLines(), "PATCH " + c.path), 0u) << "the request would have switched it off";
        EXPECT_GE(countOf(requestLines(), "GET " + kConfigs), 1u);
        EXPECT_TRUE(c.blocker ? ProtectionStatus::isBlockerActive(blockerStore)
                              : ProtectionStatus::isMonitorActive(blockerStore))
            << "the tab shows the fresh state";
        EXPECT_TRUE(observer().isObserving());
        EXPECT_FALSE(viewModel->error().has_value());
    }
}

TEST_F(BlockTabSwitchesTest, WhenTheServicesStateCannotBeReadNothingIsSent)
{
    fill(kBothOff, { kSocialSwitch });
    service.respond("GET", kConfigs, { 503, "" });
    service.respond("PATCH", kDeactivateMonitoring, { 200, "" });

    viewModel->updateMonitorStatus(true);
    waitForIdle();
    EXPECT_EQ(countOf(requestLines(), "PATCH " + kDeactivateMonitoring), 0u);
    EXPECT_EQ(errorText(), std::string(ProtectionSwitchOff::unreadableStateMessage));

    // The same for a switch-off whose wait has passed: it fails, and may be tried again.
    fill(kBothActive, { kSocialSwitch });
    viewModel->updateMonitorStatus(false);
    ASSERT_EQ(gate.size(), 1u);
    service.respond("GET", kConfigs, { 503, "" });
    EXPECT_THROW(runAfterWait(), SessionError);
    EXPECT_EQ(countOf(requestLines(), "PATCH " + kDeactivateMonitoring), 0u);
}

TEST_F(BlockTabSwitchesTest, AStopWhoseProtectionWentOffBehindTheTabSendsNothing)
{
    fill(kBothActive, { kSocialSwitch });
    viewModel->updateBlockerStatus(false);
    ASSERT_EQ(gate.size(), 1u);
    // The tab still shows the blocker on; the service has it off.
    serveRefresh(R"({"user":"u-1","deactivated":{"blocking":"x"}})", { kSocialSwitch });
    service.respond("PATCH", kDeactivateBlocking, { 200, "" });
    runAfterWait();
    EXPECT_EQ(countOf(requestLines(), "PATCH " + kDeactivateBlocking), 0u) << "the request would have switched it on";
    EXPECT_FALSE(ProtectionStatus::isBlockerActive(blockerStore));
}

// A switch-off of the standard rule that waits belongs to that switch: switched off again, the
// tab shows the same wait; the tab says it waits and leads back to its countdown.
TEST_F(BlockTabSwitchesTest, AStandardSwitchOffWaitsOnceAndTheTabLeadsBackToIt)
{
    ProtectionSwitchOff::registerIn(catalog, blockerStore);
    flow.setWaitService(waits.get());
    viewModel->navigateToSafeWall = flow.gateHandler();
    viewModel->followPendingChanges(*waits, flow, clock, scheduler);
    fill(kBothActive, { kSocialSwitch });
    EXPECT_EQ(viewModel->blockAdultPendingText(), QString());

    viewModel->setBlockAdultWebsitesAndAppsManaged(false);
    ASSERT_EQ(flow.currentPage(), QStringLiteral("waitTime"));
    const QUuid id = QUuid::fromString(flow.currentModeId());
    {
        TimerViewModel sheet(flow, store, *waits, clock, scheduler);
        sheet.startCountdown(id);
        sheet.continueInBackground();
    }
    EXPECT_EQ(viewModel->blockAdultPendingText(), QStringLiteral("Blocking turns off in 1 h"));
    EXPECT_EQ(viewModel->monitorAdultPendingText(), QString());

    // Switched off again: the same wait's countdown, no second wait.
    viewModel->setBlockAdultWebsitesAndAppsManaged(false);
    EXPECT_EQ(flow.currentPage(), QStringLiteral("countdownView"));
    EXPECT_EQ(flow.presentedModeId(), id);
    EXPECT_EQ(waits->keptWaits().size(), 1u);
    flow.dismiss(id);

    // The tab's line opens it; "Cancel" ends it, and nothing is sent.
    viewModel->openPendingChange(true);
    ASSERT_TRUE(flow.isPresented());
    TimerViewModel sheet(flow, store, *waits, clock, scheduler);
    sheet.followShownWait();
    EXPECT_EQ(sheet.modeId().value_or(QUuid()), id);
    sheet.cancel();
    EXPECT_EQ(viewModel->blockAdultPendingText(), QString());
    scheduler.advance(2h);
    waitForIdle();
    EXPECT_EQ(countOf(requestLines(), "PATCH " + kDefaultWords), 0u);

    // Run from its record (a wait that has passed, after a restart): the rule's flag is sent.
    serveRefresh(kBothActive, { kSocialSwitch });
    service.respond("PATCH", kDefaultWords, { 200, "" });
    await(catalog.run(ProtectionSwitchOff::standardRuleRecord(false)));
    EXPECT_EQ(bodyOf("PATCH", kDefaultWords), (nlohmann::json { { "monitoring", false } }));
    flow.setWaitService(nullptr);
}

} // namespace
} // namespace qst
