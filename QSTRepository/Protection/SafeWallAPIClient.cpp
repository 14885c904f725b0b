#include "QSTRepository/Protection/SafeWallAPIClient.h"

#include "QSTNetwork/EndpointUrl.h"
#include "QSTRepository/Protection/SafeWallURLs.h"

namespace qst {

SafeWallAPIClient::SafeWallAPIClient(NetworkClientProtocol& client) : client_(client)
{
}

QCoro::Task<SafeWallConfigResponse> SafeWallAPIClient::fetchSafeWallConfig()
{
    const QUrl url = requireEndpointUrl(SafeWallURLs::configs());
    const QByteArray bytes = co_await client_.get(url, true, true);
    co_return decodeJson<SafeWallConfigResponse>(bytes);
}

QCoro::Task<void> SafeWallAPIClient::createSafeWallConfig(Json body)
{
    const QUrl url = requireEndpointUrl(SafeWallURLs::configs());
    co_await client_.post(url, std::move(body), true, true);
}

QCoro::Task<void> SafeWallAPIClient::updateSafeWallConfig(Json body)
{
    const QUrl url = requireEndpointUrl(SafeWallURLs::configs());
    co_await client_.patch(url, std::move(body), true, true);
}

QCoro::Task<void> SafeWallAPIClient::updatePrimaryPartner(std::string partnerId)
{
    const QUrl url = requireEndpointUrl(SafeWallURLs::primaryPartner(partnerId).value_or(std::string()));
    co_await client_.patch(url, std::nullopt, true, true);
}

QCoro::Task<void> SafeWallAPIClient::addPrimaryPartner(std::string partnerId)
{
    const QUrl url = requireEndpointUrl(SafeWallURLs::primaryPartner(partnerId).value_or(std::string()));
    co_await client_.post(url, std::nullopt, true, true);
}

} // namespace qst
