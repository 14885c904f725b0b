#pragma once

#include "QSTRepository/Protection/InterventionModel.h"
#include "QSTRepository/Protection/SafeWallApprovalRequest.h"
#include "QSTRepository/Protection/TriggerBlockerConfig.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace qst {

// The service's endpoints of the account's protection configuration and its default blockers.
class DeviceManagementAPIClientProtocol {
public:
    virtual ~DeviceManagementAPIClientProtocol() = default;

    virtual QCoro::Task<TriggerBlockerConfig> fetchTriggerBlockerConfig() = 0;
    virtual QCoro::Task<void> deactivateBlocking(std::optional<SafeWallApprovalRequest> approvalRequest) = 0;
    virtual QCoro::Task<void> deactivateMonitoring(std::optional<SafeWallApprovalRequest> approvalRequest) = 0;
    virtual QCoro::Task<void> updateDefaultTrigger(
        bool blocking, std::string triggerId, std::optional<SafeWallApprovalRequest> approvalRequest)
        = 0;
    virtual QCoro::Task<void> updateDefaultTriggerWords(
        bool monitoring, std::optional<SafeWallApprovalRequest> approvalRequest)
        = 0;
    virtual QCoro::Task<void> attachDefaultIntervention(std::string name, InterventionModel intervention) = 0;
    // The service's default interventions.
    virtual QCoro::Task<std::vector<InterventionModel>> fetchInterventions() = 0;
};

} // namespace qst
