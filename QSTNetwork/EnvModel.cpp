#include "QSTNetwork/EnvModel.h"

namespace qst {

void from_json(const Json& json, EnvModel& value)
{
    value.env = required<std::string>(json, "env");
}

void to_json(Json& json, const EnvModel& value)
{
    json = JsonWriter().put("env", value.env).take();
}

} // namespace qst
