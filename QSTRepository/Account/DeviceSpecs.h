#pragma once

#include "QSTShared/Json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qst {

// A device's memory figures as free texts ("16 GB"). The keys "Memory" and "RAM" are capitalised.
struct DeviceSpecs {
    std::string memory; // "Memory"
    std::string ram; // "RAM"
    std::optional<std::string> id; // "_id", written only when present

    // A byte count as the text this machine sends: whole gigabytes (2^30 bytes), halves rounded
    // up, followed by " GB".
    static std::string memoryText(std::uint64_t bytes);
};

void from_json(const Json& json, DeviceSpecs& value);
void to_json(Json& json, const DeviceSpecs& value);

} // namespace qst
