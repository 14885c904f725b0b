#include "QSTRepository/Protection/CustomTriggerWordDataModel.h"

namespace qst {

void from_json(const Json& json, CustomTriggerWordDataModel& value)
{
    value.trigger = required<CustomWordModel>(json, "trigger");
    value.monitoring = optional<std::string>(json, "monitoring");
    value.blocking = optional<std::string>(json, "blocking");
    value.blockerData = optional<std::string>(json, "blockerData");
    value.id = required<std::string>(json, "_id");
}

void to_json(Json& json, const CustomTriggerWordDataModel& value)
{
    json = JsonWriter()
               .put("trigger", value.trigger)
               .put("monitoring", value.monitoring)
               .put("blocking", value.blocking)
               .put("blockerData", value.blockerData)
               .put("_id", value.id)
               .take();
}

} // namespace qst
