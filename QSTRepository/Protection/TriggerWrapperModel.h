#pragma once

#include "QSTRepository/Protection/TriggerModel.h"
#include "QSTShared/Json.h"

#include <optional>
#include <string>

namespace qst {

// The trigger of one rule with the rule's state on it. The state texts count by presence alone.
struct TriggerWrapperModel {
    std::string id;
    TriggerModel triggers; // travels as "trigger"
    std::optional<std::string> monitoring;
    std::optional<std::string> blocking;
    std::optional<std::string> blockerData;

    bool operator==(const TriggerWrapperModel&) const = default;
};

void from_json(const Json& json, TriggerWrapperModel& value);
void to_json(Json& json, const TriggerWrapperModel& value);

} // namespace qst
