#pragma once

#include "QSTRepository/Account/DeviceSpecs.h"
#include "QSTRepository/Account/QSTClientEnum.h"
#include "QSTShared/Json.h"

#include <cstdint>
#include <string>

namespace qst {

// A device's description: model name, memory, operating system, version and client kind. The
// service reports it for each device; sign-in bodies carry one for this machine.
struct Platform {
    std::string deviceModelName;
    DeviceSpecs deviceSpecs;
    std::string os;
    std::int64_t version = 0;
    QSTClientEnum client = QSTClientEnum::macos;
};

void from_json(const Json& json, Platform& value);
void to_json(Json& json, const Platform& value);

} // namespace qst
