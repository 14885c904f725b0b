#pragma once

#include "QSTShared/Json.h"

#include <optional>
#include <string>

namespace qst {

// A partner's phone number with the service's verdict on it.
struct PhoneModel {
    std::optional<std::string> number;
    std::optional<std::string> invalidationCodeOrReason;
    bool isValid = false;

    bool operator==(const PhoneModel&) const = default;
};

void from_json(const Json& json, PhoneModel& value);
void to_json(Json& json, const PhoneModel& value);

} // namespace qst
