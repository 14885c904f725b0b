#pragma once

#include "QSTNetwork/NetworkClientProtocol.h"
#include "QSTRepository/Protection/TriggerBlockAPIClientProtocol.h"

#include <string_view>

namespace qst {

// The custom rules and interventions through the shared network client.
class TriggerBlockAPIClient final : public TriggerBlockAPIClientProtocol {
public:
    // The category of app and website rules, used by the operations that take a whole rule.
    static constexpr std::string_view kCategory = "appsAndWebsites";

    explicit TriggerBlockAPIClient(NetworkClientProtocol& client);

    QCoro::Task<TriggerBlockModel> addTriggerBlock(std::string name, std::optional<std::string> siteUrl,
        std::optional<std::string> appNameAlias, std::optional<std::string> siteUrlAlias) override;
    QCoro::Task<TriggerBlockModel> addTriggerBlockWithRule(std::string name, std::optional<std::string> siteUrl,
        std::optional<std::string> appName, SituationEnum situation, TimeframeEnum timeframe,
        std::int64_t openAppMaxAttempts, std::int64_t howLong, std::vector<TriggerTimeInterval> timeIntervals) override;
    QCoro::Task<void> editTriggerBlock(TriggerBlockModel triggerBlock, std::string name,
        std::optional<std::string> siteUrl, std::optional<std::string> appNameAlias,
        std::optional<std::string> siteUrlAlias, std::optional<SafeWallApprovalRequest> approvalRequest) override;
    QCoro::Task<void> editTriggerBlockWithRule(std::string triggerBlockId, std::string name,
        std::vector<std::string> siteUrls, std::vector<std::string> appNames, SituationEnum situation,
        TimeframeEnum timeframe, std::int64_t openAppMaxAttempts, std::int64_t howLong,
        std::vector<TriggerTimeInterval> timeIntervals,
        std::optional<SafeWallApprovalRequest> approvalRequest) override;
    QCoro::Task<void> deleteTriggerBlock(
        std::string triggerBlockId, std::optional<SafeWallApprovalRequest> approvalRequest) override;
    QCoro::Task<std::vector<TriggerBlockModel>> fetchUserTriggerBlocks() override;
    QCoro::Task<void> attachInterventionToTriggerBlock(
        TriggerBlockModel triggerBlock, InterventionModel intervention) override;
    QCoro::Task<void> attachIntervention(std::string triggerBlockId, std::string triggerId, std::string category,
        InterventionModel intervention) override;
    QCoro::Task<void> updateTriggerBlockStatus(std::optional<bool> blocking, std::optional<bool> monitoring,
        TriggerBlockModel triggerBlock, std::optional<SafeWallApprovalRequest> approvalRequest) override;
    QCoro::Task<void> updateCustomTriggerStatus(std::optional<bool> blocking, std::optional<bool> monitoring,
        std::string category, std::string triggerBlockId, std::string triggerId,
        std::optional<SafeWallApprovalRequest> approvalRequest) override;
    QCoro::Task<std::vector<InterventionModel>> fetchInterventions() override;

private:
    // Posts an add body and returns the first rule of the answer.
    QCoro::Task<TriggerBlockModel> add(Json body);

    NetworkClientProtocol& client_;
};

} // namespace qst
