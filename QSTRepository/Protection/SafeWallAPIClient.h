#pragma once

#include "QSTNetwork/NetworkClientProtocol.h"
#include "QSTRepository/Protection/SafeWallAPIClientProtocol.h"

namespace qst {

// The Safe Wall endpoints through the shared network client.
class SafeWallAPIClient final : public SafeWallAPIClientProtocol {
public:
    explicit SafeWallAPIClient(NetworkClientProtocol& client);

    QCoro::Task<SafeWallConfigResponse> fetchSafeWallConfig() override;
    QCoro::Task<void> createSafeWallConfig(Json body) override;
    QCoro::Task<void> updateSafeWallConfig(Json body) override;
    QCoro::Task<void> updatePrimaryPartner(std::string partnerId) override;
    QCoro::Task<void> addPrimaryPartner(std::string partnerId) override;

private:
    NetworkClientProtocol& client_;
};

} // namespace qst
