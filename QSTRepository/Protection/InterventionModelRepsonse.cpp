#include "QSTRepository/Protection/InterventionModelRepsonse.h"

namespace qst {

void from_json(const Json& json, InterventionModelRepsonse& value)
{
    value.custom = required<std::vector<InterventionModel>>(json, "custom");
    value.default_ = required<std::vector<InterventionModel>>(json, "default");
}

void to_json(Json& json, const InterventionModelRepsonse& value)
{
    json = JsonWriter().put("custom", value.custom).put("default", value.default_).take();
}

} // namespace qst
