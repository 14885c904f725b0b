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

// The service's protection configuration and word lists. Every request is authorised; failures
// (bad URL, transport, service errors, answers that do not decode) reach the caller unchanged.
// Changes that weaken protection take an optional approval request, which travels flattened in
// the body.
class BlockerAPIClientProtocol {
public:
    virtual ~BlockerAPIClientProtocol() = default;

    // GET the configuration. No value when the service answers that there is none (a successful
    // answer without a document: an empty body or JSON null).
    virtual QCoro::Task<std::optional<TriggerBlockerConfig>> fetchTriggerBlockerConfig() = 0;
    virtual QCoro::Task<void> deactivateBlocking(std::optional<SafeWallApprovalRequest> approval) = 0;
    virtual QCoro::Task<void> deactivateMonitoring(std::optional<SafeWallApprovalRequest> approval) = 0;
    // One PATCH per given flag, blocking first; a failure ends the operation before the next one.
    // With both flags absent nothing is sent.
    virtual QCoro::Task<void> updateDefaultTrigger(std::optional<bool> blocking, std::optional<bool> monitoring,
        std::string id, std::optional<SafeWallApprovalRequest> approval)
        = 0;
    virtual QCoro::Task<CustomTriggerWordsModel> addCustomWords(std::vector<CustomWordModel> words) = 0;
    virtual QCoro::Task<void> deleteCustomWords(
        std::vector<std::string> words, std::optional<SafeWallApprovalRequest> approval)
        = 0;
    virtual QCoro::Task<std::vector<WordModel>> fetchTriggerWords() = 0;
    virtual QCoro::Task<std::vector<WordModel>> fetchSafeWords() = 0;
    virtual QCoro::Task<CustomTriggerWordsModel> fetchCustomWords() = 0;
};

} // namespace qst
