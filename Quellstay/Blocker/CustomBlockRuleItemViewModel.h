#pragma once

#include "Quellstay/Blocker/RuleRowModel.h"

#include "QSTRepository/Protection/TriggerBlockModel.h"

#include <functional>

namespace qst {

class BlockerConfigStore;

// The row of one custom application or website rule: its name as title, its first website (or
// nothing) as description, and the switches as the store's settings and the rule's own switches
// make them when the row is built. A row is never refreshed: a new list of rules makes new rows.
class CustomBlockRuleItemViewModel : public RuleRowModel {
    Q_OBJECT

public:
    using Toggle = std::function<void(CustomBlockRuleItemViewModel&)>;

    CustomBlockRuleItemViewModel(QString title, QString description, State state, TriggerBlockModel triggerBlockModel,
        Toggle onBlockToggle, Toggle onMonitorToggle, QObject* parent = nullptr);

    // The rule as the store held it when the row was built.
    const TriggerBlockModel& triggerBlockModel() const { return triggerBlockModel_; }

    QString ruleId() const override;
    QString ruleName() const override;
    QString timerText() const override;

    // The switches of `rule` under the store's current settings: a switch is on only while its
    // protection is active and the rule's own switch is present; Block can be used only while
    // blocking is active and the rule carries its blocker data, Monitor while monitoring is active.
    static State stateOf(const TriggerWrapperModel& trigger, bool isBlockerActive, bool isMonitorActive);

    // The one builder of rule rows.
    static CustomBlockRuleItemViewModel* makeCustomBlockRuleItem(const TriggerBlockModel& rule,
        const BlockerConfigStore& store, Toggle onBlockToggle, Toggle onMonitorToggle, QObject* parent = nullptr);

private:
    TriggerBlockModel triggerBlockModel_;
};

} // namespace qst
