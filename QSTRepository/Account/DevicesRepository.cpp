#include "QSTRepository/Account/DevicesRepository.h"

#include "QSTRepository/Account/DevicesApiClient.h"

namespace qst {

DevicesRepository::DevicesRepository(NetworkClientProtocol& network)
    : DevicesRepository(std::make_unique<DevicesApiClient>(network))
{
}

DevicesRepository::DevicesRepository(std::unique_ptr<DevicesApiClientProtocol> client) : client_(std::move(client))
{
}

QCoro::Task<std::vector<DeviceModel>> DevicesRepository::fetchOwnDevices()
{
    return client_->fetchOwnDevices();
}

QCoro::Task<void> DevicesRepository::setDeviceInactive(std::string deviceId)
{
    return client_->setDeviceInactive(std::move(deviceId));
}

QCoro::Task<void> DevicesRepository::deleteDevice(
    std::string deviceId, std::optional<SafeWallApprovalRequest> approvalRequest)
{
    return client_->deleteDevice(std::move(deviceId), std::move(approvalRequest));
}

} // namespace qst
