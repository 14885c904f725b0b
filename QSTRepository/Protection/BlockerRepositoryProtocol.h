#pragma once

#include "QSTRepository/Protection/CustomTriggerWordsModel.h"
#include "QSTRepository/Protection/CustomWordModel.h"
#include "QSTRepository/Protection/SafeWallApprovalRequest.h"
#include "QSTRepository/Protection/TriggerBlockerConfig.h"
#include "QSTRepository/Protection/WordModel.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace qst {

// The protection configuration and word lists as the blocker configuration store reaches them.
class BlockerRepositoryProtocol {
public:
    virtual ~BlockerRepositoryProtocol() = default;

    // The account's configuration; no value only when the service answers that there is none.
    // Every failure reaches the caller, so that it can keep the configuration it has.
    virtual QCoro::Task<std::optional<TriggerBlockerConfig>> fetchTriggerBlockerConfig() = 0;
    virtual QCoro::Task<CustomTriggerWordsModel> addCustomWords(std::vector<CustomWordModel> words) = 0;
    virtual QCoro::Task<void> deleteCustomWords(
        std::vector<std::string> words, std::optional<SafeWallApprovalRequest> approval)
        = 0;
    virtual QCoro::Task<std::vector<WordModel>> fetchTriggerWords() = 0;
    virtual QCoro::Task<std::vector<WordModel>> fetchSafeWords() = 0;
    virtual QCoro::Task<void> deactivateBlocking(std::optional<SafeWallApprovalRequest> approval) = 0;
    virtual QCoro::Task<void> deactivateMonitoring(std::optional<SafeWallApprovalRequest> approval) = 0;
    // Switches the standard rule of the default trigger words for blocking and for monitoring.
    virtual QCoro::Task<void> updateDefaultTriggerWords(
        std::optional<bool> blocking, std::optional<bool> monitoring, std::optional<SafeWallApprovalRequest> approval)
        = 0;
    virtual QCoro::Task<CustomTriggerWordsModel> fetchCustomWords() = 0;
};

} // namespace qst
