#include "Quellstay/Blocker/BlockerTabNavigationFlow.h"

namespace qst {

BlockerTabNavigationFlow::BlockerTabNavigationFlow(QObject* parent) : QAbstractListModel(parent)
{
}

BlockerTabNavigationFlow& BlockerTabNavigationFlow::shared()
{
    static BlockerTabNavigationFlow flow;
    return flow;
}

void BlockerTabNavigationFlow::push(BlockerDestination destination)
{
    const int row = depth();
    beginInsertRows({}, row, row);
    path_.push_back(std::move(destination));
    endInsertRows();
    emit depthChanged();
}

void BlockerTabNavigationFlow::push(BlockerDestination::Kind kind)
{
    push(BlockerDestination { kind, std::nullopt });
}

void BlockerTabNavigationFlow::pushEditing(const QString& ruleId)
{
    push(BlockerDestination { BlockerDestination::Kind::selectAppsOrWebsitesPage, ruleId.toStdString() });
}

void BlockerTabNavigationFlow::pop()
{
    if (path_.size() > 1) {
        truncate(path_.size() - 1);
    }
}

void BlockerTabNavigationFlow::cutBack()
{
    truncate(std::min<std::size_t>(path_.size(), 1));
}

void BlockerTabNavigationFlow::showMainPageIfEmpty()
{
    if (path_.empty()) {
        push(BlockerDestination::Kind::blockerMainPage);
    }
}

void BlockerTabNavigationFlow::truncate(std::size_t size)
{
    if (size >= path_.size()) {
        return;
    }
    beginRemoveRows({}, int(size), depth() - 1);
    path_.resize(size);
    endRemoveRows();
    emit depthChanged();
}

QString BlockerTabNavigationFlow::title(const BlockerDestination& destination)
{
    if (destination.kind == BlockerDestination::Kind::blockerMainPage) {
        return {};
    }
    return QString::fromLatin1(destination.ruleId ? editCustomRuleTitle : addCustomRuleTitle);
}

int BlockerTabNavigationFlow::kindAt(int row) const
{
    return data(index(row), KindRole).toInt();
}

QString BlockerTabNavigationFlow::titleAt(int row) const
{
    return data(index(row), TitleRole).toString();
}

int BlockerTabNavigationFlow::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : depth();
}

QVariant BlockerTabNavigationFlow::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= depth()) {
        return {};
    }
    const BlockerDestination& destination = path_[std::size_t(index.row())];
    switch (role) {
    case KindRole:
        return int(destination.kind);
    case RuleIdRole:
        return QString::fromStdString(destination.ruleId.value_or(std::string()));
    case HasRuleIdRole:
        return destination.ruleId.has_value();
    case TitleRole:
        return title(destination);
    default:
        return {};
    }
}

QHash<int, QByteArray> BlockerTabNavigationFlow::roleNames() const
{
    return { { KindRole, "kind" }, { RuleIdRole, "ruleId" }, { HasRuleIdRole, "hasRuleId" }, { TitleRole, "title" } };
}

} // namespace qst
