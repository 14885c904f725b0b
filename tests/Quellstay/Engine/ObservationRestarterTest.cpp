#include "Quellstay/Engine/ObservationRestarter.h"

#include "QSTNetwork/NetworkClient.h"
#include "QSTRepository/Protection/BlockerRepository.h"
#include "QSTRepository/Protection/TriggerBlocksRepository.h"
#include "QSTShared/LogHub.h"
#include "QSTShared/ManualClock.h"
#include "Quellstay/Engine/GlobalWordsBlockerService.h"
#include "Quellstay/Stores/AppUsageStatsStore.h"
#include "Quellstay/Stores/BlockerConfigStore.h"

#include "Async.h"
#include "FakeActivityRepository.h"
#include "FakeShieldHost.h"
#include "FakeWorkspace.h"
#include "LogCapture.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qst {
namespace {

using test::FakeWorkspace;

TriggerBlockModel rule(std::string id)
{
    TriggerBlockModel model;
    model.id = std::move(id);
    return model;
}

class ObservationRestarterTest : public ::testing::Test {
protected:
    void SetUp() override { assignLists(); }

    // Two rules, one custom word, one default trigger word and one safe word, each a new list.
    void assignLists()
    {
        store.setCustomTriggers({ rule("r1"), rule("r2") });
        CustomTriggerWordDataModel custom;
        custom.id = "c1";
        store.setCustomTriggerWords({ custom });
        store.setBlockedWords({ WordModel { "w1", "casino" } });
        store.setSafeWords({ WordModel { "s1", "essex" } });
    }

    void TearDown() override
    {
        service.stopObserving();
        test::drainEvents();
    }

    static std::optional<TriggerBlockerConfig> config(const std::string& json)
    {
        return decodeJson<TriggerBlockerConfig>(parseJson(std::string_view(json)));
    }

    void setConfig(const std::string& json) { store.setBlockerConfig(config(json)); }

    QSTTimerWindowObserver& observer() { return service.globalWindowObserver(); }

    // Whether the service removes the shields of applications that quit: it logs each quit it hears.
    bool hearsTerminations()
    {
        LogHub::shared().flush();
        test::LogCapture log;
        workspace.terminate(FakeWorkspace::app(900, QStringLiteral("org.example.Quit")));
        return log.contains("debug|Terminated app: Unknown (org.example.Quit)");
    }

    NetworkClient client; // never reached: the store's values are set by the test
    BlockerRepository blockerRepository { client };
    TriggerBlocksRepository triggersRepository { client };
    BlockerConfigStore store { blockerRepository, triggersRepository };

    FakeWorkspace workspace;
    test::FakeShieldHost host;
    test::FakeActivityRepository activityRepository;
    ManualClock clock;
    QTemporaryDir dir;
    AppUsageStatsStore usage { dir.path(), clock };
    GlobalWordsBlockerService service { workspace, host, activityRepository, usage, clock };
    ObservationRestarter restarter { store, service };
};

TEST_F(ObservationRestarterTest, AChangeOfTheStoreStartsWithItsListsAndTheSwitchesOfItsSettings)
{
    struct Case {
        std::string name;
        std::string config;
        bool blocker;
        bool monitoring;
        bool adultBlocker;
        bool adultMonitoring;
    };
    const Case cases[] = {
        { "both on through the standard rule", R"({"defaultBlockers":{"words":{"blocking":"","monitoring":""}}})", true,
            true, true, true },
        { "both on, no standard rule", R"({"deactivated":{}})", true, true, false, false },
        { "monitoring only, with the standard rule",
            R"({"deactivated":{"blocking":""},"defaultBlockers":{"words":{"blocking":"","monitoring":""}}})", false,
            true, false, true },
        { "blocking only", R"({"deactivated":{"monitoring":"x"}})", true, false, false, false },
    };
    for (const Case& c : cases) {
        service.stopObserving();
        QSignalSpy restarts(&restarter, &ObservationRestarter::restarted);
        setConfig(c.config);

        EXPECT_EQ(restarts.count(), 1) << c.name;
        ASSERT_TRUE(observer().isObserving()) << c.name;
        EXPECT_TRUE(observer().timer().isActive()) << c.name;
        EXPECT_EQ(observer().rules().isGlobalBlockerEnabled, c.blocker) << c.name;
        EXPECT_EQ(observer().rules().isGlobalMonitoringEnabled, c.monitoring) << c.name;
        EXPECT_EQ(observer().rules().isAdultBlockerEnabled, c.adultBlocker) << c.name;
        EXPECT_EQ(observer().rules().isAdultMonitoringEnabled, c.adultMonitoring) << c.name;
        ASSERT_EQ(observer().rules().customTriggers.size(), 2u) << c.name;
        EXPECT_EQ(observer().rules().customTriggers[1].id, "r2");
        ASSERT_EQ(observer().rules().customWordTriggers.size(), 1u);
        EXPECT_EQ(observer().rules().blockedKeywords.front().word, "casino");
        EXPECT_EQ(observer().rules().safeWords.front().word, "essex");
        // The engine runs on the store's lists themselves, not on copies.
        EXPECT_EQ(observer().rules().customTriggers.data(), store.customTriggers().data());
        EXPECT_EQ(observer().rules().customWordTriggers.data(), store.customTriggerWords().data());
        EXPECT_EQ(observer().rules().blockedKeywords.data(), store.blockedWords().data());
        EXPECT_EQ(observer().rules().safeWords.data(), store.safeWords().data());
    }
    EXPECT_TRUE(hearsTerminations());
}

TEST_F(ObservationRestarterTest, ARefreshThatBringsBackTheSameRulesLeavesTheRunningEngineAsItIs)
{
    setConfig(R"({"deactivated":{}})");
    ASSERT_TRUE(observer().isObserving());
    const ObservationRules* running = &observer().rules();
    QSignalSpy restarts(&restarter, &ObservationRestarter::restarted);

    // What a refresh assigns: a new configuration and new lists, equal to those the engine runs on.
    {
        const BlockerConfigStore::ChangeGroup changes(store);
        setConfig(R"({"deactivated":{}})");
        assignLists();
    }
    EXPECT_EQ(restarts.count(), 0);
    EXPECT_EQ(&observer().rules(), running) << "the running rules and their prepared words stay";
    EXPECT_TRUE(observer().timer().isActive());
    // Still one copy of each list: the store kept the lists it shares with the engine.
    EXPECT_EQ(observer().rules().blockedKeywords.data(), store.blockedWords().data());
    EXPECT_EQ(observer().rules().customTriggers.data(), store.customTriggers().data());

    // Any difference restarts it: one word, or one switch with the same lists.
    store.setBlockedWords({ WordModel { "w1", "casinos" } });
    EXPECT_EQ(restarts.count(), 1);
    EXPECT_EQ(observer().rules().blockedKeywords.front().word, "casinos");
    setConfig(R"({"deactivated":{"monitoring":"x"}})");
    EXPECT_EQ(restarts.count(), 2);
    EXPECT_FALSE(observer().rules().isGlobalMonitoringEnabled);
    EXPECT_TRUE(observer().isObserving());
}

TEST_F(ObservationRestarterTest, EachChangeReplacesTheRulesOfTheRunningEngine)
{
    setConfig(R"({"deactivated":{}})");
    ASSERT_TRUE(observer().isObserving());

    store.setCustomTriggers({ rule("r3") });
    ASSERT_TRUE(observer().isObserving());
    ASSERT_EQ(observer().rules().customTriggers.size(), 1u);
    EXPECT_EQ(observer().rules().customTriggers[0].id, "r3");
    store.setSafeWords({});
    EXPECT_TRUE(observer().rules().safeWords.empty());

    // What the engine does not run on restarts nothing.
    QSignalSpy restarts(&restarter, &ObservationRestarter::restarted);
    store.setInterventions({});
    store.setCustomTriggerWordsModel(std::nullopt);
    store.setIsLoading(true);
    EXPECT_EQ(restarts.count(), 0);

    // Assignments within one group are one change: one restart, with all of them.
    {
        const BlockerConfigStore::ChangeGroup changes(store);
        store.setCustomTriggers({ rule("r4"), rule("r5") });
        store.setBlockedWords({});
        EXPECT_EQ(restarts.count(), 0);
        EXPECT_EQ(observer().rules().customTriggers.size(), 1u) << "not before the group ends";
    }
    EXPECT_EQ(restarts.count(), 1);
    EXPECT_EQ(observer().rules().customTriggers.size(), 2u);
    EXPECT_TRUE(observer().rules().blockedKeywords.empty());
}

TEST_F(ObservationRestarterTest, WithNothingActiveTheEngineIsOnlyStopped)
{
    setConfig(R"({"deactivated":{}})");
    ASSERT_TRUE(observer().isObserving());

    for (const std::optional<std::string>& config :
        { std::optional<std::string>(R"({"deactivated":{"blocking":"","monitoring":""}})"),
            std::optional<std::string>("{}"), std::optional<std::string>() }) {
        if (config) {
            setConfig(*config);
        } else {
            store.setBlockerConfig(std::nullopt);
        }
        EXPECT_FALSE(observer().isObserving()) << config.value_or("no configuration");
        EXPECT_FALSE(observer().timer().isActive());
    }
}

TEST_F(ObservationRestarterTest, NothingActiveRegistersNoTerminationHandling)
{
    store.setBlockerConfig(std::nullopt);
    EXPECT_FALSE(hearsTerminations());
}

TEST_F(ObservationRestarterTest, WithoutAccessibilityTrustTheEngineStaysStoppedUntilTheSessionResumesIt)
{
    workspace.trusted = false;
    test::LogCapture log;

    setConfig(R"({"deactivated":{}})");

    EXPECT_FALSE(observer().isObserving());
    EXPECT_TRUE(observer().rules().customTriggers.empty());
    EXPECT_TRUE(log.contains("warning|⚠️ Accessibility permissions not granted"));
    EXPECT_TRUE(hearsTerminations());

    // Granted on the permissions page: the session's main window resumes observation once.
    workspace.trusted = true;
    QSignalSpy restarts(&restarter, &ObservationRestarter::restarted);
    restarter.resume();
    ASSERT_TRUE(observer().isObserving());
    EXPECT_EQ(observer().rules().customTriggers.size(), 2u);
    restarter.resume();
    EXPECT_EQ(restarts.count(), 1) << "a running engine already has the store's rules";
}

TEST_F(ObservationRestarterTest, AccessibilityWithdrawnStopsTheEngineAndItsReturnResumesIt)
{
    setConfig(R"({"deactivated":{}})");
    ASSERT_TRUE(observer().isObserving());
    QSignalSpy observing(&observer(), &QSTTimerWindowObserver::observingChanged);
    test::LogCapture log;

    workspace.trusted = false;
    emit workspace.accessibilityTrustChanged(false);
    EXPECT_FALSE(observer().isObserving());
    EXPECT_FALSE(observer().timer().isActive());
    EXPECT_TRUE(log.contains("warning|⚠️ Accessibility was switched off: observation stops"));
    ASSERT_EQ(observing.count(), 1);
    EXPECT_FALSE(observing.at(0).at(0).toBool());

    // Switched on again (the permissions page, or the desktop's settings): the store's rules run.
    workspace.trusted = true;
    emit workspace.accessibilityTrustChanged(true);
    ASSERT_TRUE(observer().isObserving());
    EXPECT_EQ(observer().rules().customTriggers.size(), 2u);
    ASSERT_EQ(observing.count(), 2);
    EXPECT_TRUE(observing.at(1).at(0).toBool());

    // Signed out (nothing active): a grant starts nothing.
    store.setBlockerConfig(std::nullopt);
    emit workspace.accessibilityTrustChanged(false);
    emit workspace.accessibilityTrustChanged(true);
    EXPECT_FALSE(observer().isObserving());
}

} // namespace
} // namespace qst
