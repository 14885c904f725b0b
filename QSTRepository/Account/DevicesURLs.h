#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qst {

// Endpoints of the account's devices. The list is made once, on first read; the others anew at
// each call, the device id as one percent-encoded path segment (no value when it cannot stand as
// one: empty, "." or "..").
struct DevicesURLs {
    static std::string ownDevices(); // "/v1/devices/list/own"
    static std::optional<std::string> inactiveDevice(std::string_view deviceId); // ".../<id>/inactive"
    static std::optional<std::string> device(std::string_view deviceId); // "/v1/devices/<id>"
};

} // namespace qst
