#include "BlockerTestSupport.h"

#include "Quellstay/Blocker/CustomTriggerWordViewModel.h"

#include <gtest/gtest.h>

#include <array>

namespace qst {
namespace {

using namespace test;

// Three words whose own switches differ: all on, blocking without its data, none.
const std::string kWords = customWordsDocument("cw-1",
    { customWordJson("d-1", "casino", R"("blocking":"","blockerData":"b","monitoring":"",)"),
        customWordJson("d-2", "dice", R"("blocking":"",)"), customWordJson("d-3", "poker") });

using Flags = std::array<bool, 4>; // isBlocked, isBlockerEnabled, isMonitored, isMonitorEnabled

Flags flagsOf(const RuleRowModel& row)
{
    return { row.isBlocked(), row.isBlockerEnabled(), row.isMonitored(), row.isMonitorEnabled() };
}

class CustomTriggerWordRowTest : public BlockTabTest {
protected:
    void fillWords(const std::string& config)
    {
        serveRefresh(config, {}, kWords);
        await(blockerStore.fetchConfig());
        service.clearRequests();
    }
};

TEST_F(CustomTriggerWordRowTest, SwitchesFollowTheWordOnlyWhileItsProtectionIsActive)
{
    struct Case {
        const char* name;
        std::string config;
        std::array<Flags, 3> rows; // casino, dice, poker
    };
    const std::vector<Case> cases {
        { "both active", kBothActive,
            { Flags { true, true, true, true }, Flags { true, false, false, true },
                Flags { false, false, false, true } } },
        // Blocking off: no Block switch is on or usable; Monitor is usable on every word, and on
        // only where the word monitors.
        { "monitor only", kMonitorOnly,
            { Flags { false, false, true, true }, Flags { false, false, false, true },
                Flags { false, false, false, true } } },
        { "both off", kBothOff,
            { Flags { false, false, false, false }, Flags { false, false, false, false },
                Flags { false, false, false, false } } },
    };
    for (const Case& c : cases) {
        fillWords(c.config);
        const auto rows = viewModel->customWordsTriggers();
        ASSERT_EQ(rows.size(), 3u) << c.name;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(flagsOf(*rows[i]), c.rows[i]) << c.name << ", row " << i;
            EXPECT_FALSE(rows[i]->isExpanded()) << c.name;
        }
    }
}

TEST_F(CustomTriggerWordRowTest, ARowShowsItsWordActsAllDayAndDeletesByTheWordsIdAndText)
{
    fillWords(kBothActive);
    const auto rows = viewModel->customWordsTriggers();
    ASSERT_EQ(rows.size(), 3u);
    const CustomTriggerWordViewModel& dice = *rows[1];
    EXPECT_EQ(dice.title(), QStringLiteral("dice"));
    EXPECT_EQ(dice.description(), QString());
    EXPECT_EQ(dice.timerText(), QStringLiteral("Timer: All day"));
    // The delete button hands over the word's own id and its text, not the document's id.
    EXPECT_EQ(dice.ruleId(), QStringLiteral("w-d-2"));
    EXPECT_EQ(dice.ruleName(), QStringLiteral("dice"));
    EXPECT_EQ(dice.customTriggerWord().id, "d-2");
    EXPECT_NE(rows[0]->id(), rows[1]->id());
}

TEST(CustomTriggerWordViewModel, ASwitchStoresItsValueBeforeTheOwnersReactionSeesTheRow)
{
    CustomTriggerWordDataModel word;
    word.trigger.word = "casino";
    std::vector<std::pair<bool, bool>> seen; // (isBlocked, isMonitored) as each reaction saw them
    const CustomTriggerWordViewModel::Toggle record
        = [&seen](CustomTriggerWordViewModel& row) { seen.emplace_back(row.isBlocked(), row.isMonitored()); };
    CustomTriggerWordViewModel row(
        QStringLiteral("casino"), QString(), { false, true, false, true }, word, record, record);

    row.setBlockToggle(true);
    row.setMonitorToggle(true);
    row.setMonitorToggle(true); // the same value still reaches the owner
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>> { { true, false }, { true, true }, { true, true } }));

    CustomTriggerWordViewModel alone(QStringLiteral("dice"), QString(), {}, word, nullptr, nullptr);
    alone.setBlockToggle(true);
    EXPECT_TRUE(alone.isBlocked()) << "without an owner the switch only changes";
}

} // namespace
} // namespace qst
