#pragma once

#include "QSTRepository/Protection/CustomWordModel.h"
#include "QSTShared/Json.h"

#include <optional>
#include <string>

namespace qst {

// One custom word of the user's document with its switches. The switch texts count by presence
// alone: any text, the empty one included, means on; absent means off.
struct CustomTriggerWordDataModel {
    CustomWordModel trigger;
    std::optional<std::string> monitoring;
    std::optional<std::string> blocking;
    std::optional<std::string> blockerData;
    std::string id;

    bool operator==(const CustomTriggerWordDataModel&) const = default;
};

void from_json(const Json& json, CustomTriggerWordDataModel& value);
void to_json(Json& json, const CustomTriggerWordDataModel& value);

} // namespace qst
