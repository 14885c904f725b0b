#pragma once

#include "QSTShared/Json.h"

#include <optional>
#include <string>

namespace qst {

// A partner's e-mail and SMS notification settings, as the service's texts. The name follows the
// service's key "notificationsSetings".
struct NotificationsSetings {
    std::optional<std::string> email;
    std::optional<std::string> sms;

    bool operator==(const NotificationsSetings&) const = default;
};

void from_json(const Json& json, NotificationsSetings& value);
void to_json(Json& json, const NotificationsSetings& value);

} // namespace qst
