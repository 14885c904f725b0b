#pragma once

#include "QSTRepository/Protection/SafeWallConfig.h"
#include "QSTShared/Json.h"

namespace qst {

// The same reading of the configuration document as SafeWallConfigResponse, under a second name.
struct GetSafeWallConfigResponse {
    SafeWallConfig safeWall;
};

void from_json(const Json& json, GetSafeWallConfigResponse& value);
void to_json(Json& json, const GetSafeWallConfigResponse& value);

} // namespace qst
