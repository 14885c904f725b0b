#include "Quellstay/You/DataUseRowListModel.h"

namespace qst {

DataUseRowListModel::DataUseRowListModel(const DataUseStrings& strings, QObject* parent)
    : QAbstractListModel(parent), rows_(strings.paragraphs())
{
}

int DataUseRowListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant DataUseRowListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const auto& [title, description] = rows_[std::size_t(index.row())];
    switch (role) {
    case TitleRole:
        return title;
    case DescriptionRole:
        return description;
    default:
        return {};
    }
}

QHash<int, QByteArray> DataUseRowListModel::roleNames() const
{
    return { { TitleRole, "title" }, { DescriptionRole, "description" } };
}

} // namespace qst
