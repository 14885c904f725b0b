#pragma once

#include "QSTNetwork/NetworkClientProtocol.h"
#include "QSTRepository/Account/DevicesApiClientProtocol.h"
#include "QSTRepository/Account/DevicesRepositoryProtocol.h"

#include <memory>

namespace qst {

// Forwards every call to its devices client; results and failures pass on unchanged. Keeps no
// copy of the device list.
class DevicesRepository final : public DevicesRepositoryProtocol {
public:
    // A repository over a devices client of its own on `network`.
    explicit DevicesRepository(NetworkClientProtocol& network);
    explicit DevicesRepository(std::unique_ptr<DevicesApiClientProtocol> client);

    QCoro::Task<std::vector<DeviceModel>> fetchOwnDevices() override;
    QCoro::Task<void> setDeviceInactive(std::string deviceId) override;
    QCoro::Task<void> deleteDevice(
        std::string deviceId, std::optional<SafeWallApprovalRequest> approvalRequest) override;

private:
    std::unique_ptr<DevicesApiClientProtocol> client_;
};

} // namespace qst
