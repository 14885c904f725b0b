#include "Quellstay/Engine/Checks/ApplicationRuleCheck.h"

#include "EngineCheckFixture.h"
#include "QSTNetwork/NetworkClient.h"
#include "QSTRepository/Protection/BlockerRepository.h"
#include "QSTRepository/Protection/TriggerBlocksRepository.h"
#include "Quellstay/Engine/Checks/RuleEvaluation.h"
#include "Quellstay/Engine/ObservationRestarter.h"
#include "Quellstay/Stores/BlockerConfigStore.h"

#include <QSignalSpy>

#include <functional>
#include <limits>

namespace qst {
namespace {

using namespace std::chrono_literals;
using test::appRule;
using test::FakeActivityRepository;

class ApplicationRules : public test::EngineCheckFixture {
protected:
    ApplicationRules() { front(editor); }

    const BlockerViewContainer* shield() { return shieldOver(40, editor); }

    // Fills the usage history of `rule` with one sample a second over the last `seconds` seconds,
    // as earlier ticks would have.
    void usedFor(const std::string& rule, int seconds)
    {
        for (int s = seconds; s >= 1; --s) {
            store.trackOpenAttempt("sketch pad", std::nullopt, nowInMS() - s * 1000, rule);
        }
    }

    ApplicationRuleCheck& check() { return checks().applicationRuleCheck; }

    // The check on the application in front with no window on screen.
    bool checkWithoutWindows()
    {
        return runCheck([this](TickContext& tick) { return check().checkApplication(tick); }, WindowList {});
    }
};

TEST_F(ApplicationRules, RuleNamesAndTheDisplayNameCompareWithoutRegardToCase)
{
    struct Case {
        std::string entry;
        bool names;
    };
    const std::vector<Case> cases {
        { "sketch pad", true },
        { "Sketch Pad", true },
        { "SKETCH PAD", true },
        { "sketch", false },
        { "sketch pad ", false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            ApplicationRuleCheck::namesApplication(appRule("r", { "other", c.entry }), QStringLiteral("sketch pad")),
            c.names)
            << c.entry;
    }

    // A rule stored with capitals holds the application in a tick.
    start({ appRule("r1", { "Sketch Pad" }) });
    tick();
    EXPECT_EQ(textOf(shield()), QStringLiteral("You opened 'Sketch Pad' on your computer"));
}

TEST_F(ApplicationRules, AnOpeningRuleCoversEachWindowAtOnceAndAgainEveryMinute)
{
    TriggerBlockModel rule = appRule("r1", { "sketch pad" });
    rule.trigger.monitoring = "monitoring";
    start({ rule });
    front(editor, { 600, 190, 189.9 });

    tick();
    ASSERT_TRUE(shieldOver(40, editor));
    ASSERT_TRUE(shieldOver(41, editor));
    EXPECT_FALSE(shieldOver(42, editor));
    EXPECT_EQ(textOf(shield()), QStringLiteral("You opened 'Sketch Pad' on your computer"));
    EXPECT_EQ(host.count(QStringLiteral("create")), 2);
    EXPECT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[0], (FakeActivityRepository::Call { "sendOpenAppsStatistic", "r1" }));
    // One sample per rule and tick, not per window.
    EXPECT_EQ(samples("sketch pad", std::nullopt, "r1"), 1u);

    // The rest of the minute: the shields are only kept in front.
    tickEvery(1, 30);
    EXPECT_EQ(host.count(QStringLiteral("create")), 2);
    EXPECT_EQ(reports().size(), 2u);
    const qint64 firstKey = shield()->window->safeCacheID();

    // The next minute: placed again, not made again, and reported again.
    clock.advance(30s);
    tick();
    EXPECT_EQ(host.count(QStringLiteral("create")), 2);
    EXPECT_NE(shield()->window->safeCacheID(), firstKey);
    EXPECT_EQ(reports().size(), 4u);
}

TEST_F(ApplicationRules, TooLongAStayActsOnceTheSummedUseReachesTheLimit)
{
    struct Case {
        std::int64_t howLong;
        int secondsUsedBefore; // samples one second apart before the tick
        QString text; // empty: no shield
    };
    const std::vector<Case> cases {
        { 30, 1799, {} },
        { 30, 1800, "You've been using 'Sketch Pad' for more than 30 minutes" },
        { 1, 59, {} },
        { 1, 60, "You've been using 'Sketch Pad' for more than 1 minute" },
        { 0, 0, "You opened 'Sketch Pad' on your computer" },
        { -5, 0, "You opened 'Sketch Pad' on your computer" },
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.howLong);
        const std::string id = "r" + std::to_string(++round);
        TriggerBlockModel rule = appRule(id, { "sketch pad" }, SituationEnum::inAppsTooLong);
        rule.howLong = c.howLong;
        rule.trigger.monitoring = "monitoring";
        start({ rule });
        usedFor(id, c.secondsUsedBefore);
        const std::size_t reportsBefore = reports().size();

        tick();
        EXPECT_EQ(textOf(shield()), c.text);
        if (!c.text.isEmpty()) {
            ASSERT_EQ(reports().size(), reportsBefore + 1);
            const std::int64_t expected = c.howLong >= 1 ? std::int64_t(c.secondsUsedBefore) * 1000 : 0;
            EXPECT_EQ(reports().back(), (FakeActivityRepository::Call { "sendInAppsTooLongStatistic", id, expected }));
        } else {
            // Below the limit nothing is cached: the next tick looks again.
            EXPECT_EQ(reports().size(), reportsBefore);
            EXPECT_EQ(observer().safeElementsCache().size(), 0);
        }
        nextRound();
    }
}

TEST_F(ApplicationRules, AHugeTimeLimitNeverOverflowsAndIsNeverReached)
{
    EXPECT_EQ(RuleEvaluation::howLongInSeconds(std::numeric_limits<std::int64_t>::max()),
        std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(RuleEvaluation::howLongInSeconds(std::numeric_limits<std::int64_t>::max() / 60 + 1),
        std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(RuleEvaluation::howLongInSeconds(std::numeric_limits<std::int64_t>::min()),
        std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(RuleEvaluation::howLongInSeconds(30), 1800);

    TriggerBlockModel rule = appRule("r1", { "sketch pad" }, SituationEnum::inAppsTooLong);
    rule.howLong = std::numeric_limits<std::int64_t>::max();
    start({ rule });
    usedFor("r1", 600);
    tick();
    EXPECT_EQ(shield(), nullptr);
    EXPECT_TRUE(logs.contains("debug|Current time spent in seconds 600 for sketch pad"));
}

TEST_F(ApplicationRules, TooManyOpeningsActOnTheOpeningThatReachesTheLimit)
{
    TriggerBlockModel rule = appRule("r1", { "sketch pad" }, SituationEnum::openAppTooManyTimes);
    rule.openedApp = OpenedAppModel { 3, 0, "o" };
    rule.trigger.monitoring = "monitoring";
    start({ rule });

    // First opening, and a second one after a pause of more than ten seconds.
    tick();
    tickEvery(1, 3);
    tickEvery(11, 1);
    EXPECT_EQ(shield(), nullptr);
    EXPECT_TRUE(logs.contains("debug|Current open attempts 2 for sketch pad"));
    EXPECT_TRUE(reports().empty());

    // Ten seconds apart is still the same opening; eleven make the third.
    tickEvery(10, 1);
    EXPECT_EQ(shield(), nullptr);
    tickEvery(11, 1);
    EXPECT_EQ(textOf(shield()), QStringLiteral("'Sketch Pad' was opened more than 3 times"));
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0], (FakeActivityRepository::Call { "sendOpenAppTooManyTimesStatistic", "r1", 3 }));

    // Without its limit the rule acts at once.
    nextRound();
    TriggerBlockModel unlimited = appRule("r2", { "sketch pad" }, SituationEnum::openAppTooManyTimes);
    unlimited.trigger.monitoring = "monitoring";
    start({ unlimited });
    tick();
    EXPECT_EQ(textOf(shield()), QStringLiteral("You opened 'Sketch Pad' on your computer"));
    EXPECT_EQ(reports().back(), (FakeActivityRepository::Call { "sendOpenAppTooManyTimesStatistic", "r2", 0 }));
}

TEST_F(ApplicationRules, TheSwitchesDecideSamplingShieldsAndReports)
{
    struct Case {
        const char* name;
        bool blocking;
        bool monitoring;
        SituationEnum situation;
        bool blocker;
        bool monitor;
        bool sampled;
        bool shield;
        bool report;
    };
    const std::vector<Case> cases {
        { "blocks", true, false, SituationEnum::openApps, true, true, true, true, false },
        { "monitors openings only", false, true, SituationEnum::openApps, true, true, false, false, true },
        { "monitors a limit", false, true, SituationEnum::openAppTooManyTimes, true, true, true, false, true },
        { "blocks with the blocker off", true, false, SituationEnum::openApps, false, true, false, false, false },
        { "both, monitor off", true, true, SituationEnum::openApps, true, false, true, true, false },
        { "both, both on", true, true, SituationEnum::openApps, true, true, true, true, true },
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = "r" + std::to_string(++round);
        TriggerBlockModel rule = appRule(id, { "sketch pad" }, c.situation);
        rule.trigger.blocking = c.blocking ? std::optional<std::string>("b") : std::nullopt;
        rule.trigger.monitoring = c.monitoring ? std::optional<std::string>("m") : std::nullopt;
        start({ rule }, c.blocker, c.monitor);
        const std::size_t reportsBefore = reports().size();

        tick();
        EXPECT_EQ(samples("sketch pad", std::nullopt, id), c.sampled ? 1u : 0u);
        EXPECT_EQ(shield() != nullptr, c.shield);
        EXPECT_EQ(reports().size(), reportsBefore + (c.report ? 1 : 0));
        // Whatever it did, the window is decided for this minute.
        EXPECT_EQ(observer().safeElementsCache().size(), 1);

        nextRound();
    }
}

TEST_F(ApplicationRules, AnApplicationRuleInForceEndsTheTickWhateverItsWindowsOrSwitches)
{
    QStringList ran;
    const auto installWithKeywordProbes = [&] {
        ApplicationRuleCheck& appCheck = check();
        ObserverChecks checks;
        checks.checkApplication = [&appCheck](TickContext& tick) { return appCheck.checkApplication(tick); };
        checks.checkKeywords = [&](TickContext&) {
            ran.append(QStringLiteral("keywords"));
            return false;
        };
        observer().setChecks(std::move(checks));
    };
    installWithKeywordProbes();

    struct Case {
        const char* name;
        std::vector<double> heights;
        bool blocker;
        bool ruleInForce;
        bool keywordsRun;
    };
    const std::vector<Case> cases {
        { "small windows only", { 120, 189 }, true, true, false },
        { "blocker off, rule only blocks", { 600 }, false, true, false },
        { "no rule for the application", { 600 }, true, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ran.clear();
        front(editor, c.heights);
        start({ appRule("r1", { c.ruleInForce ? "sketch pad" : "other" }) }, c.blocker, true);
        tick();
        EXPECT_EQ(ran.contains(QStringLiteral("keywords")), c.keywordsRun);
        EXPECT_EQ(shield(), nullptr);
    }
    // Small windows: nothing sampled either.
    EXPECT_EQ(samples("sketch pad", std::nullopt, "r1"), 0u);
}

TEST_F(ApplicationRules, TheFirstRuleMakesTheShieldAndLaterRulesOnlyPlaceItAgain)
{
    TriggerBlockModel tooMany = appRule("r2", { "sketch pad" }, SituationEnum::openAppTooManyTimes);
    start({ appRule("r1", { "sketch pad" }), tooMany, appRule("r3", { "sketch pad" }) });
    tick();
    ASSERT_TRUE(shield());
    EXPECT_EQ(observer().blockedViews().containers().size(), 1u);
    EXPECT_EQ(textOf(shield()), QStringLiteral("You opened 'Sketch Pad' on your computer"));
    EXPECT_EQ(host.framesOf(shield()->window.get()).size(), 3);
    // Every rule was sampled, each under its own id.
    EXPECT_EQ(samples("sketch pad", std::nullopt, "r1"), 1u);
    EXPECT_EQ(samples("sketch pad", std::nullopt, "r2"), 1u);

    // While the shield is up no rule gathers time or openings.
    clock.advance(61s);
    tick();
    EXPECT_EQ(samples("sketch pad", std::nullopt, "r1"), 1u);
    EXPECT_TRUE(logs.contains("debug|Tracking for sketch pad is skipped because app is blocked"));
}

TEST_F(ApplicationRules, RulesOutOfForceOrSwitchedOffAreNotLookedAt)
{
    TriggerBlockModel switchedOff = appRule("off", { "sketch pad" });
    switchedOff.trigger.blocking.reset();
    TriggerBlockModel timedWithoutWindows = appRule("timed", { "sketch pad" });
    timedWithoutWindows.timeframe = TimeframeEnum::duringCertainTime;
    start({ switchedOff, timedWithoutWindows });
    EXPECT_FALSE(checkWithoutWindows());
    tick();
    EXPECT_EQ(shield(), nullptr);
    EXPECT_TRUE(store.buckets().empty());
}

TEST_F(ApplicationRules, ThisApplicationAndTheDeveloperToolsAreNeverChecked)
{
    for (const QString& id : { QStringLiteral("com.macos.Quellstay"), QStringLiteral("com.apple.dt.Xcode") }) {
        workspace.displayNames.insert(id, QStringLiteral("Sketch Pad"));
        front(id);
        start({ appRule("r1", { "sketch pad" }) });
        EXPECT_FALSE(checkWithoutWindows());
        tick();
        EXPECT_TRUE(observer().blockedViews().containers().empty());
    }
    // Nor is an application without a display name.
    workspace.displayNames.remove(editor);
    front(editor);
    start({ appRule("r1", { "" }) });
    EXPECT_FALSE(checkWithoutWindows());
}

TEST_F(ApplicationRules, WhenOneProcessOfAnApplicationQuitsOnlyItsShieldsGo)
{
    // Two processes of the editor (two windows of one application, each its own process), each
    // covered while it was in front.
    start({ appRule("r1", { "sketch pad" }) });
    const RunningApplication first = test::FakeWorkspace::app(pidOf(editor), editor, QStringLiteral("Sketch Pad"));
    const RunningApplication second
        = test::FakeWorkspace::app(pidOf(editor) + 1000, editor, QStringLiteral("Sketch Pad"));
    workspace.windows = QVariantList { test::FakeWorkspace::window(40, first.processIdentifier, QRectF(0, 0, 800, 600)),
        test::FakeWorkspace::window(41, second.processIdentifier, QRectF(900, 0, 800, 600)) };
    workspace.front = first;
    tick();
    workspace.front = second;
    tick();
    ASSERT_TRUE(shieldOver(40, editor));
    ASSERT_TRUE(shieldOver(41, editor));

    workspace.terminate(second);
    EXPECT_EQ(shieldOver(41, editor), nullptr);
    EXPECT_TRUE(shieldOver(40, editor));
    workspace.terminate(first);
    EXPECT_TRUE(observer().blockedViews().containers().empty());
}

TEST_F(ApplicationRules, AShieldFollowsItsWindowAtAnySizeAndGoesWhenTheWindowDoes)
{
    start({ appRule("r1", { "sketch pad" }) });
    front(editor, { 600, 600, 600 });
    tick();
    ASSERT_TRUE(shieldOver(40, editor));
    ASSERT_TRUE(shieldOver(41, editor));
    ASSERT_TRUE(shieldOver(42, editor));
    const TKBlockerWindow* covering = shieldOver(40, editor)->window.get();

    // Window 40 shrinks far below the candidate height, window 41 now belongs to another process
    // (it went, and its number was given to a new window) and window 42 is off screen (minimised):
    // the shield of 40 lies exactly over its small window, that of 41 goes, that of 42 stays for
    // when its window comes back.
    const qint64 pid = pidOf(editor);
    workspace.windows = QVariantList { test::FakeWorkspace::window(40, pid, QRectF(300, 200, 120, 40)),
        test::FakeWorkspace::window(41, pid + 1, QRectF(100, 50, 800, 600)) };
    tick();
    ASSERT_TRUE(shieldOver(40, editor));
    EXPECT_EQ(shieldOver(40, editor)->window.get(), covering);
    EXPECT_EQ(host.framesOf(covering).last(), QRectF(300, 200, 120, 40));
    EXPECT_EQ(shieldOver(41, editor), nullptr);
    EXPECT_TRUE(shieldOver(42, editor));
    EXPECT_EQ(host.count(QStringLiteral("close")), 1);

    // Held small, moved, grown again: the same shield follows it tick after tick, and never goes.
    for (const QRectF bounds : { QRectF(300, 200, 120, 40), QRectF(320, 210, 300, 80), QRectF(100, 50, 800, 600),
             QRectF(100, 50, 800, 100) }) {
        clock.advance(5s);
        workspace.windows = QVariantList { test::FakeWorkspace::window(40, pid, bounds) };
        tick();
        ASSERT_TRUE(shieldOver(40, editor));
        EXPECT_EQ(shieldOver(40, editor)->window.get(), covering);
        EXPECT_EQ(host.framesOf(covering).last(), bounds);
    }
    EXPECT_EQ(host.count(QStringLiteral("close")), 1);

    // Its process ends: it goes.
    workspace.terminate(*workspace.front);
    EXPECT_EQ(shieldOver(40, editor), nullptr);
}

TEST_F(ApplicationRules, CloseEndsTheApplicationAndItsQuitTakesTheShields)
{
    start({ appRule("r1", { "sketch pad" }) });
    tick();
    pressClose(shield());
    EXPECT_EQ(workspace.terminationRequests, QList<qint64> { pidOf(editor) });
    EXPECT_TRUE(logs.contains("debug|☠️ The app org.example.SketchPad forced to be terminated"));
    // The shield stays until the quit is reported.
    EXPECT_TRUE(shield());
    workspace.terminate(*workspace.front);
    EXPECT_EQ(shield(), nullptr);

    workspace.acceptsTermination = false;
    ApplicationRuleCheck::closeAppBlocker(workspace, *workspace.front, editor);
    EXPECT_TRUE(
        logs.contains("warning|It looks like app is terminated already, you have to manually cleanup everything."));
}

// The engine starts on the protection kept on disk and is restarted, or left running, as the
// service's answer reaches the store: a window reported under a rule is not reported again in the
// same minute, whatever road the answer takes, and is reported again in the next minute.
TEST_F(ApplicationRules, AWindowIsReportedOnceAMinuteAcrossTheRestartsOfTheServicesAnswer)
{
    NetworkClient client; // never reached: the test sets the store's values
    BlockerRepository blockerRepository { client };
    TriggerBlocksRepository triggersRepository { client };
    BlockerConfigStore configStore { blockerRepository, triggersRepository };
    ObservationRestarter restarter { configStore, *service };
    const auto config
        = [](const char* json) { return decodeJson<TriggerBlockerConfig>(parseJson(std::string_view(json))); };
    const auto rules = [] {
        TriggerBlockModel rule = appRule("r1", { "sketch pad" });
        rule.trigger.monitoring = "monitoring";
        return SharedList<TriggerBlockModel> { rule };
    };
    const char* bothOn = R"({"deactivated":{}})";

    struct Case {
        std::string name;
        // What the service's answer does to the store, as new objects with the same rule.
        std::function<void()> answer;
        int restarts;
    };
    const std::vector<Case> cases {
        { "the same rules again",
            [&] {
                const BlockerConfigStore::ChangeGroup changes(configStore);
                configStore.setBlockerConfig(config(bothOn));
                configStore.setCustomTriggers(rules());
            },
            0 },
        { "the same rule with another word",
            [&] {
                const BlockerConfigStore::ChangeGroup changes(configStore);
                configStore.setBlockerConfig(config(bothOn));
                configStore.setCustomTriggers(rules());
                configStore.setBlockedWords({ WordModel { "w1", "casino" } });
            },
            1 },
        { "the rule alone, then the rest",
            [&] {
                configStore.setCustomTriggers({});
                configStore.setCustomTriggers(rules());
            },
            2 },
        { "protection off, then on",
            [&] {
                configStore.setBlockerConfig(
                    config(R"({"deactivated":{"blocking":"2024-01-01","monitoring":"2024-01-01"}})"));
                configStore.setBlockerConfig(config(bothOn));
            },
            2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextRound();
        front(editor);
        // The protection kept on disk starts the engine.
        {
            const BlockerConfigStore::ChangeGroup changes(configStore);
            configStore.setBlockerConfig(config(bothOn));
            configStore.setCustomTriggers(rules());
            configStore.setBlockedWords({});
        }
        ASSERT_TRUE(observer().isObserving());
        const std::size_t before = reports().size();
        tick();
        ASSERT_TRUE(shield());
        ASSERT_EQ(reports().size(), before + 1);

        QSignalSpy restarted(&restarter, &ObservationRestarter::restarted);
        c.answer();
        EXPECT_EQ(restarted.count(), c.restarts);
        ASSERT_TRUE(observer().isObserving());
        tickEvery(1, 4);
        EXPECT_TRUE(shield());
        EXPECT_EQ(reports().size(), before + 1);

        clock.advance(1min);
        tick();
        EXPECT_EQ(reports().size(), before + 2);
    }
}

} // namespace
} // namespace qst
