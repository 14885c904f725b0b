#include "QSTRepository/Account/IncidentEntryModel.h"

#include "QSTRepository/Account/JournalEntryModel.h"

namespace qst {

void from_json(const Json& json, IncidentEntryModel& value)
{
    value.id = optional<std::string>(json, "_id");
    value.time = readJournalDate(json, "time");
    value.triggers = optional<std::vector<std::string>>(json, "triggers");
    value.registrationForAPartner = optional<bool>(json, "registrationForAPartner");
    value.reflection = optional<std::string>(json, "reflection");
}

void to_json(Json& json, const IncidentEntryModel& value)
{
    json = JsonWriter()
               .put("_id", value.id)
               .put("time", journalDateText(value.time))
               .put("triggers", value.triggers)
               .put("registrationForAPartner", value.registrationForAPartner)
               .put("reflection", value.reflection)
               .take();
}

} // namespace qst
