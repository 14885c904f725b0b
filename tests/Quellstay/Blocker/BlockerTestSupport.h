#pragma once

// The Blocker tab's tests run its view model over the real stores, repositories and engine,
// against the fake service. The Safe Wall gate is a list of the modes handed to it: a test runs
// a mode's action as the gate would after its wait or with the partner's request, or leaves it
// (a dismissed gate).

#include "tests/Quellstay/SafeWall/SafeWallTestSupport.h"

#include "Quellstay/Blocker/BlockTabViewModel.h"
#include "Quellstay/Engine/GlobalWordsBlockerService.h"
#include "Quellstay/Engine/ObservationRestarter.h"
#include "Quellstay/Stores/AppUsageStatsStore.h"
#include "Quellstay/Stores/BlockerConfigStore.h"

#include "QSTRepository/Protection/BlockerRepository.h"
#include "QSTRepository/Protection/TriggerBlocksRepository.h"
#include "QSTShared/ManualClock.h"

#include "FakeActivityRepository.h"
#include "FakeShieldHost.h"
#include "FakeWorkspace.h"

#include <QTemporaryDir>

#include <string>
#include <vector>

namespace qst::test {

inline const std::string kConfigs = "/trigger-blocker/configs";
inline const std::string kRules = "/trigger-blocks/user-trigger-blocks";
inline const std::string kTriggerWords = "/triggerWords/blocking";
inline const std::string kSafeWords = "/safeWords/nonBlockingWords";
inline const std::string kCustomWords = "/triggerWords/custom/new";
inline const std::string kInterventions = "/intervention";
inline const std::string kAdd = "/trigger-blocks/add-trigger-block";
inline const std::string kEdit = "/trigger-blocks/edit-trigger-block";

// Blocking and monitoring both active, with the standard rule.
inline const std::string kBothActive = R"({"user":"u-1","defaultBlockers":{"words":{"blocking":"","monitoring":""}}})";
// Blocking switched off, monitoring active without the standard rule.
inline const std::string kMonitorOnly = R"({"user":"u-1","deactivated":{"blocking":"2024-01-01"}})";
// Both protections switched off.
inline const std::string kBothOff
    = R"({"user":"u-1","deactivated":{"blocking":"2024-01-01","monitoring":"2024-01-01"}})";

// A rule with its own switches: `switches` is the text of the wrapper's switch fields, such as
// R"("blocking":"","blockerData":"x",)".
inline std::string switchedRuleJson(const std::string& id, const std::string& name, const std::string& siteUrls,
    const std::string& switches = R"("blocking":"","blockerData":"b","monitoring":"",)",
    const std::string& appNames = "[]")
{
    return R"({"_id":")" + id + R"(","trigger":{"_id":"w-)" + id + R"(",)" + switches + R"("trigger":{"_id":"t-)" + id
        + R"(","name":")" + name + R"(","appNames":)" + appNames + R"(,"siteUrls":)" + siteUrls
        + R"(,"siteUrlAliases":[],"appNameAliases":[]}},"howLong":0,"situation":"openApps","timeframe":"anytime"})";
}

inline std::string statusPath(const std::string& category, const std::string& first, const std::string& second)
{
    return "/trigger-blocker/custom/trigger/" + category + "/" + first + "/" + second;
}

class BlockTabTest : public SafeWallTest {
protected:
    BlockerRepository blockerRepository { client };
    TriggerBlocksRepository triggersRepository { client };
    BlockerConfigStore blockerStore { blockerRepository, triggersRepository };

    FakeWorkspace workspace;
    FakeShieldHost host;
    FakeActivityRepository activityRepository;
    ManualClock engineClock;
    QTemporaryDir usageDir;
    AppUsageStatsStore usage { usageDir.path(), engineClock };
    GlobalWordsBlockerService engine { workspace, host, activityRepository, usage, engineClock };
    // The engine follows the store, as in the application.
    ObservationRestarter restarter { blockerStore, engine };

    std::vector<SafeWallCoordinator::Mode> gate;
    std::unique_ptr<BlockTabViewModel> viewModel;

    void SetUp() override
    {
        SafeWallTest::SetUp();
        viewModel = std::make_unique<BlockTabViewModel>(blockerStore, store, triggersRepository, catalog);
        viewModel->navigateToSafeWall = [this](SafeWallCoordinator::Mode mode) { gate.push_back(std::move(mode)); };
    }

    void TearDown() override
    {
        engine.stopObserving();
        viewModel.reset();
        drainEvents();
        SafeWallTest::TearDown();
    }

    QSTTimerWindowObserver& observer() { return engine.globalWindowObserver(); }

    // Answers a whole refresh with `config` and the rules given (JSON texts), one custom word,
    // the default and safe words and a blank-screen intervention.
    void serveRefresh(const std::string& config, const std::vector<std::string>& rules,
        const std::string& words
        = customWordsDocument("cw-1", { customWordJson("d-1", "casino", R"("blocking":"",)") }))
    {
        std::string list;
        for (const std::string& rule : rules) {
            list += (list.empty() ? "" : ",") + rule;
        }
        service.respond("GET", kConfigs, { 200, config });
        service.respond("GET", kRules, { 200, "[" + list + "]" });
        service.respond("GET", kTriggerWords, { 200, wordsJson({ "sex" }) });
        service.respond("GET", kSafeWords, { 200, wordsJson({ "essex" }) });
        service.respond("GET", kCustomWords, { 200, words });
        service.respond("GET", kInterventions, { 200, interventionsAnswer({ interventionJson("iv-1", true) }) });
    }

    // Fills the store as the main window does (the engine follows), then forgets the requests.
    void fill(const std::string& config, const std::vector<std::string>& rules)
    {
        serveRefresh(config, rules);
        await(blockerStore.fetchConfig());
        service.clearRequests();
    }

    // Runs the gate's mode as the gate does after the wait.
    void runAfterWait(std::size_t index = 0)
    {
        ASSERT_LT(index, gate.size());
        ASSERT_EQ(gate[index].kind(), SafeWallCoordinator::Mode::Kind::timer);
        await((*gate[index].timerAction())());
    }

    std::vector<std::string> observedRuleIds()
    {
        std::vector<std::string> ids;
        for (const auto& rule : observer().rules().customTriggers) {
            ids.push_back(rule.id);
        }
        return ids;
    }

    std::vector<std::string> rowTitles()
    {
        std::vector<std::string> titles;
        for (const auto* row : viewModel->customAppOrWebsiteTriggers()) {
            titles.push_back(row->title().toStdString());
        }
        return titles;
    }

    std::string errorText() const
    {
        const auto& error = viewModel->error();
        return error ? error->errorDescription().value_or(std::string()) : std::string();
    }

    void waitForIdle()
    {
        ASSERT_TRUE(waitUntil([this] { return !viewModel->isLoading(); }));
    }
};

} // namespace qst::test
