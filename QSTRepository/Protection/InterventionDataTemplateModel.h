#pragma once

#include "QSTShared/Json.h"

#include <optional>
#include <string>

namespace qst {

// Which resources an intervention uses. The exercise flag travels as "excercise".
struct InterventionDataTemplateModel {
    std::string id;
    bool restrictTime = false;
    bool blankScreen = false;
    bool inspireQuote = false;
    std::optional<bool> excercise;
    bool openAppOrWebsite = false;
    bool showPicture = false;
    bool callOrMessage = false;

    bool operator==(const InterventionDataTemplateModel&) const = default;
};

void from_json(const Json& json, InterventionDataTemplateModel& value);
void to_json(Json& json, const InterventionDataTemplateModel& value);

} // namespace qst
