#include "Quellstay/You/ManageDevicesViewModel.h"

#include "Quellstay/SafeWall/SafeWallGuard.h"
#include "Quellstay/You/DevicesStore.h"

#include "QSTRepository/Account/DevicesRepositoryProtocol.h"
#include "QSTShared/Log.h"

#include <QPointer>

#include <algorithm>

namespace qst {

namespace {

// The guarded deletion as the gate runs it: the device by its own identifier, then the list
// again. Each failure reaches the gate unchanged; a refused deletion reloads nothing.
QCoro::Task<void> deleteAndReload(
    DevicesStore* store, std::string deviceId, std::optional<SafeWallApprovalRequest> approvalRequest)
{
    co_await store->repository().deleteDevice(std::move(deviceId), std::move(approvalRequest));
    co_await store->reload();
}

} // namespace

ManageDevicesViewModel::ManageDevicesViewModel(SafeWallConfigStore& safeWallConfigStore, DevicesStore& devicesStore,
    const SafeWallActionCatalog& catalog, QObject* parent)
    : QObject(parent), safeWallConfigStore_(safeWallConfigStore), devicesStore_(devicesStore), catalog_(catalog)
{
    rows_.setDevices(devicesStore_.devices());
    connect(&devicesStore_, &DevicesStore::devicesChanged, this, [this] {
        rows_.setDevices(devicesStore_.devices());
        emit summaryChanged();
    });
    connect(&devicesStore_, &DevicesStore::deviceSettingsChanged, this, &ManageDevicesViewModel::summaryChanged);
    // The page's spinner follows the store's loads.
    connect(&devicesStore_, &DevicesStore::isLoadingChanged, this, &ManageDevicesViewModel::setLoading);
}

QCoro::Task<void> ManageDevicesViewModel::deleteDevice(DeviceModel device)
{
    setLoading(true);
    DevicesStore* store = &devicesStore_;
    const std::string deviceId = device.deviceID;
    SafeWallGuard::Change change { [store, deviceId](std::optional<SafeWallApprovalRequest> approvalRequest) {
                                      return deleteAndReload(store, deviceId, std::move(approvalRequest));
                                  },
        std::nullopt };
    SafeWallGuard::guard(safeWallConfigStore_, navigateToSafeWall, catalog_, std::move(change));
    setLoading(false);
    co_return;
}

void ManageDevicesViewModel::deleteDeviceAt(int row)
{
    if (const std::optional<DeviceModel> device = rows_.deviceAt(row)) {
        auto task = deleteDevice(*device);
    }
}

void ManageDevicesViewModel::pageDidAppear()
{
    auto task = reloadLogged();
}

void ManageDevicesViewModel::decisionArrived(const RestrictRequest& request)
{
    if (request.method == RestrictRequestMethod::deleteDevice && request.status == RestrictMeStatus::approved) {
        auto task = reloadLogged();
    }
}

QCoro::Task<void> ManageDevicesViewModel::reloadLogged()
{
    try {
        co_await devicesStore_.reload();
    } catch (const std::exception& error) {
        QST_LOG_WARNING("The devices could not be loaded: {}", error.what());
    }
}

int ManageDevicesViewModel::activeCount() const
{
    const auto& devices = devicesStore_.devices();
    return int(std::count_if(devices.begin(), devices.end(), &DeviceListModel::isActive));
}

int ManageDevicesViewModel::deviceLimit() const
{
    const auto& settings = devicesStore_.deviceSettings();
    return settings ? int(settings->totalAllowedDevices) : 0;
}

bool ManageDevicesViewModel::isLimitKnown() const
{
    return devicesStore_.deviceSettings().has_value();
}

bool ManageDevicesViewModel::isWithinLimit() const
{
    return activeCount() < deviceLimit();
}

QString ManageDevicesViewModel::limitText() const
{
    return isLimitKnown() ? QStringLiteral("/%1").arg(deviceLimit()) : QStringLiteral("/–");
}

void ManageDevicesViewModel::setLoading(bool isLoading)
{
    isLoading_ = isLoading;
    emit isLoadingChanged(isLoading);
}

} // namespace qst
