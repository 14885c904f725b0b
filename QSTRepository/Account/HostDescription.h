#pragma once

#include "QSTShared/PlatformWording.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qst {

// What sign-in, sign-up and social sign-in tell the service about this machine, each read at the
// moment of the call: its model name (from the platform layer), its physical memory in bytes and
// the identifier of the system time zone ("Europe/Berlin"). A source left empty takes the
// machine's own value; the model name then is the fallback text.
struct HostDescription {
    static constexpr std::string_view kUnknownModelName = PlatformWording::unknownDeviceModel;

    std::function<std::string()> modelName;
    std::function<std::uint64_t()> physicalMemory;
    std::function<std::string()> timeZoneId;

    // This description with every empty source filled in.
    HostDescription completed() const;

    static std::uint64_t systemPhysicalMemory();
    static std::string systemTimeZoneId();
};

} // namespace qst
