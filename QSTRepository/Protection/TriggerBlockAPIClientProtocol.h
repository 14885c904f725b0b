#pragma once

#include "QSTRepository/Protection/InterventionModel.h"
#include "QSTRepository/Protection/SafeWallApprovalRequest.h"
#include "QSTRepository/Protection/SituationEnum.h"
#include "QSTRepository/Protection/TimeframeEnum.h"
#include "QSTRepository/Protection/TriggerBlockModel.h"
#include "QSTRepository/Protection/TriggerTimeInterval.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qst {

// The service's custom rules (trigger blocks) and interventions. Every request is authorised;
// failures reach the caller unchanged. The edits, the deletion and the two status switches take an
// optional approval request, which travels flattened in the body. A category names the kind of
// rule in the path: "appsAndWebsites" or "words".
class TriggerBlockAPIClientProtocol {
public:
    virtual ~TriggerBlockAPIClientProtocol() = default;

    // A rule on one site or alias that acts on every opening, at any time. The created rule.
    virtual QCoro::Task<TriggerBlockModel> addTriggerBlock(std::string name, std::optional<std::string> siteUrl,
        std::optional<std::string> appNameAlias, std::optional<std::string> siteUrlAlias)
        = 0;
    // A rule on an application and/or a site with its full condition. The created rule.
    virtual QCoro::Task<TriggerBlockModel> addTriggerBlockWithRule(std::string name, std::optional<std::string> siteUrl,
        std::optional<std::string> appName, SituationEnum situation, TimeframeEnum timeframe,
        std::int64_t openAppMaxAttempts, std::int64_t howLong, std::vector<TriggerTimeInterval> timeIntervals)
        = 0;
    virtual QCoro::Task<void> editTriggerBlock(TriggerBlockModel triggerBlock, std::string name,
        std::optional<std::string> siteUrl, std::optional<std::string> appNameAlias,
        std::optional<std::string> siteUrlAlias, std::optional<SafeWallApprovalRequest> approvalRequest)
        = 0;
    // Replaces the whole description of a rule: every site and application it covers, its
    // condition, limits and time windows.
    virtual QCoro::Task<void> editTriggerBlockWithRule(std::string triggerBlockId, std::string name,
        std::vector<std::string> siteUrls, std::vector<std::string> appNames, SituationEnum situation,
        TimeframeEnum timeframe, std::int64_t openAppMaxAttempts, std::int64_t howLong,
        std::vector<TriggerTimeInterval> timeIntervals, std::optional<SafeWallApprovalRequest> approvalRequest)
        = 0;
    virtual QCoro::Task<void> deleteTriggerBlock(
        std::string triggerBlockId, std::optional<SafeWallApprovalRequest> approvalRequest)
        = 0;
    // Every rule of the user, in the service's order.
    virtual QCoro::Task<std::vector<TriggerBlockModel>> fetchUserTriggerBlocks() = 0;
    // Attaches an intervention to an app or website rule.
    virtual QCoro::Task<void> attachInterventionToTriggerBlock(
        TriggerBlockModel triggerBlock, InterventionModel intervention)
        = 0;
    virtual QCoro::Task<void> attachIntervention(
        std::string triggerBlockId, std::string triggerId, std::string category, InterventionModel intervention)
        = 0;
    // Switches blocking and/or monitoring of an app or website rule; absent flags are left out.
    virtual QCoro::Task<void> updateTriggerBlockStatus(std::optional<bool> blocking, std::optional<bool> monitoring,
        TriggerBlockModel triggerBlock, std::optional<SafeWallApprovalRequest> approvalRequest)
        = 0;
    virtual QCoro::Task<void> updateCustomTriggerStatus(std::optional<bool> blocking, std::optional<bool> monitoring,
        std::string category, std::string triggerBlockId, std::string triggerId,
        std::optional<SafeWallApprovalRequest> approvalRequest)
        = 0;
    // The service's default interventions.
    virtual QCoro::Task<std::vector<InterventionModel>> fetchInterventions() = 0;
};

} // namespace qst
