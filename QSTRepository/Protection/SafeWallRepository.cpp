#include "QSTRepository/Protection/SafeWallRepository.h"

#include "QSTRepository/Account/PreferencesRepository.h"
#include "QSTRepository/Protection/ApprovalConfirmation.h"
#include "QSTRepository/Protection/SafeWallAPIClient.h"

namespace qst {

SafeWallRepository::SafeWallRepository(NetworkClientProtocol& client)
    : SafeWallRepository(client, PreferencesRepository::shared())
{
}

SafeWallRepository::SafeWallRepository(NetworkClientProtocol& client, PreferencesRepositoryProtocol& preferences)
    : client_(std::make_unique<SafeWallAPIClient>(client)), preferences_(preferences)
{
}

QCoro::Task<SafeWallConfig> SafeWallRepository::fetchSafeWallConfig()
{
    const SafeWallConfigResponse response = co_await client_->fetchSafeWallConfig();
    cacheSafeWallConfig(response.safeWall);
    co_return response.safeWall;
}

QCoro::Task<std::optional<std::string>> SafeWallRepository::fetchPrimaryPartnerId()
{
    const SafeWallConfig config = co_await fetchSafeWallConfig();
    co_return config.primaryPartner();
}

QCoro::Task<void> SafeWallRepository::updatePrimaryPartner(std::string partnerId)
{
    co_await client_->updatePrimaryPartner(std::move(partnerId));
}

QCoro::Task<void> SafeWallRepository::createSafeWallConfig(SafeWallConfig::UnlockRule unlockRule,
    std::optional<std::int64_t> waitTime, std::optional<SafeWallApprovalRequest> approval)
{
    Json body = makeSafeWallConfigBody(unlockRule, waitTime, approval);
    co_await client_->createSafeWallConfig(std::move(body));
}

QCoro::Task<void> SafeWallRepository::updateSafeWallConfig(SafeWallConfig::UnlockRule unlockRule,
    std::optional<std::int64_t> waitTime, std::optional<SafeWallApprovalRequest> approval)
{
    Json body = makeSafeWallConfigBody(unlockRule, waitTime, approval);
    co_await client_->updateSafeWallConfig(std::move(body));
}

std::optional<SafeWallConfig> SafeWallRepository::cachedSafeWallConfig() const
{
    return preferences_.get<SafeWallConfig>(PreferenceKey::safeWallConfiguration);
}

void SafeWallRepository::cacheSafeWallConfig(const SafeWallConfig& config)
{
    preferences_.set(config, PreferenceKey::safeWallConfiguration);
}

Json SafeWallRepository::makeSafeWallConfigBody(SafeWallConfig::UnlockRule unlockRule,
    std::optional<std::int64_t> waitTime, const std::optional<SafeWallApprovalRequest>& approval)
{
    const Json safeWall = JsonWriter().put("unlockRule", unlockRule).put("waitTime", waitTime.value_or(0)).take();
    JsonWriter writer = approval ? approvalBody(*approval, ApprovalConfirmation::affirmation) : JsonWriter();
    return writer.put("safeWall", safeWall).take();
}

} // namespace qst
