#pragma once

#include "QSTRepository/Account/DeviceModel.h"
#include "QSTRepository/Protection/SafeWallApprovalRequest.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace qst {

// The account's devices as the rest of the application holds them. Device ids are a device's own
// identifier (DeviceModel::deviceID), not the service's record id.
class DevicesRepositoryProtocol {
public:
    virtual ~DevicesRepositoryProtocol() = default;

    virtual QCoro::Task<std::vector<DeviceModel>> fetchOwnDevices() = 0;
    virtual QCoro::Task<void> setDeviceInactive(std::string deviceId) = 0;
    virtual QCoro::Task<void> deleteDevice(std::string deviceId, std::optional<SafeWallApprovalRequest> approvalRequest)
        = 0;
};

} // namespace qst
