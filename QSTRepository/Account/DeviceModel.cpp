#include "QSTRepository/Account/DeviceModel.h"

#include "QSTShared/Date.h"
#include "QSTShared/QSTDateFormatters.h"

namespace qst {

void from_json(const Json& json, DeviceModel& value)
{
    value.id = required<std::string>(json, "_id");
    value.appStatus = required<std::string>(json, "appStatus");
    value.deviceID = required<std::string>(json, "deviceId");
    value.lastSeen.reset();
    if (const auto text = optional<std::string>(json, "lastSeen")) {
        if (const auto moment = QSTDateFormatters::utc().date(*text)) {
            value.lastSeen = toTimePoint(*moment);
        }
    }
    value.notificationToken = optional<std::string>(json, "notificationToken");
    value.platform = required<Platform>(json, "platform");
}

} // namespace qst
