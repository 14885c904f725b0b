#pragma once

#include "QSTNetwork/NetworkClientProtocol.h"
#include "QSTRepository/Account/DevicesApiClientProtocol.h"

namespace qst {

// The HTTP client of the account's devices: one authorised request per operation, never with the
// device id header. The device id is one percent-encoded path segment; an id that cannot stand as
// one (empty, "." or "..") fails with badURL before anything is sent.
class DevicesApiClient final : public DevicesApiClientProtocol {
public:
    explicit DevicesApiClient(NetworkClientProtocol& client);

    // GET "/v1/devices/list/own": the devices in the service's order.
    QCoro::Task<std::vector<DeviceModel>> fetchOwnDevices() override;
    // PUT "/v1/devices/<id>/inactive" without a body.
    QCoro::Task<void> setDeviceInactive(std::string deviceId) override;
    // DELETE "/v1/devices/<id>"; no body, or {reason, recipient, confirmationText}.
    QCoro::Task<void> deleteDevice(
        std::string deviceId, std::optional<SafeWallApprovalRequest> approvalRequest) override;

private:
    NetworkClientProtocol& client_;
};

} // namespace qst
