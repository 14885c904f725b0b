#include "Quellstay/You/DeviceSettings.h"

namespace qst {

void from_json(const Json& json, DeviceSettings& value)
{
    value.maxDevices = required<std::int64_t>(json, "maxDevices");
    value.adminGrantedExtraDevices = required<std::int64_t>(json, "adminGrantedExtraDevices");
    value.totalAllowedDevices = required<std::int64_t>(json, "totalAllowedDevices");
}

} // namespace qst
