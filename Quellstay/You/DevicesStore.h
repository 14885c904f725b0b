#pragma once

#include "Quellstay/You/DeviceSettings.h"

#include "QSTRepository/Account/DeviceModel.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <optional>
#include <vector>

namespace qst {

class DevicesRepositoryProtocol;

// The account's devices and device limit as last loaded from the service: the device source of
// the device management page. It loads when asked (the page's appearance, after a deletion);
// every assignment is announced, equal values included.
//
// Main thread only. The repository must outlive the store.
class DevicesStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

public:
    using SettingsLoader = std::function<QCoro::Task<DeviceSettings>()>;

    DevicesStore(DevicesRepositoryProtocol& repository, SettingsLoader loadSettings, QObject* parent = nullptr);

    const std::vector<DeviceModel>& devices() const { return devices_; }
    // None until the limit has loaded once.
    const std::optional<DeviceSettings>& deviceSettings() const { return deviceSettings_; }
    bool isLoading() const { return isLoading_; }
    DevicesRepositoryProtocol& repository() { return repository_; }

    // Loads the devices, then the limit, with isLoading raised meanwhile. What loads is published
    // at once; a failure keeps the earlier value and is raised unchanged (a failed device list
    // loads no limit).
    QCoro::Task<void> reload();
    // Forgets everything loaded (log-out).
    void clear();

signals:
    void devicesChanged();
    void deviceSettingsChanged();
    void isLoadingChanged(bool isLoading);

private:
    void setLoading(bool isLoading);

    DevicesRepositoryProtocol& repository_;
    SettingsLoader loadSettings_;
    std::vector<DeviceModel> devices_;
    std::optional<DeviceSettings> deviceSettings_;
    bool isLoading_ = false;
    int runningLoads_ = 0;
};

} // namespace qst
