#pragma once

#include "Quellstay/SafeWall/SafeWallActionRecord.h"

#include "QSTShared/Json.h"

#include <cstdint>
#include <string>

namespace qst {

// A guarded action whose wait has started, as the preferences store keeps it: the identifier
// under which the gate filed it, the action as data and the moment the wait has passed
// (milliseconds since 1970, UTC).
struct PendingWait {
    std::string id;
    SafeWallActionRecord action;
    std::int64_t deadline = 0;

    bool operator==(const PendingWait&) const = default;
};

// Keys "id", "action" and "deadline", all required.
void from_json(const Json& json, PendingWait& value);
void to_json(Json& json, const PendingWait& value);

} // namespace qst
