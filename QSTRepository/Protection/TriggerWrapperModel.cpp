#include "QSTRepository/Protection/TriggerWrapperModel.h"

namespace qst {

void from_json(const Json& json, TriggerWrapperModel& value)
{
    value.id = required<std::string>(json, "_id");
    value.triggers = required<TriggerModel>(json, "trigger");
    value.monitoring = optional<std::string>(json, "monitoring");
    value.blocking = optional<std::string>(json, "blocking");
    value.blockerData = optional<std::string>(json, "blockerData");
}

void to_json(Json& json, const TriggerWrapperModel& value)
{
    json = JsonWriter()
               .put("_id", value.id)
               .put("trigger", value.triggers)
               .put("monitoring", value.monitoring)
               .put("blocking", value.blocking)
               .put("blockerData", value.blockerData)
               .take();
}

} // namespace qst
