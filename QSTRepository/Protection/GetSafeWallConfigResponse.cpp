#include "QSTRepository/Protection/GetSafeWallConfigResponse.h"

namespace qst {

void from_json(const Json& json, GetSafeWallConfigResponse& value)
{
    value.safeWall = required<SafeWallConfig>(json, "safeWall");
}

void to_json(Json& json, const GetSafeWallConfigResponse& value)
{
    json = JsonWriter().put("safeWall", value.safeWall).take();
}

} // namespace qst
