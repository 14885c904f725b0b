#include "Quellstay/Blocker/RuleRowModel.h"

#include <utility>

namespace qst {

RuleRowModel::RuleRowModel(QString title, QString description, State state, std::function<void()> onBlockToggle,
    std::function<void()> onMonitorToggle, QObject* parent)
    : QObject(parent),
      onBlockToggle_(std::move(onBlockToggle)),
      onMonitorToggle_(std::move(onMonitorToggle)),
      title_(std::move(title)),
      description_(std::move(description)),
      state_(state)
{
}

void RuleRowModel::setIsExpanded(bool isExpanded)
{
    isExpanded_ = isExpanded;
    emit isExpandedChanged();
}

void RuleRowModel::setBlockToggle(bool isBlocked)
{
    state_.isBlocked = isBlocked;
    emit isBlockedChanged();
    if (onBlockToggle_) {
        onBlockToggle_();
    }
}

void RuleRowModel::setMonitorToggle(bool isMonitored)
{
    state_.isMonitored = isMonitored;
    emit isMonitoredChanged();
    if (onMonitorToggle_) {
        onMonitorToggle_();
    }
}

void RuleRowModel::restore(const State& state)
{
    state_ = state;
    emit isBlockedChanged();
    emit isBlockerEnabledChanged();
    emit isMonitoredChanged();
    emit isMonitorEnabledChanged();
}

} // namespace qst
