#pragma once

#include "QSTShared/Json.h"

#include <cstdint>
#include <string>

namespace qst {

// The open-count limit of a rule that acts after too many openings.
struct OpenedAppModel {
    std::int64_t maxAttempts = 0;
    std::int64_t currentAttempts = 0;
    std::string id;

    bool operator==(const OpenedAppModel&) const = default;
};

// Both directions use the key order "_id", "maxAttempts", "currentAttempts".
void from_json(const Json& json, OpenedAppModel& value);
void to_json(Json& json, const OpenedAppModel& value);

} // namespace qst
