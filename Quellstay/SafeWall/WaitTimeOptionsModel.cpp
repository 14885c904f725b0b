#include "Quellstay/SafeWall/WaitTimeOptionsModel.h"

#include "Quellstay/SafeWall/SafeWallWaitTime.h"

#include <utility>

namespace qst {

WaitTimeOptionsModel::WaitTimeOptionsModel(std::vector<std::int64_t> minutes, QObject* parent)
    : QAbstractListModel(parent), minutes_(std::move(minutes))
{
}

int WaitTimeOptionsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(minutes_.size());
}

QVariant WaitTimeOptionsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const std::int64_t minutes = minutes_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case minutesRole:
        return static_cast<qlonglong>(minutes);
    case Qt::DisplayRole:
    case textRole:
        return SafeWallWaitTime::text(minutes);
    default:
        return {};
    }
}

QHash<int, QByteArray> WaitTimeOptionsModel::roleNames() const
{
    return { { minutesRole, "minutes" }, { textRole, "text" } };
}

} // namespace qst
