#pragma once

#include "QSTNetwork/NetworkClientProtocol.h"
#include "QSTRepository/Protection/BlockerAPIClientProtocol.h"

namespace qst {

// The protection configuration and word lists through the shared network client.
class BlockerAPIClient final : public BlockerAPIClientProtocol {
public:
    explicit BlockerAPIClient(NetworkClientProtocol& client);

    QCoro::Task<std::optional<TriggerBlockerConfig>> fetchTriggerBlockerConfig() override;
    QCoro::Task<void> deactivateBlocking(std::optional<SafeWallApprovalRequest> approval) override;
    QCoro::Task<void> deactivateMonitoring(std::optional<SafeWallApprovalRequest> approval) override;
    QCoro::Task<void> updateDefaultTrigger(std::optional<bool> blocking, std::optional<bool> monitoring, std::string id,
        std::optional<SafeWallApprovalRequest> approval) override;
    QCoro::Task<CustomTriggerWordsModel> addCustomWords(std::vector<CustomWordModel> words) override;
    QCoro::Task<void> deleteCustomWords(
        std::vector<std::string> words, std::optional<SafeWallApprovalRequest> approval) override;
    QCoro::Task<std::vector<WordModel>> fetchTriggerWords() override;
    QCoro::Task<std::vector<WordModel>> fetchSafeWords() override;
    QCoro::Task<CustomTriggerWordsModel> fetchCustomWords() override;

private:
    QCoro::Task<void> deactivate(std::string segment, std::optional<SafeWallApprovalRequest> approval);

    NetworkClientProtocol& client_;
};

} // namespace qst
