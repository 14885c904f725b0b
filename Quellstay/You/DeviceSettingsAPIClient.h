#pragma once

#include "Quellstay/You/DeviceSettings.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace qst {

class NetworkClientProtocol;

// The account's device limit from the service: GET "/v1/devices/settings", authorised. Fails
// with the network client's errors, or with a decoding error when the answer is not a
// DeviceSettings record.
class DeviceSettingsAPIClient {
public:
    static constexpr const char* path = "/v1/devices/settings";

    explicit DeviceSettingsAPIClient(NetworkClientProtocol& client);

    QCoro::Task<DeviceSettings> fetchDeviceSettings();

private:
    NetworkClientProtocol& client_;
};

} // namespace qst
