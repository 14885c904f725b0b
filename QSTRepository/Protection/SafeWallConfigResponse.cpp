#include "QSTRepository/Protection/SafeWallConfigResponse.h"

namespace qst {

void from_json(const Json& json, SafeWallConfigResponse& value)
{
    value.safeWall = required<SafeWallConfig>(json, "safeWall");
}

void to_json(Json& json, const SafeWallConfigResponse& value)
{
    json = JsonWriter().put("safeWall", value.safeWall).take();
}

} // namespace qst
