#pragma once

#include "QSTRepository/Account/AccountabilityPartner.h"
#include "QSTShared/Json.h"

#include <optional>
#include <string>

namespace qst {

// What a restrict request started from (its "origin" object). Reading never fails once the value
// is an object: an id or partner that does not read is left out.
struct EarlierRequestDataModel {
    std::optional<std::string> id; // "_id"
    std::optional<AccountabilityPartner> partner;
};

void from_json(const Json& json, EarlierRequestDataModel& value);
void to_json(Json& json, const EarlierRequestDataModel& value);

} // namespace qst
