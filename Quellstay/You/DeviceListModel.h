#pragma once

#include "QSTRepository/Account/DeviceModel.h"
#include "QSTRepository/Account/QSTClientEnum.h"

#include <QAbstractListModel>

#include <optional>
#include <vector>

namespace qst {

// The rows of the device management page, one per device in the service's order, rebuilt from
// the whole list each time. A row shows the model name, the last use ("MMM d" in the user's
// locale and time zone, or "N/A"), an icon by client kind, and whether the device is active
// (appStatus exactly "active"). Main thread only.
class DeviceListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        RecordIdRole = Qt::UserRole + 1,
        NameRole,
        LastUsedRole,
        IconRole,
        IsActiveRole,
        ShowsDividerRole, // every row but the last
    };

    static constexpr const char* activeStatus = "active";

    explicit DeviceListModel(QObject* parent = nullptr);

    void setDevices(std::vector<DeviceModel> devices);
    const std::vector<DeviceModel>& devices() const { return devices_; }
    // The device of a row; none outside the rows.
    std::optional<DeviceModel> deviceAt(int row) const;

    // "pc-icon" for computers and the web, "phone-icon-2" for phones.
    static QString icon(QSTClientEnum client);
    // The last use as the page shows it; `notAvailable` without a date.
    static QString lastUsed(const std::optional<Clock::TimePoint>& lastSeen, const QString& notAvailable);
    static bool isActive(const DeviceModel& device);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<DeviceModel> devices_;
};

} // namespace qst
