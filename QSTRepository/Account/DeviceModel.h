#pragma once

#include "QSTRepository/Account/Platform.h"
#include "QSTShared/Clock.h"
#include "QSTShared/Json.h"

#include <optional>
#include <string>

namespace qst {

// One device of the account as the service reports it. Only ever read.
struct DeviceModel {
    std::string id; // "_id": the service's record id
    std::string appStatus; // "active" for a device in use
    std::string deviceID; // "deviceId": the device's own identifier, the one device calls take
    // The service's date-time text read exactly; absent when missing, null or of another shape.
    std::optional<Clock::TimePoint> lastSeen;
    std::optional<std::string> notificationToken;
    Platform platform;
};

void from_json(const Json& json, DeviceModel& value);

} // namespace qst
