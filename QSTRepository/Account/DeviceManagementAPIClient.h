#pragma once

#include "QSTNetwork/NetworkClientProtocol.h"
#include "QSTRepository/Account/DeviceManagementAPIClientProtocol.h"

namespace qst {

// The HTTP client of the protection configuration and the default blockers: one authorised
// request per operation through the shared network client, no retry, no caching. Values in paths
// are percent-encoded path segments; one that cannot stand as a segment fails with badURL before
// anything is sent. Approval-request bodies always carry the fixed affirmation sentence as their
// confirmation text.
class DeviceManagementAPIClient final : public DeviceManagementAPIClientProtocol {
public:
    explicit DeviceManagementAPIClient(NetworkClientProtocol& client);

    // GET "/trigger-blocker/configs".
    QCoro::Task<TriggerBlockerConfig> fetchTriggerBlockerConfig() override;
    // PATCH "/trigger-blocker/deactivate/blocking" (and ".../monitoring") with the device id header;
    // no body, or {reason, recipient, confirmationText}.
    QCoro::Task<void> deactivateBlocking(std::optional<SafeWallApprovalRequest> approvalRequest) override;
    QCoro::Task<void> deactivateMonitoring(std::optional<SafeWallApprovalRequest> approvalRequest) override;
    // PATCH "/trigger-blocker/default/trigger/<id>" with the device id header; {blocking}, or
    // {reason, recipient, confirmationText, blocking}.
    QCoro::Task<void> updateDefaultTrigger(
        bool blocking, std::string triggerId, std::optional<SafeWallApprovalRequest> approvalRequest) override;
    // PATCH "/trigger-blocker/default/trigger/words" with the device id header; {monitoring}, or
    // {reason, recipient, confirmationText, monitoring}.
    QCoro::Task<void> updateDefaultTriggerWords(
        bool monitoring, std::optional<SafeWallApprovalRequest> approvalRequest) override;
    // PATCH "/trigger-blocker/default/<name>" with the device id header; the intervention's id with
    // the fixed template resources.
    QCoro::Task<void> attachDefaultIntervention(std::string name, InterventionModel intervention) override;
    // GET "/intervention" with the device id header; the "default" list of the answer.
    QCoro::Task<std::vector<InterventionModel>> fetchInterventions() override;

private:
    NetworkClientProtocol& client_;
};

} // namespace qst
