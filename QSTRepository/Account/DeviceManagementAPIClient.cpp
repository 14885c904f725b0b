#include "QSTRepository/Account/DeviceManagementAPIClient.h"

#include "QSTNetwork/EndpointUrl.h"
#include "QSTRepository/Account/DeviceManagementURLs.h"
#include "QSTRepository/Account/SegmentedEndpoint.h"
#include "QSTRepository/Protection/InterventionModelRepsonse.h"
#include "QSTShared/SharedStrings.h"

namespace qst {

namespace {

// {reason, recipient, confirmationText}, to which a change may add its own key; the caller's
// confirmation text is never sent.
JsonWriter approvalBody(const SafeWallApprovalRequest& request)
{
    JsonWriter writer;
    writer.put("reason", request.reason)
        .put("recipient", request.recipient)
        .put("confirmationText", SharedStrings::solemnAffirmation);
    return writer;
}

// The body of a switch: {key: state}, after the approval request's keys when there is one.
Json switchBody(std::string_view key, bool state, const std::optional<SafeWallApprovalRequest>& request)
{
    JsonWriter writer = request ? approvalBody(*request) : JsonWriter();
    return writer.put(key, state).take();
}

std::optional<Json> deactivationBody(const std::optional<SafeWallApprovalRequest>& request)
{
    if (!request) {
        return std::nullopt;
    }
    return approvalBody(*request).take();
}

} // namespace

DeviceManagementAPIClient::DeviceManagementAPIClient(NetworkClientProtocol& client) : client_(client)
{
}

QCoro::Task<TriggerBlockerConfig> DeviceManagementAPIClient::fetchTriggerBlockerConfig()
{
    const QUrl url = requireEndpointUrl(DeviceManagementURLs::configuration());
    const QByteArray answer = co_await client_.get(url, true, false);
    co_return decodeJson<TriggerBlockerConfig>(answer);
}

QCoro::Task<void> DeviceManagementAPIClient::deactivateBlocking(std::optional<SafeWallApprovalRequest> approvalRequest)
{
    const QUrl url = requireEndpointUrl(DeviceManagementURLs::deactivateBlocking());
    const std::optional<Json> body = deactivationBody(approvalRequest);
    co_await client_.patch(url, body, true, true);
}

QCoro::Task<void> DeviceManagementAPIClient::deactivateMonitoring(
    std::optional<SafeWallApprovalRequest> approvalRequest)
{
    const QUrl url = requireEndpointUrl(DeviceManagementURLs::deactivateMonitoring());
    const std::optional<Json> body = deactivationBody(approvalRequest);
    co_await client_.patch(url, body, true, true);
}

QCoro::Task<void> DeviceManagementAPIClient::updateDefaultTrigger(
    bool blocking, std::string triggerId, std::optional<SafeWallApprovalRequest> approvalRequest)
{
    const QUrl url = requireSegmentedUrl(DeviceManagementURLs::defaultTrigger(triggerId));
    const Json body = switchBody("blocking", blocking, approvalRequest);
    co_await client_.patch(url, body, true, true);
}

QCoro::Task<void> DeviceManagementAPIClient::updateDefaultTriggerWords(
    bool monitoring, std::optional<SafeWallApprovalRequest> approvalRequest)
{
    const QUrl url = requireEndpointUrl(DeviceManagementURLs::defaultTriggerWords());
    const Json body = switchBody("monitoring", monitoring, approvalRequest);
    co_await client_.patch(url, body, true, true);
}

QCoro::Task<void> DeviceManagementAPIClient::attachDefaultIntervention(std::string name, InterventionModel intervention)
{
    const QUrl url = requireSegmentedUrl(DeviceManagementURLs::defaultBlocker(name));
    const Json body = encodeJson(InterventionModel::BlockerApiBody::attaching(intervention));
    co_await client_.patch(url, body, true, true);
}

QCoro::Task<std::vector<InterventionModel>> DeviceManagementAPIClient::fetchInterventions()
{
    const QUrl url = requireEndpointUrl(DeviceManagementURLs::interventions());
    const QByteArray answer = co_await client_.get(url, true, true);
    auto response = decodeJson<InterventionModelRepsonse>(answer);
    co_return std::move(response.default_);
}

} // namespace qst
