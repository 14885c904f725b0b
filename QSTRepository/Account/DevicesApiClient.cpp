#include "QSTRepository/Account/DevicesApiClient.h"

#include "QSTNetwork/EndpointUrl.h"
#include "QSTRepository/Account/DevicesURLs.h"
#include "QSTRepository/Account/SegmentedEndpoint.h"
#include "QSTShared/SharedStrings.h"

namespace qst {

DevicesApiClient::DevicesApiClient(NetworkClientProtocol& client) : client_(client)
{
}

QCoro::Task<std::vector<DeviceModel>> DevicesApiClient::fetchOwnDevices()
{
    const QUrl url = requireEndpointUrl(DevicesURLs::ownDevices());
    const QByteArray answer = co_await client_.get(url, true, false);
    co_return decodeJson<std::vector<DeviceModel>>(answer);
}

QCoro::Task<void> DevicesApiClient::setDeviceInactive(std::string deviceId)
{
    const QUrl url = requireSegmentedUrl(DevicesURLs::inactiveDevice(deviceId));
    co_await client_.put(url, std::nullopt, true, false);
}

QCoro::Task<void> DevicesApiClient::deleteDevice(
    std::string deviceId, std::optional<SafeWallApprovalRequest> approvalRequest)
{
    const QUrl url = requireSegmentedUrl(DevicesURLs::device(deviceId));
    std::optional<Json> body;
    if (approvalRequest) {
        // The caller's own confirmation text is never sent.
        body = JsonWriter()
                   .put("reason", approvalRequest->reason)
                   .put("recipient", approvalRequest->recipient)
                   .put("confirmationText", SharedStrings::solemnAffirmation)
                   .take();
    }
    co_await client_.del(url, body, true, false);
}

} // namespace qst
