#include "Quellstay/Engine/Checks/WebsiteRuleCheck.h"

#include "EngineCheckFixture.h"

namespace qst {
namespace {

using namespace std::chrono_literals;
using test::appRule;
using test::FakeActivityRepository;
using test::FakeAppleScriptRunner;
using test::siteRule;

class WebsiteRules : public test::EngineCheckFixture {
protected:
    WebsiteRules() { activeTab(QStringLiteral("https://news.test/today?x=1")); }

    const BlockerViewContainer* shield() { return shieldOver(40, safari); }

    // Fills the usage history of `rule` on Safari and `site` with one sample a second over the last
    // `seconds` seconds.
    void visitedFor(const std::string& rule, const std::string& site, int seconds)
    {
        for (int s = seconds; s >= 1; --s) {
            store.trackOpenAttempt("safari", site, nowInMS() - s * 1000, rule);
        }
    }

    WebsiteRuleCheck& check() { return checks().websiteRuleCheck; }
    bool checkNow()
    {
        return runCheck([this](TickContext& tick) { return check().checkWebHost(tick); });
    }
};

TEST_F(WebsiteRules, ARuleHoldsForEveryHostThatContainsOneOfItsWebsitesInExactCase)
{
    struct Case {
        std::string site;
        const char* host;
        bool holds;
    };
    const std::vector<Case> cases {
        { "news.test", "news.test", true },
        { "news.test", "m.news.test", true },
        { "news.test", "news.test.other.example", true },
        { "News.test", "news.test", false },
        { "news.test", "news.tes", false },
        { "", "news.test", false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            WebsiteRuleCheck::namesHost(siteRule("r", { "other.test", c.site }), QString::fromLatin1(c.host)), c.holds)
            << c.site << " in " << c.host;
    }
}

TEST_F(WebsiteRules, TheHostIsTakenFromTheActiveTabsAddress)
{
    struct Case {
        const char* address;
        std::optional<QString> host;
    };
    const std::vector<Case> cases {
        { "https://news.test/today?x=1", QStringLiteral("news.test") },
        { "http://user@m.news.test:8080/", QStringLiteral("m.news.test") },
        { "https://xn--bcher-kva.test/", QStringLiteral("xn--bcher-kva.test") },
        { "news.test", std::nullopt },
        { "about:blank", std::nullopt },
        { "file:///home/me/page.html", std::nullopt },
        { "https://news test/", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WebsiteRuleCheck::hostOf(QString::fromLatin1(c.address)), c.host) << c.address;
    }
}

TEST_F(WebsiteRules, AnOpeningRuleCoversTheFirstWindowOncePerMinuteAndEndsTheTick)
{
    TriggerBlockModel rule = siteRule("r1", { "news.test" });
    rule.trigger.monitoring = "monitoring";
    // An application rule on the browser never runs while a website rule holds it.
    start({ rule, appRule("app", { "safari" }) });
    front(safari, { 100, 600, 700 });

    tick();
    EXPECT_EQ(runner.scripts.size(), 1);
    EXPECT_TRUE(runner.scripts[0].contains(QStringLiteral("tell application \"Safari\"")));
    const BlockerViewContainer* covered = shieldOver(41, safari);
    ASSERT_TRUE(covered);
    EXPECT_EQ(textOf(covered), QStringLiteral("Access to 'news.test' is currently blocked"));
    EXPECT_EQ(covered->blockedURL, QStringLiteral("news.test"));
    EXPECT_EQ(shieldOver(42, safari), nullptr);
    EXPECT_EQ(samples("safari", "news.test", "r1"), 1u);
    EXPECT_EQ(samples("safari", std::nullopt, "app"), 0u);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0], (FakeActivityRepository::Call { "sendOpenAppsStatistic", "r1" }));

    // Sampled every tick; acted on once a minute.
    tickEvery(1, 5);
    EXPECT_EQ(host.count(QStringLiteral("create")), 1);
    EXPECT_EQ(reports().size(), 1u);
    clock.advance(1min);
    tick();
    EXPECT_EQ(host.count(QStringLiteral("create")), 1);
    EXPECT_EQ(reports().size(), 2u);
    EXPECT_EQ(samples("safari", std::nullopt, "app"), 0u);
}

TEST_F(WebsiteRules, OnlyTheFirstRuleThatHoldsIsSampledAndApplied)
{
    TriggerBlockModel later = siteRule("r2", { "news.test" });
    later.trigger.monitoring = "m";
    TriggerBlockModel notNow = siteRule("r0", { "news.test" });
    notNow.timeframe = TimeframeEnum::duringCertainTime;
    start({ notNow, siteRule("r1", { "other.test", "news" }), later });
    tick();
    EXPECT_EQ(samples("safari", "news.test", "r1"), 1u);
    EXPECT_EQ(samples("safari", "news.test", "r2"), 0u);
    EXPECT_EQ(samples("safari", "news.test", "r0"), 0u);
    EXPECT_TRUE(shield());
    EXPECT_TRUE(reports().empty());
}

TEST_F(WebsiteRules, EachHostAndBrowserIsCountedApart)
{
    TriggerBlockModel counted = siteRule("r1", { "news.test" }, SituationEnum::openAppTooManyTimes);
    counted.trigger.monitoring = "m";
    counted.trigger.blocking.reset();
    start({ counted }, false, true);
    activeTab(QStringLiteral("https://a.news.test/"));
    tick();
    activeTab(QStringLiteral("https://b.news.test/"));
    tickEvery(1, 2);
    front(chrome);
    tickEvery(1, 1);
    EXPECT_EQ(samples("safari", "a.news.test", "r1"), 1u);
    EXPECT_EQ(samples("safari", "b.news.test", "r1"), 2u);
    EXPECT_EQ(samples("google chrome", "b.news.test", "r1"), 1u);
}

TEST_F(WebsiteRules, LimitsActOnceReachedWithTheirOwnTexts)
{
    struct Case {
        SituationEnum situation;
        std::int64_t howLong;
        std::int64_t maxAttempts; // 0: no openedApp
        int secondsVisitedBefore;
        QString text; // empty: no shield
        FakeActivityRepository::Call report;
    };
    const std::vector<Case> cases {
        { SituationEnum::inAppsTooLong, 30, 0, 1799, {}, {} },
        { SituationEnum::inAppsTooLong, 30, 0, 1800, "You've been on 'news.test' for more than 30 minutes",
            { "sendInAppsTooLongStatistic", "", 1'800'000 } },
        { SituationEnum::inAppsTooLong, 1, 0, 60, "You've been on 'news.test' for more than 1 minute",
            { "sendInAppsTooLongStatistic", "", 60'000 } },
        { SituationEnum::inAppsTooLong, 0, 0, 0, "Access to 'news.test' is currently blocked",
            { "sendInAppsTooLongStatistic", "", 0 } },
        { SituationEnum::openAppTooManyTimes, 0, 3, 0, {}, {} },
        { SituationEnum::openAppTooManyTimes, 0, 1, 0, "'news.test' was visited more than 1 times",
            { "sendOpenAppTooManyTimesStatistic", "", 1 } },
    };
    int round = 0;
    for (const Case& c : cases) {
        const std::string id = "r" + std::to_string(++round);
        SCOPED_TRACE(id);
        TriggerBlockModel rule = siteRule(id, { "news.test" }, c.situation);
        rule.howLong = c.howLong;
        if (c.maxAttempts > 0) {
            rule.openedApp = OpenedAppModel { c.maxAttempts, 0, "o" };
        }
        rule.trigger.monitoring = "m";
        start({ rule });
        visitedFor(id, "news.test", c.secondsVisitedBefore);
        const std::size_t before = reports().size();

        // Below a limit the rule still holds the browser, and nothing is cached.
        EXPECT_TRUE(checkNow());
        EXPECT_EQ(textOf(shield()), c.text);
        if (c.text.isEmpty()) {
            EXPECT_EQ(reports().size(), before);
            EXPECT_EQ(observer().safeElementsCache().size(), 0);
        } else {
            FakeActivityRepository::Call expected = c.report;
            expected.resourceId = id;
            ASSERT_EQ(reports().size(), before + 1);
            EXPECT_EQ(reports().back(), expected);
        }
        nextRound();
    }
}

TEST_F(WebsiteRules, ThirdVisitReachesALimitOfThree)
{
    TriggerBlockModel rule = siteRule("r1", { "news.test" }, SituationEnum::openAppTooManyTimes);
    rule.openedApp = OpenedAppModel { 3, 0, "o" };
    start({ rule });
    tick();
    tickEvery(11, 1);
    EXPECT_EQ(shield(), nullptr);
    EXPECT_TRUE(logs.contains("debug|Current open attempts 2 for news.test in safari"));
    tickEvery(11, 1);
    EXPECT_EQ(textOf(shield()), QStringLiteral("'news.test' was visited more than 3 times"));

    // While the shield is up the visit is not sampled.
    tickEvery(11, 1);
    EXPECT_EQ(samples("safari", "news.test", "r1"), 3u);
    EXPECT_TRUE(logs.contains("debug|Tracking for safari and host news.test is skipped because website is blocked"));
}

TEST_F(WebsiteRules, TheSwitchesDecideWhatARuleDoesAndItHoldsTheBrowserWhatever)
{
    struct Case {
        const char* name;
        bool blocking;
        bool monitoring;
        bool blocker;
        bool monitor;
        bool sampled;
        bool shield;
        bool report;
    };
    const std::vector<Case> cases {
        { "monitors openings", false, true, true, true, false, false, true },
        { "blocks with the blocker off", true, false, false, true, false, false, false },
        { "blocks and monitors, monitor off", true, true, true, false, true, true, false },
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = "r" + std::to_string(++round);
        TriggerBlockModel rule = siteRule(id, { "news.test" });
        rule.trigger.blocking = c.blocking ? std::optional<std::string>("b") : std::nullopt;
        rule.trigger.monitoring = c.monitoring ? std::optional<std::string>("m") : std::nullopt;
        start({ rule, appRule("app", { "safari" }) }, c.blocker, c.monitor);
        const std::size_t before = reports().size();
        tick();
        EXPECT_EQ(samples("safari", "news.test", id), c.sampled ? 1u : 0u);
        EXPECT_EQ(shield() != nullptr, c.shield);
        EXPECT_EQ(reports().size(), before + (c.report ? 1 : 0));
        EXPECT_EQ(observer().safeElementsCache().size(), 1);
        // The application rule on the browser did not run.
        EXPECT_EQ(samples("safari", std::nullopt, "app"), 0u);
        nextRound();
    }
}

TEST_F(WebsiteRules, WithoutATallWindowTheVisitIsSampledAndTheTickGoesOn)
{
    QStringList ran;
    ObserverChecks checks;
    checks.checkWebHost = [this](TickContext& tick) { return check().checkWebHost(tick); };
    checks.checkApplication = [&](TickContext&) {
        ran.append(QStringLiteral("app"));
        return false;
    };
    observer().setChecks(std::move(checks));
    start({ siteRule("r1", { "news.test" }) });

    front(safari, { 150 });
    tick();
    EXPECT_EQ(ran, QStringList { "app" });
    EXPECT_EQ(samples("safari", "news.test", "r1"), 1u);
    EXPECT_EQ(shieldOver(40, safari), nullptr);

    // The first tall window is the one covered.
    ran.clear();
    front(safari, { 150, 600, 600 });
    tickEvery(1, 1);
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(shieldOver(41, safari));
    EXPECT_EQ(shieldOver(42, safari), nullptr);
}

TEST_F(WebsiteRules, BrowsersWithoutAReadableAddressNeverHaveWebsiteRules)
{
    start({ siteRule("r1", { "news.test" }) });
    for (const char* id :
        { "company.thebrowser.Browser", "com.operasoftware.Opera", "com.vivaldi.Vivaldi", "org.mozilla.firefox" }) {
        front(QString::fromLatin1(id));
        EXPECT_FALSE(checkNow());
        EXPECT_FALSE(checkNow());
        EXPECT_TRUE(runner.scripts.isEmpty());
        // Said when it starts, not again on every check while it goes on.
        const std::string warning = std::string("warning|⚠️ Can't get active url for bundleID: ") + id;
        const auto all = logs.lines();
        EXPECT_EQ(std::count(all.begin(), all.end(), warning), 1) << id;
    }

    // An address that the browser cannot give, or that names no host.
    front(safari);
    for (const AppleScriptResult& answer : { FakeAppleScriptRunner::nothing(),
             FakeAppleScriptRunner::text("about:blank"), AppleScriptResult::error(QStringLiteral("not allowed")) }) {
        runner.answer = answer;
        EXPECT_FALSE(checkNow());
    }
    EXPECT_TRUE(store.buckets().empty());

    // An application that is no browser is never asked.
    runner.scripts.clear();
    front(editor);
    EXPECT_FALSE(checkNow());
    EXPECT_TRUE(runner.scripts.isEmpty());
}

TEST_F(WebsiteRules, CloseClosesTheSitesTabsAndTakesItsShields)
{
    start({ siteRule("r1", { "news.test" }) });
    front(safari, { 600 });
    tick();
    ASSERT_TRUE(shield());

    runner.scripts.clear();
    runner.results.enqueue(FakeAppleScriptRunner::windows({
        { QStringLiteral("https://news.test/a"), QStringLiteral("https://renews.test/") },
        { QStringLiteral("https://m.news.test/b") },
    }));
    runner.results.enqueue(FakeAppleScriptRunner::integer(2));
    pressClose(shield());
    ASSERT_EQ(runner.scripts.size(), 2);
    EXPECT_TRUE(runner.scripts[1].contains(QStringLiteral("close tab 1 of window 2")));
    EXPECT_TRUE(runner.scripts[1].contains(QStringLiteral("close tab 1 of window 1")));
    EXPECT_FALSE(runner.scripts[1].contains(QStringLiteral("renews")));
    EXPECT_EQ(shield(), nullptr);
    test::drainEvents();
}

TEST_F(WebsiteRules, LeavingTheSiteInTheCoveredTabKeepsTheShieldAndItsClose)
{
    start({ siteRule("r1", { "news.test" }) });
    tick();
    ASSERT_TRUE(shield());
    const TKBlockerWindow* window = shield()->window.get();

    // The covered tab goes to a site without a rule: nothing lifts the shield but its Close.
    activeTab(QStringLiteral("https://allowed.test/"));
    clock.advance(1min);
    tickEvery(1, 3);
    ASSERT_TRUE(shield());
    EXPECT_EQ(shield()->window.get(), window);
    EXPECT_EQ(textOf(shield()), QStringLiteral("Access to 'news.test' is currently blocked"));
    EXPECT_EQ(host.count(QStringLiteral("create")), 1);
    EXPECT_EQ(samples("safari", "allowed.test", "r1"), 0u);

    // Close still closes the tabs of the site it was made for.
    runner.scripts.clear();
    runner.results.enqueue(FakeAppleScriptRunner::windows(
        { { QStringLiteral("https://allowed.test/"), QStringLiteral("https://news.test/b") } }));
    runner.results.enqueue(FakeAppleScriptRunner::integer(1));
    pressClose(shield());
    ASSERT_EQ(runner.scripts.size(), 2);
    EXPECT_TRUE(runner.scripts[1].contains(QStringLiteral("close tab 2 of window 1")));
    EXPECT_FALSE(runner.scripts[1].contains(QStringLiteral("close tab 1 of window 1")));
    EXPECT_EQ(shield(), nullptr);
    test::drainEvents();
}

TEST_F(WebsiteRules, AWindowWithAShieldKeepsItAndItsTextWhileTheReportStillGoes)
{
    TriggerBlockModel first = siteRule("r1", { "news.test" });
    TriggerBlockModel second = siteRule("r2", { "other.test" });
    second.trigger.monitoring = "m";
    start({ first, second });
    tick();
    const TKBlockerWindow* window = shield()->window.get();

    activeTab(QStringLiteral("https://other.test/"));
    tickEvery(1, 1);
    EXPECT_EQ(observer().blockedViews().containers().size(), 1u);
    EXPECT_EQ(shield()->window.get(), window);
    EXPECT_EQ(textOf(shield()), QStringLiteral("Access to 'news.test' is currently blocked"));
    EXPECT_EQ(shield()->blockedURL, QStringLiteral("news.test"));
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].resourceId, "r2");
}

} // namespace
} // namespace qst
