#include "Quellstay/Stores/SafeWallConfigStore.h"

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
    co_await fetchSafeWallConfig();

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

QCoro::Task<void> SafeWallConfigStore::fetchSafeWallConfig()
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
    }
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
