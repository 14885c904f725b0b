#pragma once

#include "QSTNetwork/NetworkClientProtocol.h"
#include "QSTRepository/Protection/TriggerBlockAPIClientProtocol.h"
#include "QSTRepository/Protection/TriggerBlocksRepositoryProtocol.h"

#include <memory>

namespace qst {

// Hands every operation to its API client unchanged; keeps no cache and adds nothing.
class TriggerBlocksRepository final : public TriggerBlocksRepositoryProtocol {
public:
    explicit TriggerBlocksRepository(NetworkClientProtocol& client);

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
    std::unique_ptr<TriggerBlockAPIClientProtocol> client_;
};

} // namespace qst
