#pragma once

#include "Quellstay/SafeWall/SafeWallGateHandler.h"
#include "Quellstay/You/DeviceListModel.h"
#include "Quellstay/You/ManageDevicesStrings.h"

#include "QSTRepository/Account/DeviceModel.h"
#include "QSTRepository/Account/RestrictRequest.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace qst {

class DevicesStore;
class SafeWallActionCatalog;
class SafeWallConfigStore;

// The device management page: the account's devices against its device limit, and the deletion
// of a device. Deleting weakens protection, so it is never done here: it is handed to the Safe
// Wall gate, which runs it (with the approval request when a partner must approve); once the
// service has deleted the device the list is loaded again. A removal that a partner approved
// later (or that the service approved at the end of a wait) is made by the service: its decision
// loads the list again too, so that an open page follows it.
//
// One instance lives as long as the process. Main thread only; the stores and the catalog must
// outlive it.
class ManageDevicesViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application and handed to the pages")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QAbstractItemModel* devices READ devices CONSTANT)
    // The summary bar: active devices against the limit. Until the limit has loaded the bar is
    // neutral and shows no limit.
    Q_PROPERTY(int activeCount READ activeCount NOTIFY summaryChanged)
    Q_PROPERTY(int deviceLimit READ deviceLimit NOTIFY summaryChanged)
    Q_PROPERTY(bool isLimitKnown READ isLimitKnown NOTIFY summaryChanged)
    Q_PROPERTY(bool isWithinLimit READ isWithinLimit NOTIFY summaryChanged)
    Q_PROPERTY(QString limitText READ limitText NOTIFY summaryChanged)
    Q_PROPERTY(qst::ManageDevicesStrings strings READ strings CONSTANT)

public:
    ManageDevicesViewModel(SafeWallConfigStore& safeWallConfigStore, DevicesStore& devicesStore,
        const SafeWallActionCatalog& catalog, QObject* parent = nullptr);

    // Opens the gate for a deletion; empty until the main window installs it.
    SafeWallGateHandler navigateToSafeWall;

    // Hands the deletion of `device` to the gate (nothing without a Safe Wall configuration or
    // a gate). Never fails.
    QCoro::Task<void> deleteDevice(DeviceModel device);
    // A row's delete button: deleteDevice for the row's device, in a task of its own.
    Q_INVOKABLE void deleteDeviceAt(int row);
    // The page appears: the devices and the limit load again. A failure is logged and the page
    // keeps what it shows.
    Q_INVOKABLE void pageDidAppear();
    // A decision on one of the user's requests has arrived (the decision card shows it): an
    // approved removal of a device loads the devices again, as pageDidAppear does. Other
    // decisions change no device and load nothing.
    void decisionArrived(const RestrictRequest& request);

    bool isLoading() const { return isLoading_; }
    QAbstractItemModel* devices() { return &rows_; }
    const DeviceListModel& rows() const { return rows_; }
    int activeCount() const;
    int deviceLimit() const;
    bool isLimitKnown() const;
    bool isWithinLimit() const;
    // "/" and the limit; "/–" until it has loaded.
    QString limitText() const;
    const ManageDevicesStrings& strings() const { return strings_; }
    DevicesStore& devicesStore() { return devicesStore_; }

signals:
    void isLoadingChanged(bool isLoading);
    void summaryChanged();

private:
    void setLoading(bool isLoading);
    QCoro::Task<void> reloadLogged();

    SafeWallConfigStore& safeWallConfigStore_;
    DevicesStore& devicesStore_;
    const SafeWallActionCatalog& catalog_;
    DeviceListModel rows_;
    ManageDevicesStrings strings_;
    bool isLoading_ = false;
};

} // namespace qst
