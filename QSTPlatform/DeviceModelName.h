#pragma once

#include "QSTShared/PlatformWording.h"

#include <string>
#include <string_view>

namespace qst {

// This machine's model name, as the start banner prints it and device descriptions send it.
class DeviceModelName {
public:
    // The name when the model cannot be read.
    static constexpr std::string_view kUnknown = PlatformWording::unknownDeviceModel;

    virtual ~DeviceModelName() = default;

    // The model name, or kUnknown; read once and then kept. Never fails.
    virtual std::string modelName() const = 0;
};

} // namespace qst
