#pragma once

#include "QSTShared/Json.h"

#include <cstdint>

namespace qst {

// The account's device limit as the service reports it ("/v1/devices/settings").
struct DeviceSettings {
    std::int64_t maxDevices = 0;
    std::int64_t adminGrantedExtraDevices = 0;
    // How many devices may be in use at once.
    std::int64_t totalAllowedDevices = 0;

    friend bool operator==(const DeviceSettings&, const DeviceSettings&) = default;
};

void from_json(const Json& json, DeviceSettings& value);

} // namespace qst
