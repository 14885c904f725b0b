#include "Quellstay/Blocker/CustomTriggerWordViewModel.h"

#include "Quellstay/Blocker/ProtectionStatus.h"
#include "Quellstay/Stores/BlockerConfigStore.h"

#include <utility>

namespace qst {

CustomTriggerWordViewModel::CustomTriggerWordViewModel(QString title, QString description, State state,
    CustomTriggerWordDataModel customTriggerWord, Toggle onBlockToggle, Toggle onMonitorToggle, QObject* parent)
    : RuleRowModel(std::move(title), std::move(description), state, reaction(this, std::move(onBlockToggle)),
        reaction(this, std::move(onMonitorToggle)), parent),
      customTriggerWord_(std::move(customTriggerWord))
{
}

QString CustomTriggerWordViewModel::ruleId() const
{
    return QString::fromStdString(customTriggerWord_.trigger.id);
}

QString CustomTriggerWordViewModel::ruleName() const
{
    return QString::fromStdString(customTriggerWord_.trigger.word);
}

QString CustomTriggerWordViewModel::timerText() const
{
    return QStringLiteral("Timer: All day");
}

RuleRowModel::State CustomTriggerWordViewModel::stateOf(
    const CustomTriggerWordDataModel& word, bool isBlockerActive, bool isMonitorActive)
{
    return ProtectionStatus::rowState(word.blocking.has_value(), word.blockerData.has_value(),
        word.monitoring.has_value(), isBlockerActive, isMonitorActive);
}

CustomTriggerWordViewModel* CustomTriggerWordViewModel::makeCustomTriggerWordItem(
    const CustomTriggerWordDataModel& word, const BlockerConfigStore& store, Toggle onBlockToggle,
    Toggle onMonitorToggle, QObject* parent)
{
    return new CustomTriggerWordViewModel(QString::fromStdString(word.trigger.word), QString(),
        stateOf(word, ProtectionStatus::isBlockerActive(store), ProtectionStatus::isMonitorActive(store)), word,
        std::move(onBlockToggle), std::move(onMonitorToggle), parent);
}

} // namespace qst
