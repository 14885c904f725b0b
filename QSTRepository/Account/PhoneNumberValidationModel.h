#pragma once

#include "QSTShared/Json.h"

#include <string>
#include <vector>

namespace qst {

// The answer of the phone-number check.
struct PhoneNumberValidationModel {
    bool valid = false;
    std::vector<std::string> validationErrors; // required, may be empty

    bool operator==(const PhoneNumberValidationModel&) const = default;
};

void from_json(const Json& json, PhoneNumberValidationModel& value);
void to_json(Json& json, const PhoneNumberValidationModel& value);

} // namespace qst
