#include "QSTRepository/Protection/TriggerBlocksRepository.h"

#include "QSTRepository/Protection/TriggerBlockAPIClient.h"

namespace qst {

TriggerBlocksRepository::TriggerBlocksRepository(NetworkClientProtocol& client)
    : client_(std::make_unique<TriggerBlockAPIClient>(client))
{
}

QCoro::Task<TriggerBlockModel> TriggerBlocksRepository::addTriggerBlock(std::string name,
    std::optional<std::string> siteUrl, std::optional<std::string> appNameAlias,
    std::optional<std::string> siteUrlAlias)
{
    return client_->addTriggerBlock(
        std::move(name), std::move(siteUrl), std::move(appNameAlias), std::move(siteUrlAlias));
}

QCoro::Task<TriggerBlockModel> TriggerBlocksRepository::addTriggerBlockWithRule(std::string name,
    std::optional<std::string> siteUrl, std::optional<std::string> appName, SituationEnum situation,
    TimeframeEnum timeframe, std::int64_t openAppMaxAttempts, std::int64_t howLong,
    std::vector<TriggerTimeInterval> timeIntervals)
{
    return client_->addTriggerBlockWithRule(std::move(name), std::move(siteUrl), std::move(appName), situation,
        timeframe, openAppMaxAttempts, howLong, std::move(timeIntervals));
}

QCoro::Task<void> TriggerBlocksRepository::editTriggerBlock(TriggerBlockModel triggerBlock, std::string name,
    std::optional<std::string> siteUrl, std::optional<std::string> appNameAlias,
    std::optional<std::string> siteUrlAlias, std::optional<SafeWallApprovalRequest> approvalRequest)
{
    return client_->editTriggerBlock(std::move(triggerBlock), std::move(name), std::move(siteUrl),
        std::move(appNameAlias), std::move(siteUrlAlias), std::move(approvalRequest));
}

QCoro::Task<void> TriggerBlocksRepository::editTriggerBlockWithRule(std::string triggerBlockId, std::string name,
    std::vector<std::string> siteUrls, std::vector<std::string> appNames, SituationEnum situation,
    TimeframeEnum timeframe, std::int64_t openAppMaxAttempts, std::int64_t howLong,
    std::vector<TriggerTimeInterval> timeIntervals, std::optional<SafeWallApprovalRequest> approvalRequest)
{
    return client_->editTriggerBlockWithRule(std::move(triggerBlockId), std::move(name), std::move(siteUrls),
        std::move(appNames), situation, timeframe, openAppMaxAttempts, howLong, std::move(timeIntervals),
        std::move(approvalRequest));
}

QCoro::Task<void> TriggerBlocksRepository::deleteTriggerBlock(
    std::string triggerBlockId, std::optional<SafeWallApprovalRequest> approvalRequest)
{
    return client_->deleteTriggerBlock(std::move(triggerBlockId), std::move(approvalRequest));
}

QCoro::Task<std::vector<TriggerBlockModel>> TriggerBlocksRepository::fetchUserTriggerBlocks()
{
    return client_->fetchUserTriggerBlocks();
}

QCoro::Task<void> TriggerBlocksRepository::attachInterventionToTriggerBlock(
    TriggerBlockModel triggerBlock, InterventionModel intervention)
{
    return client_->attachInterventionToTriggerBlock(std::move(triggerBlock), std::move(intervention));
}

QCoro::Task<void> TriggerBlocksRepository::attachIntervention(
    std::string triggerBlockId, std::string triggerId, std::string category, InterventionModel intervention)
{
    return client_->attachIntervention(
        std::move(triggerBlockId), std::move(triggerId), std::move(category), std::move(intervention));
}

QCoro::Task<void> TriggerBlocksRepository::updateTriggerBlockStatus(std::optional<bool> blocking,
    std::optional<bool> monitoring, TriggerBlockModel triggerBlock,
    std::optional<SafeWallApprovalRequest> approvalRequest)
{
    return client_->updateTriggerBlockStatus(blocking, monitoring, std::move(triggerBlock), std::move(approvalRequest));
}

QCoro::Task<void> TriggerBlocksRepository::updateCustomTriggerStatus(std::optional<bool> blocking,
    std::optional<bool> monitoring, std::string category, std::string triggerBlockId, std::string triggerId,
    std::optional<SafeWallApprovalRequest> approvalRequest)
{
    return client_->updateCustomTriggerStatus(blocking, monitoring, std::move(category), std::move(triggerBlockId),
        std::move(triggerId), std::move(approvalRequest));
}

QCoro::Task<std::vector<InterventionModel>> TriggerBlocksRepository::fetchInterventions()
{
    return client_->fetchInterventions();
}

} // namespace qst
