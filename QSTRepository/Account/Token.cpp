#include "QSTRepository/Account/Token.h"

namespace qst {

void from_json(const Json& json, Token& value)
{
    value.id = required<std::string>(json, "_id");
    value.created = required<std::string>(json, "created");
    value.isActive = required<bool>(json, "isActive");
    value.user = required<std::string>(json, "user");
    value.validToDate = required<std::string>(json, "validToDate");
    value.deviceId = optional<std::string>(json, "deviceId");
}

void to_json(Json& json, const Token& value)
{
    json = JsonWriter()
               .put("_id", value.id)
               .put("created", value.created)
               .put("isActive", value.isActive)
               .put("user", value.user)
               .put("validToDate", value.validToDate)
               .put("deviceId", value.deviceId)
               .take();
}

} // namespace qst
