#pragma once

#include "QSTRepository/Protection/SafeWallConfig.h"
#include "QSTShared/Json.h"

namespace qst {

// The configuration document as the Safe Wall side reads it: its "safeWall" object only.
struct SafeWallConfigResponse {
    SafeWallConfig safeWall;
};

void from_json(const Json& json, SafeWallConfigResponse& value);
void to_json(Json& json, const SafeWallConfigResponse& value);

} // namespace qst
