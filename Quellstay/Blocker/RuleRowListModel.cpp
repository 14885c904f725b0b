#include "Quellstay/Blocker/RuleRowListModel.h"

#include <utility>

namespace qst {

RuleRowListModel::RuleRowListModel(QObject* parent) : QAbstractListModel(parent)
{
}

RuleRowListModel::~RuleRowListModel()
{
    for (RuleRowModel* row : rows_) {
        delete row;
    }
    for (const QPointer<RuleRowModel>& row : retired_) {
        delete row.data();
    }
}

void RuleRowListModel::replace(std::vector<RuleRowModel*> rows)
{
    beginResetModel();
    std::erase_if(retired_, [](const QPointer<RuleRowModel>& row) { return row.isNull(); });
    for (RuleRowModel* row : rows_) {
        row->deleteLater();
        retired_.emplace_back(row);
    }
    rows_ = std::move(rows);
    for (RuleRowModel* row : rows_) {
        row->setParent(nullptr);
    }
    endResetModel();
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
    default:
        return {};
    }
}

QHash<int, QByteArray> RuleRowListModel::roleNames() const
{
    return { { RowRole, "row" }, { RowIdRole, "rowId" }, { TitleRole, "title" }, { DescriptionRole, "description" } };
}

} // namespace qst
