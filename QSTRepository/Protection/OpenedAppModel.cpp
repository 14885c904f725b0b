#include "QSTRepository/Protection/OpenedAppModel.h"

namespace qst {

void from_json(const Json& json, OpenedAppModel& value)
{
    value.id = required<std::string>(json, "_id");
    value.maxAttempts = required<std::int64_t>(json, "maxAttempts");
    value.currentAttempts = required<std::int64_t>(json, "currentAttempts");
}

void to_json(Json& json, const OpenedAppModel& value)
{
    json = JsonWriter()
               .put("_id", value.id)
               .put("maxAttempts", value.maxAttempts)
               .put("currentAttempts", value.currentAttempts)
               .take();
}

} // namespace qst
