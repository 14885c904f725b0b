#include "QSTRepository/Account/NotificationsSetings.h"

namespace qst {

void from_json(const Json& json, NotificationsSetings& value)
{
    value.email = optional<std::string>(json, "email");
    value.sms = optional<std::string>(json, "sms");
}

void to_json(Json& json, const NotificationsSetings& value)
{
    json = JsonWriter().put("email", value.email).put("sms", value.sms).take();
}

} // namespace qst
