#include "QSTToolKit/CustomTabBar/CustomTabBarModel.h"

namespace qst {

CustomTabBarModel::CustomTabBarModel(QObject* parent) : QAbstractListModel(parent)
{
}

void CustomTabBarModel::setTitles(const QStringList& value)
{
    if (value == titles_) {
        return;
    }
    beginResetModel();
    titles_ = value;
    endResetModel();
    emit titlesChanged();
}

void CustomTabBarModel::setIcons(const QStringList& value)
{
    if (value == icons_) {
        return;
    }
    icons_ = value;
    emit iconsChanged();
    if (!titles_.isEmpty()) {
        emit dataChanged(index(0), index(rowCount() - 1), { IconRole });
    }
}

void CustomTabBarModel::select(int index)
{
    if (index < 0 || index >= rowCount() || index == selectedIndex_) {
        return;
    }
    const int previous = selectedIndex_;
    selectedIndex_ = index;
    emit dataChanged(this->index(previous), this->index(previous), { SelectedRole });
    emit dataChanged(this->index(index), this->index(index), { SelectedRole });
    emit selectedIndexChanged();
}

int CustomTabBarModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant CustomTabBarModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    switch (role) {
    case TitleRole:
    case Qt::DisplayRole:
        return titles_.at(index.row());
    case IconRole:
        return icons_.value(index.row());
    case SelectedRole:
        return index.row() == selectedIndex_;
    default:
        return {};
    }
}

QHash<int, QByteArray> CustomTabBarModel::roleNames() const
{
    return { { TitleRole, "title" }, { IconRole, "iconName" }, { SelectedRole, "selected" } };
}

} // namespace qst
