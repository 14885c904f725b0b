#include "EngineCheckFixture.h"

namespace qst {
namespace {

using namespace std::chrono_literals;
using test::appRule;
using test::FakeAccessibilityReader;
using test::FakeAppleScriptRunner;
using test::siteRule;

TriggerBlockModel monitored(TriggerBlockModel rule)
{
    rule.trigger.monitoring = "monitoring";
    return rule;
}

class ShieldAfterClose : public test::EngineCheckFixture {
protected:
    // Safari in front, its window 40 showing `address` in its active tab and `text` on its page.
    void safariShows(const QString& address, const QString& text)
    {
        ax = FakeAccessibilityReader {};
        front(safari);
        activeTab(address);
        const AccessibilityElement window = ax.addWindow(ax.application(pidOf(safari)), QStringLiteral("W"), 40);
        ax.add(window, QStringLiteral("T"),
            { .role = FakeAccessibilityReader::text(QStringLiteral("AXStaticText")),
                .value = FakeAccessibilityReader::text(text) });
    }

    // Presses Close on the shield over window 40; the browser closes the tab it is asked to.
    void closeTheShield()
    {
        runner.results.enqueue(FakeAppleScriptRunner::windows({ { QStringLiteral("https://news.test/casino") } }));
        runner.results.enqueue(FakeAppleScriptRunner::integer(1));
        pressClose(shieldOver(40, safari));
        runner.results.clear();
    }
};

// A window decided with a shield in this minute, whose shield its Close took away, shows the same
// thing again (the site opened again in the tab, or a tab of it that Close left open): it is
// shielded again at the next tick, whichever check decided it, and not reported again before the
// minute turns.
TEST_F(ShieldAfterClose, TheWindowIsShieldedAgainAtOnceAndReportedOncePerMinute)
{
    CustomTriggerWordDataModel custom;
    custom.trigger.word = "casino";
    custom.blocking = "b";
    custom.monitoring = "m";
    custom.blockerData = "custom-casino";
    struct Case {
        const char* name;
        std::vector<TriggerBlockModel> rules;
        std::vector<WordModel> words;
        std::vector<CustomTriggerWordDataModel> customWords;
        // The tab shows this address when the window is first shielded, then `later` while the
        // deciding check holds the window (and when Close is pressed).
        QString first;
        QString later;
        QString text;
        std::size_t reports;
    };
    const QString site = QStringLiteral("https://news.test/casino");
    const QString allowed = QStringLiteral("https://allowed.test/");
    const std::vector<Case> cases {
        { "a website rule", { monitored(siteRule("site", { "news.test" })) }, {}, {}, site, site,
            QStringLiteral("Access to 'news.test' is currently blocked"), 1 },
        { "a trigger word in the page", {}, { WordModel { "casino-word", "casino" } }, {}, site, site,
            QStringLiteral("We detected 'casino' on 'Safari'"), 1 },
        { "a custom word in the page", {}, {}, { custom }, site, site,
            QStringLiteral("We detected 'casino' on 'Safari'"), 1 },
        // The application rule holds the browser under the site's shield; that shield's Close
        // closes the site's tabs and takes the shield away, and the browser is still ruled.
        { "an application rule on the browser",
            { monitored(siteRule("site", { "news.test" })), monitored(appRule("app", { "safari" })) }, {}, {}, site,
            allowed, QStringLiteral("You opened 'Safari' on "), 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextRound();
        repository.calls.clear();
        safariShows(c.first, QStringLiteral("casino"));
        start(c.rules, true, true, c.words, {}, c.customWords, true, true);
        tick();
        ASSERT_TRUE(shieldOver(40, safari));
        activeTab(c.later);
        tickEvery(1, 1);
        ASSERT_EQ(reports().size(), c.reports);
        const qsizetype created = host.count(QStringLiteral("create"));

        closeTheShield();
        ASSERT_EQ(shieldOver(40, safari), nullptr);

        // The next tick covers the window again, with the shield of the check that decided it.
        tickEvery(1, 1);
        ASSERT_TRUE(shieldOver(40, safari));
        EXPECT_TRUE(textOf(shieldOver(40, safari)).startsWith(c.text)) << textOf(shieldOver(40, safari)).toStdString();
        EXPECT_EQ(host.count(QStringLiteral("create")), created + 1);

        // Ticks under the shield keep it; nothing is reported again in the minute.
        tickEvery(1, 3);
        EXPECT_EQ(host.count(QStringLiteral("create")), created + 1);
        EXPECT_EQ(reports().size(), c.reports);

        // The minute turns: the window is decided, and reported, again.
        clock.advance(1min);
        tick();
        EXPECT_EQ(reports().size(), c.reports + 1);
        EXPECT_EQ(host.count(QStringLiteral("create")), created + 1);
    }
}

// A window decided without a shield (a safe word, or with the shields switched off) is not read
// again in the minute: only a decision that put a shield over the window is looked at again once
// the shield has gone.
TEST_F(ShieldAfterClose, AWindowDecidedWithoutAShieldIsNotReadAgainInTheMinute)
{
    struct Case {
        const char* name;
        QString text;
        bool adultBlocker;
    };
    const std::vector<Case> cases {
        { "a safe word", QStringLiteral("casino recipe"), true },
        { "a trigger word with the shields off", QStringLiteral("casino"), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextRound();
        safariShows(QStringLiteral("https://news.test/page"), c.text);
        start({}, true, true, { WordModel { "casino-word", "casino" } }, { WordModel { "safe", "recipe" } }, {},
            c.adultBlocker, true);
        for (int i = 0; i < 4; ++i) {
            clock.advance(1s);
            runCheck([this](TickContext& tick) { return checks().triggerWordCheck.checkKeywords(tick); });
        }
        EXPECT_EQ(ax.readsOf(QStringLiteral("AXValue")).count(QStringLiteral("T")), 1);
        EXPECT_EQ(shieldOver(40, safari), nullptr);
    }
}

} // namespace
} // namespace qst
