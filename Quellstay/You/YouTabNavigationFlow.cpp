#include "Quellstay/You/YouTabNavigationFlow.h"

namespace qst {

YouTabNavigationFlow::YouTabNavigationFlow(QObject* parent) : QAbstractListModel(parent)
{
}

YouTabDestination::Kind YouTabNavigationFlow::currentKind() const
{
    return path_.empty() ? YouTabDestination::Kind::youMain : path_.back().kind;
}

QString YouTabNavigationFlow::currentTitle() const
{
    return title(currentKind());
}

void YouTabNavigationFlow::push(YouTabDestination::Kind kind)
{
    const int row = depth();
    beginInsertRows({}, row, row);
    path_.push_back(YouTabDestination { kind });
    endInsertRows();
    emit depthChanged();
}

void YouTabNavigationFlow::removeLast()
{
    if (path_.empty()) {
        return;
    }
    const int row = depth() - 1;
    beginRemoveRows({}, row, row);
    path_.pop_back();
    endRemoveRows();
    emit depthChanged();
}

QString YouTabNavigationFlow::title(YouTabDestination::Kind kind)
{
    switch (kind) {
    case YouTabDestination::Kind::manageDevices:
        return QString::fromLatin1(manageDevicesTitle);
    case YouTabDestination::Kind::dataUse:
        return QString::fromLatin1(dataUseTitle);
    case YouTabDestination::Kind::youMain:
        break;
    }
    return {};
}

int YouTabNavigationFlow::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : depth();
}

QVariant YouTabNavigationFlow::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= depth()) {
        return {};
    }
    const YouTabDestination& destination = path_[std::size_t(index.row())];
    switch (role) {
    case KindRole:
        return int(destination.kind);
    case TitleRole:
        return title(destination.kind);
    default:
        return {};
    }
}

QHash<int, QByteArray> YouTabNavigationFlow::roleNames() const
{
    return { { KindRole, "kind" }, { TitleRole, "title" } };
}

} // namespace qst
