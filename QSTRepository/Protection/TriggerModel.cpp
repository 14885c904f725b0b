#include "QSTRepository/Protection/TriggerModel.h"

namespace qst {

void from_json(const Json& json, TriggerModel& value)
{
    value.id = required<std::string>(json, "_id");
    value.name = required<std::string>(json, "name");
    value.appNames = required<std::vector<std::string>>(json, "appNames");
    value.siteUrls = required<std::vector<std::string>>(json, "siteUrls");
    value.siteUrlAliases = required<std::vector<std::string>>(json, "siteUrlAliases");
    value.appNameAliases = required<std::vector<std::string>>(json, "appNameAliases");
    value.type = optional<TriggerEnum>(json, "type");
}

void to_json(Json& json, const TriggerModel& value)
{
    json = JsonWriter()
               .put("_id", value.id)
               .put("name", value.name)
               .put("appNames", value.appNames)
               .put("siteUrls", value.siteUrls)
               .put("siteUrlAliases", value.siteUrlAliases)
               .put("appNameAliases", value.appNameAliases)
               .put("type", value.type)
               .take();
}

} // namespace qst
