#pragma once

#include "QSTShared/Json.h"

#include <string>

namespace qst {

// A guarded action described as data, so that a wait for it can outlive the process: which
// action (`kind`, the name under which its runner is registered in SafeWallActionCatalog) and
// the arguments it needs (a JSON object that the runner reads and checks).
struct SafeWallActionRecord {
    std::string kind;
    Json arguments = Json::object();

    bool operator==(const SafeWallActionRecord&) const = default;
};

// Keys "kind" (a non-empty text) and "arguments" (an object; absent reads as an empty one).
void from_json(const Json& json, SafeWallActionRecord& value);
void to_json(Json& json, const SafeWallActionRecord& value);

} // namespace qst
