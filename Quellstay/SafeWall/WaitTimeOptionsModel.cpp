#include "Quellstay/SafeWall/WaitTimeOptionsModel.h"

#include "Quellstay/SafeWall/SafeWallWaitTime.h"

#include <algorithm>
#include <utility>

namespace qst {

WaitTimeOptionsModel::WaitTimeOptionsModel(std::vector<std::int64_t> minutes, QObject* parent)
    : QAbstractListModel(parent), offered_(std::move(minutes)), shown_(offered_)
{
}

void WaitTimeOptionsModel::setCurrent(std::int64_t minutes)
{
    std::vector<std::int64_t> shown = offered_;
    if (std::find(shown.begin(), shown.end(), minutes) == shown.end()) {
        // Before the first longer wait offered.
        shown.insert(
            std::find_if(shown.begin(), shown.end(), [&](std::int64_t offered) { return offered > minutes; }), minutes);
    }
    if (shown == shown_) {
        current_ = minutes;
        if (!shown_.empty()) {
            emit dataChanged(index(0), index(rowCount() - 1), { isCurrentRole });
        }
        return;
    }
    beginResetModel();
    shown_ = std::move(shown);
    current_ = minutes;
    endResetModel();
}

int WaitTimeOptionsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant WaitTimeOptionsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const std::int64_t minutes = shown_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case minutesRole:
        return static_cast<qlonglong>(minutes);
    case Qt::DisplayRole:
    case textRole:
        return SafeWallWaitTime::text(minutes);
    case isCurrentRole:
        return minutes == current_;
    default:
        return {};
    }
}

QHash<int, QByteArray> WaitTimeOptionsModel::roleNames() const
{
    return { { minutesRole, "minutes" }, { textRole, "text" }, { isCurrentRole, "isCurrent" } };
}

} // namespace qst
