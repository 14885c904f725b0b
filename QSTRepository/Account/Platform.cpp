#include "QSTRepository/Account/Platform.h"

namespace qst {

void from_json(const Json& json, Platform& value)
{
    value.deviceModelName = required<std::string>(json, "deviceModelName");
    value.deviceSpecs = required<DeviceSpecs>(json, "deviceSpecs");
    value.os = required<std::string>(json, "os");
    value.version = required<std::int64_t>(json, "version");
    value.client = required<QSTClientEnum>(json, "client");
}

void to_json(Json& json, const Platform& value)
{
    json = JsonWriter()
               .put("deviceModelName", value.deviceModelName)
               .put("deviceSpecs", value.deviceSpecs)
               .put("os", value.os)
               .put("version", value.version)
               .put("client", value.client)
               .take();
}

} // namespace qst
