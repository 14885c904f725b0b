#pragma once

#include "QSTNetwork/NetworkClientProtocol.h"
#include "QSTRepository/Protection/BlockerAPIClientProtocol.h"
#include "QSTRepository/Protection/BlockerRepositoryProtocol.h"

#include <memory>

namespace qst {

// Forwards to its API client. Results and failures pass through unchanged; a failed
// configuration fetch is also logged.
class BlockerRepository final : public BlockerRepositoryProtocol {
public:
    explicit BlockerRepository(NetworkClientProtocol& client);

    QCoro::Task<std::optional<TriggerBlockerConfig>> fetchTriggerBlockerConfig() override;
    QCoro::Task<CustomTriggerWordsModel> addCustomWords(std::vector<CustomWordModel> words) override;
    QCoro::Task<void> deleteCustomWords(
        std::vector<std::string> words, std::optional<SafeWallApprovalRequest> approval) override;
    QCoro::Task<std::vector<WordModel>> fetchTriggerWords() override;
    QCoro::Task<std::vector<WordModel>> fetchSafeWords() override;
    QCoro::Task<void> deactivateBlocking(std::optional<SafeWallApprovalRequest> approval) override;
    QCoro::Task<void> deactivateMonitoring(std::optional<SafeWallApprovalRequest> approval) override;
    QCoro::Task<void> updateDefaultTriggerWords(std::optional<bool> blocking, std::optional<bool> monitoring,
        std::optional<SafeWallApprovalRequest> approval) override;
    QCoro::Task<CustomTriggerWordsModel> fetchCustomWords() override;

private:
    std::unique_ptr<BlockerAPIClientProtocol> client_;
};

} // namespace qst
