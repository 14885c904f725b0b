#pragma once

#include "QSTRepository/Protection/SafeWallApprovalRequest.h"
#include "QSTRepository/Protection/SafeWallConfig.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>

namespace qst {

// The account's Safe Wall configuration on the service, as the stores and screens reach it.
class SafeWallRepositoryProtocol {
public:
    virtual ~SafeWallRepositoryProtocol() = default;

    // The fetched configuration's primary partner, if it has one.
    virtual QCoro::Task<std::optional<std::string>> fetchPrimaryPartnerId() = 0;
    virtual QCoro::Task<SafeWallConfig> fetchSafeWallConfig() = 0;
    virtual QCoro::Task<void> updatePrimaryPartner(std::string partnerId) = 0;
    // A missing wait time is sent as 0; with an approval request the change goes to the partner.
    virtual QCoro::Task<void> createSafeWallConfig(SafeWallConfig::UnlockRule unlockRule,
        std::optional<std::int64_t> waitTime, std::optional<SafeWallApprovalRequest> approval)
        = 0;
    virtual QCoro::Task<void> updateSafeWallConfig(SafeWallConfig::UnlockRule unlockRule,
        std::optional<std::int64_t> waitTime, std::optional<SafeWallApprovalRequest> approval)
        = 0;
};

} // namespace qst
