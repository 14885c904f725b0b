#include "Quellstay/Blocker/CustomBlockRuleItemViewModel.h"

#include "Quellstay/Blocker/ProtectionStatus.h"
#include "Quellstay/Stores/BlockerConfigStore.h"

#include <utility>

namespace qst {

CustomBlockRuleItemViewModel::CustomBlockRuleItemViewModel(QString title, QString description, State state,
    TriggerBlockModel triggerBlockModel, Toggle onBlockToggle, Toggle onMonitorToggle, QObject* parent)
    : RuleRowModel(std::move(title), std::move(description), state, reaction(this, std::move(onBlockToggle)),
        reaction(this, std::move(onMonitorToggle)), parent),
      triggerBlockModel_(std::move(triggerBlockModel))
{
}

QString CustomBlockRuleItemViewModel::ruleId() const
{
    return QString::fromStdString(triggerBlockModel_.id);
}

QString CustomBlockRuleItemViewModel::ruleName() const
{
    return QString::fromStdString(triggerBlockModel_.trigger.triggers.name);
}

QString CustomBlockRuleItemViewModel::timerText() const
{
    return QStringLiteral("Timer: ") + QString::fromStdString(triggerBlockModel_.summaryText());
}

RuleRowModel::State CustomBlockRuleItemViewModel::stateOf(
    const TriggerWrapperModel& trigger, bool isBlockerActive, bool isMonitorActive)
{
    return ProtectionStatus::rowState(trigger.blocking.has_value(), trigger.blockerData.has_value(),
        trigger.monitoring.has_value(), isBlockerActive, isMonitorActive);
}

CustomBlockRuleItemViewModel* CustomBlockRuleItemViewModel::makeCustomBlockRuleItem(const TriggerBlockModel& rule,
    const BlockerConfigStore& store, Toggle onBlockToggle, Toggle onMonitorToggle, QObject* parent)
{
    const auto& sites = rule.trigger.triggers.siteUrls;
    return new CustomBlockRuleItemViewModel(QString::fromStdString(rule.trigger.triggers.name),
        sites.empty() ? QString() : QString::fromStdString(sites.front()),
        stateOf(rule.trigger, ProtectionStatus::isBlockerActive(store), ProtectionStatus::isMonitorActive(store)), rule,
        std::move(onBlockToggle), std::move(onMonitorToggle), parent);
}

} // namespace qst
