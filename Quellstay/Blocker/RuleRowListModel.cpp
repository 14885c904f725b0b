#include "Quellstay/Blocker/RuleRowListModel.h"

#include <utility>

namespace qst {

RuleRowListModel::RuleRowListModel(QObject* parent) : QAbstractListModel(parent)
{
}

void RuleRowListModel::replace(std::vector<RuleRowModel*> rows)
{
    beginResetModel();
    std::vector<RuleRowModel*> old = std::exchange(rows_, std::move(rows));
    // Owned by the list: QML never takes over (and collects) a row that has a parent.
    for (RuleRowModel* row : rows_) {
        row->setParent(this);
    }
    endResetModel();
    // The views let go of their delegates on the reset, some of them later: the old rows go
    // after them, so that no delegate outlives the row it shows.
    for (RuleRowModel* row : old) {
        row->deleteLater();
    }
    emit countChanged();
}

int RuleRowListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant RuleRowListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    RuleRowModel* row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case RowRole:
        return QVariant::fromValue(static_cast<QObject*>(row));
    case RowIdRole:
        return row->rowId();
    case Qt::DisplayRole:
    case TitleRole:
        return row->title();
    case DescriptionRole:
        return row->description();
    case RuleIdRole:
        return row->ruleId();
    case RuleNameRole:
        return row->ruleName();
    case TimerTextRole:
        return row->timerText();
    default:
        return {};
    }
}

QHash<int, QByteArray> RuleRowListModel::roleNames() const
{
    return { { RowRole, "row" }, { RowIdRole, "rowId" }, { TitleRole, "title" }, { DescriptionRole, "description" },
        { RuleIdRole, "ruleId" }, { RuleNameRole, "ruleName" }, { TimerTextRole, "timerText" } };
}

} // namespace qst
