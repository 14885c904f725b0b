#include "Quellstay/Blocker/CustomBlockRuleItemViewModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qst {
namespace {

TEST(RuleRowModel, ASwitchStoresItsValueBeforeTellingTheOwnerEvenWhenUnchanged)
{
    std::vector<bool> seen;
    CustomBlockRuleItemViewModel row(
        QStringLiteral("r"), QString(), { false, true, false, true }, TriggerBlockModel(),
        [&seen](CustomBlockRuleItemViewModel& r) { seen.push_back(r.isBlocked()); }, nullptr);
    QSignalSpy announced(&row, &RuleRowModel::isBlockedChanged);

    row.setBlockToggle(true);
    row.setBlockToggle(true);
    EXPECT_EQ(seen, (std::vector<bool> { true, true }));
    EXPECT_EQ(announced.count(), 2);

    // Without an owner's reaction the switch only changes.
    row.setMonitorToggle(true);
    EXPECT_TRUE(row.isMonitored());
    EXPECT_EQ(seen.size(), 2u);
}

TEST(RuleRowModel, EveryRowHasItsOwnIdentity)
{
    const TriggerBlockModel rule;
    CustomBlockRuleItemViewModel a(QString(), QString(), {}, rule, nullptr, nullptr);
    CustomBlockRuleItemViewModel b(QString(), QString(), {}, rule, nullptr, nullptr);
    EXPECT_NE(a.id(), b.id());
    EXPECT_FALSE(a.isExpanded());
}

} // namespace
} // namespace qst
