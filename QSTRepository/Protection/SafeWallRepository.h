#pragma once

#include "QSTNetwork/NetworkClientProtocol.h"
#include "QSTRepository/Account/PreferencesRepositoryProtocol.h"
#include "QSTRepository/Protection/SafeWallAPIClientProtocol.h"
#include "QSTRepository/Protection/SafeWallRepositoryProtocol.h"

#include <memory>

namespace qst {

// Reaches the Safe Wall endpoints and keeps the last fetched configuration in the preferences
// store under "safeWallConfiguration" (the configuration alone, without the answer's wrapper).
// Only a successful fetch writes the cache; nothing falls back to it.
class SafeWallRepository final : public SafeWallRepositoryProtocol {
public:
    // By default the cache lives in the process's shared preferences store.
    explicit SafeWallRepository(NetworkClientProtocol& client);
    SafeWallRepository(NetworkClientProtocol& client, PreferencesRepositoryProtocol& preferences);

    QCoro::Task<SafeWallConfig> fetchSafeWallConfig() override;
    QCoro::Task<std::optional<std::string>> fetchPrimaryPartnerId() override;
    QCoro::Task<void> updatePrimaryPartner(std::string partnerId) override;
    QCoro::Task<void> createSafeWallConfig(SafeWallConfig::UnlockRule unlockRule, std::optional<std::int64_t> waitTime,
        std::optional<SafeWallApprovalRequest> approval) override;
    QCoro::Task<void> updateSafeWallConfig(SafeWallConfig::UnlockRule unlockRule, std::optional<std::int64_t> waitTime,
        std::optional<SafeWallApprovalRequest> approval) override;

    // The configuration of the last successful fetch; none when nothing usable is stored.
    std::optional<SafeWallConfig> cachedSafeWallConfig() const;
    void cacheSafeWallConfig(const SafeWallConfig& config);

    // {"safeWall": {"unlockRule", "waitTime"}} (a missing wait time as 0), and with an approval
    // request its "reason" and "recipient" beside it with the affirmation sentence as
    // "confirmationText", whatever the request's own text.
    static Json makeSafeWallConfigBody(SafeWallConfig::UnlockRule unlockRule, std::optional<std::int64_t> waitTime,
        const std::optional<SafeWallApprovalRequest>& approval);

private:
    std::unique_ptr<SafeWallAPIClientProtocol> client_;
    PreferencesRepositoryProtocol& preferences_;
};

} // namespace qst
