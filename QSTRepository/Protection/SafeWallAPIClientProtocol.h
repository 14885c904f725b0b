#pragma once

#include "QSTRepository/Protection/SafeWallConfigResponse.h"
#include "QSTShared/Json.h"

#include <QCoro/QCoroTask>

#include <string>

namespace qst {

// The service's Safe Wall endpoints. Every request is authorised and carries the "device-id"
// header; failures reach the caller unchanged.
class SafeWallAPIClientProtocol {
public:
    virtual ~SafeWallAPIClientProtocol() = default;

    virtual QCoro::Task<SafeWallConfigResponse> fetchSafeWallConfig() = 0;
    // `body` is sent as it is.
    virtual QCoro::Task<void> createSafeWallConfig(Json body) = 0;
    virtual QCoro::Task<void> updateSafeWallConfig(Json body) = 0;
    virtual QCoro::Task<void> updatePrimaryPartner(std::string partnerId) = 0;
    virtual QCoro::Task<void> addPrimaryPartner(std::string partnerId) = 0;
};

} // namespace qst
