#include "EngineCheckFixture.h"

namespace qst {
namespace {

using test::appRule;
using test::FakeAccessibilityReader;
using test::siteRule;

class EngineTick : public test::EngineCheckFixture { };

TEST_F(EngineTick, ARuleThatHoldsTheFrontApplicationEndsTheTickBeforeTheWordChecks)
{
    struct Case {
        const char* name;
        QString front;
        std::vector<TriggerBlockModel> rules;
        bool blocker;
        bool wordChecksRan;
    };
    TriggerBlockModel monitoringOnly = appRule("app", { "sketch pad" });
    monitoringOnly.trigger.blocking.reset();
    monitoringOnly.trigger.monitoring = "m";
    const std::vector<Case> cases {
        { "a website rule holds the browser", safari, { siteRule("site", { "news.test" }), appRule("a", { "safari" }) },
            true, false },
        { "an application rule holds the application", editor, { appRule("app", { "sketch pad" }) }, true, false },
        { "a rule the switches keep from acting still holds it", editor, { appRule("app", { "sketch pad" }) }, false,
            false },
        { "a monitoring rule with the monitor on holds it", editor, { monitoringOnly }, false, false },
        { "no rule holds the application", editor, { appRule("app", { "other" }) }, true, true },
        { "no rule for the site", safari, { siteRule("site", { "other.test" }) }, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextRound();
        activeTab(QStringLiteral("https://news.test/"));
        ax = FakeAccessibilityReader {};
        front(c.front);
        const AccessibilityElement window = ax.addWindow(ax.application(pidOf(c.front)), QStringLiteral("W"), 40);
        ax.add(window, QStringLiteral("T"),
            { .role = FakeAccessibilityReader::text(QStringLiteral("AXStaticText")),
                .value = FakeAccessibilityReader::text(QStringLiteral("casino")) });
        CustomTriggerWordDataModel custom;
        custom.trigger.word = "casino";
        start(c.rules, c.blocker, true, { WordModel { "w", "casino" } }, {}, { custom }, false, false);
        tick();
        // Both word checks found the word and decided the window (one key each); the window's
        // text was read once for both.
        EXPECT_EQ(ax.readsOf(QStringLiteral("AXValue")).count(QStringLiteral("T")), c.wordChecksRan ? 1 : 0);
        EXPECT_EQ(observer().safeElementsCache().size(), c.wordChecksRan ? 2 : 1);
    }
    // Where a website rule held the browser, the application rule on it was never sampled.
    EXPECT_EQ(samples("safari", std::nullopt, "a"), 0u);
}

} // namespace
} // namespace qst
