#include "Quellstay/Stores/ObservationRestarter.h"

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
    void SetUp() override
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

    void setConfig(const std::string& json)
    {
        store.setBlockerConfig(decodeJson<TriggerBlockerConfig>(parseJson(std::string_view(json))));
    }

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

TEST_F(ObservationRestarterTest, StartsWithCopiesOfTheStoreAndTheSwitchesOfItsSettings)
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
        setConfig(c.config);
        restarter.restartObservation();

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
    }
    EXPECT_TRUE(hearsTerminations());
}

TEST_F(ObservationRestarterTest, ARestartReplacesTheRulesOfARunningEngine)
{
    setConfig(R"({"deactivated":{}})");
    restarter.restartObservation();
    ASSERT_TRUE(observer().isObserving());

    // Later changes of the store reach the engine only through the next restart.
    store.setCustomTriggers({ rule("r3") });
    store.setSafeWords({});
    EXPECT_EQ(observer().rules().customTriggers.size(), 2u);

    restarter.restartObservation();
    ASSERT_TRUE(observer().isObserving());
    ASSERT_EQ(observer().rules().customTriggers.size(), 1u);
    EXPECT_EQ(observer().rules().customTriggers[0].id, "r3");
    EXPECT_TRUE(observer().rules().safeWords.empty());
}

TEST_F(ObservationRestarterTest, WithNothingActiveTheEngineIsOnlyStopped)
{
    setConfig(R"({"deactivated":{}})");
    restarter.restartObservation();
    ASSERT_TRUE(observer().isObserving());

    for (const std::optional<std::string>& config :
        { std::optional<std::string>(R"({"deactivated":{"blocking":"","monitoring":""}})"),
            std::optional<std::string>("{}"), std::optional<std::string>() }) {
        if (config) {
            setConfig(*config);
        } else {
            store.setBlockerConfig(std::nullopt);
        }
        restarter.restartObservation();
        EXPECT_FALSE(observer().isObserving()) << config.value_or("no configuration");
        EXPECT_FALSE(observer().timer().isActive());
    }
}

TEST_F(ObservationRestarterTest, NothingActiveRegistersNoTerminationHandling)
{
    store.setBlockerConfig(std::nullopt);
    restarter.restartObservation();
    EXPECT_FALSE(hearsTerminations());
}

TEST_F(ObservationRestarterTest, WithoutAccessibilityTrustTheEngineStaysStoppedButQuitsAreHandled)
{
    workspace.trusted = false;
    setConfig(R"({"deactivated":{}})");
    test::LogCapture log;

    restarter.restartObservation();

    EXPECT_FALSE(observer().isObserving());
    EXPECT_TRUE(observer().rules().customTriggers.empty());
    EXPECT_TRUE(log.contains("warning|⚠️ Accessibility permissions not granted"));
    EXPECT_TRUE(hearsTerminations());
}

} // namespace
} // namespace qst
