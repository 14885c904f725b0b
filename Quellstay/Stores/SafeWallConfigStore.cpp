#include "Quellstay/Stores/SafeWallConfigStore.h"

#include "QSTNetwork/SessionError.h"
#include "QSTShared/Json.h"
#include "QSTShared/Log.h"

#include <exception>
#include <utility>

namespace qst {

SafeWallConfigStore::SafeWallConfigStore(
    UserRepositoryProtocol& userRepository, SafeWallRepositoryProtocol& safeWallRepository, QObject* parent)
    : QObject(parent), userRepository_(userRepository), safeWallRepository_(safeWallRepository)
{
}

void SafeWallConfigStore::setApList(std::vector<AccountabilityPartnerNotification> apList)
{
    apList_ = std::move(apList);
    emit apListChanged();
}

void SafeWallConfigStore::setIsLoading(bool isLoading)
{
    isLoading_ = isLoading;
    emit isLoadingChanged(isLoading_);
}

void SafeWallConfigStore::setSafeWallConfig(std::optional<SafeWallConfig> safeWallConfig)
{
    safeWallConfig_ = std::move(safeWallConfig);
    emit safeWallConfigChanged();
}

std::optional<AccountabilityPartnerNotification> SafeWallConfigStore::primaryPartner() const
{
    if (!safeWallConfig_ || !safeWallConfig_->primaryPartner()) {
        return std::nullopt;
    }
    const std::string& partnerId = *safeWallConfig_->primaryPartner();
    for (const AccountabilityPartnerNotification& partner : apList_) {
        if (partner.partner.id == partnerId) {
            return partner;
        }
    }
    return std::nullopt;
}

QCoro::Task<void> SafeWallConfigStore::fetchConfig()
{
    setIsLoading(true);
    if (!co_await fetchSafeWallConfig()) {
        // Nothing more goes with a session that the service refuses: an answer to a request sent
        // after the refusal would end it.
        setIsLoading(false);
        co_return;
    }

    QST_LOG_DEBUG("Fetch accountability partners started.");
    try {
        std::vector<AccountabilityPartnerNotification> partners = co_await userRepository_.fetchPartnerNotifications();
        setApList(std::move(partners));
        QST_LOG_DEBUG("Fetched {} partners.", apList_.size());
    } catch (const std::exception& error) {
        QST_LOG_ERROR("Fetching accountability partners failed with error: {}", error.what());
    }
    setIsLoading(false);
}

QCoro::Task<bool> SafeWallConfigStore::fetchSafeWallConfig()
{
    QST_LOG_DEBUG("Fetching SafeWall config started.");
    try {
        SafeWallConfig config = co_await safeWallRepository_.fetchSafeWallConfig();
        setSafeWallConfig(std::move(config));
        const QByteArray description
            = safeWallConfig_ ? dumpJson(encodeJson(*safeWallConfig_)) : QByteArrayLiteral("N/A");
        QST_LOG_DEBUG("Fetched SafeWall config: {}", description.toStdString());
    } catch (const std::exception& error) {
        QST_LOG_ERROR("Fetching SafeWall config failed with error: {}", error.what());
        const auto* refusal = dynamic_cast<const SessionError*>(&error);
        co_return !(refusal && refusal->isUnauthorized());
    }
    co_return true;
}

bool SafeWallConfigStore::fetchIfUnknown()
{
    if (safeWallConfig_ || isLoading_) {
        return false;
    }
    auto fetch = fetchConfig();
    return true;
}

void SafeWallConfigStore::configurationWanted()
{
    emit configurationMissed();
    if (!isLoading_) {
        QST_LOG_INFO("The Safe Wall configuration is asked for again: a change waits for it");
        auto fetch = fetchConfig();
    }
}

} // namespace qst
