#include "Quellstay/You/DeviceListModel.h"

#include "Quellstay/You/ManageDevicesStrings.h"

#include <QDateTime>
#include <QLocale>

namespace qst {

DeviceListModel::DeviceListModel(QObject* parent) : QAbstractListModel(parent)
{
}

void DeviceListModel::setDevices(std::vector<DeviceModel> devices)
{
    beginResetModel();
    devices_ = std::move(devices);
    endResetModel();
}

std::optional<DeviceModel> DeviceListModel::deviceAt(int row) const
{
    if (row < 0 || row >= rowCount()) {
        return std::nullopt;
    }
    return devices_[std::size_t(row)];
}

QString DeviceListModel::icon(QSTClientEnum client)
{
    switch (client) {
    case QSTClientEnum::android:
    case QSTClientEnum::ios:
        return QStringLiteral("phone-icon-2");
    case QSTClientEnum::windows:
    case QSTClientEnum::web:
    case QSTClientEnum::macos:
        break;
    }
    return QStringLiteral("pc-icon");
}

QString DeviceListModel::lastUsed(const std::optional<Clock::TimePoint>& lastSeen, const QString& notAvailable)
{
    if (!lastSeen) {
        return notAvailable;
    }
    const auto milliseconds
        = std::chrono::duration_cast<std::chrono::milliseconds>(lastSeen->time_since_epoch()).count();
    // The user's locale and time zone: an abbreviated month and the day without a leading zero.
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(milliseconds).toLocalTime(), QStringLiteral("MMM d"));
}

bool DeviceListModel::isActive(const DeviceModel& device)
{
    return device.appStatus == activeStatus;
}

int DeviceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(devices_.size());
}

QVariant DeviceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    static const ManageDevicesStrings strings;
    const DeviceModel& device = devices_[std::size_t(index.row())];
    switch (role) {
    case RecordIdRole:
        return QString::fromStdString(device.id);
    case NameRole:
        return QString::fromStdString(device.platform.deviceModelName);
    case LastUsedRole:
        return lastUsed(device.lastSeen, strings.notAvailableText);
    case IconRole:
        return icon(device.platform.client);
    case IsActiveRole:
        return isActive(device);
    case ShowsDividerRole:
        // No divider under the row of the last device's record.
        return device.id != devices_.back().id;
    default:
        return {};
    }
}

QHash<int, QByteArray> DeviceListModel::roleNames() const
{
    return {
        { RecordIdRole, "recordId" },
        { NameRole, "name" },
        { LastUsedRole, "lastUsed" },
        { IconRole, "icon" },
        { IsActiveRole, "isActive" },
        { ShowsDividerRole, "showsDivider" },
    };
}

} // namespace qst
