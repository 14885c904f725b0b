#include "QSTRepository/Protection/BlockerRepository.h"

#include "QSTRepository/Protection/BlockerAPIClient.h"
#include "QSTShared/Log.h"

namespace qst {

BlockerRepository::BlockerRepository(NetworkClientProtocol& client)
    : client_(std::make_unique<BlockerAPIClient>(client))
{
}

QCoro::Task<std::optional<TriggerBlockerConfig>> BlockerRepository::fetchTriggerBlockerConfig()
{
    // A failure is not an empty configuration: answering "none" here would switch protection off
    // until the next good sync.
    try {
        co_return co_await client_->fetchTriggerBlockerConfig();
    } catch (const std::exception& error) {
        QST_LOG_ERROR("Failed to fetch the protection configuration: {}", error.what());
        throw;
    }
}

QCoro::Task<CustomTriggerWordsModel> BlockerRepository::addCustomWords(std::vector<CustomWordModel> words)
{
    return client_->addCustomWords(std::move(words));
}

QCoro::Task<void> BlockerRepository::deleteCustomWords(
    std::vector<std::string> words, std::optional<SafeWallApprovalRequest> approval)
{
    return client_->deleteCustomWords(std::move(words), std::move(approval));
}

QCoro::Task<std::vector<WordModel>> BlockerRepository::fetchTriggerWords()
{
    return client_->fetchTriggerWords();
}

QCoro::Task<std::vector<WordModel>> BlockerRepository::fetchSafeWords()
{
    return client_->fetchSafeWords();
}

QCoro::Task<void> BlockerRepository::deactivateBlocking(std::optional<SafeWallApprovalRequest> approval)
{
    return client_->deactivateBlocking(std::move(approval));
}

QCoro::Task<void> BlockerRepository::deactivateMonitoring(std::optional<SafeWallApprovalRequest> approval)
{
    return client_->deactivateMonitoring(std::move(approval));
}

QCoro::Task<void> BlockerRepository::updateDefaultTriggerWords(
    std::optional<bool> blocking, std::optional<bool> monitoring, std::optional<SafeWallApprovalRequest> approval)
{
    return client_->updateDefaultTrigger(blocking, monitoring, "words", std::move(approval));
}

QCoro::Task<CustomTriggerWordsModel> BlockerRepository::fetchCustomWords()
{
    return client_->fetchCustomWords();
}

} // namespace qst
