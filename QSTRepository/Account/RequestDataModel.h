#pragma once

#include "QSTRepository/Account/AccountabilityPartner.h"
#include "QSTShared/Json.h"

#include <optional>
#include <string>

namespace qst {

// What a restrict request asks to change (its "request" object). A partner or word that does not
// read is left out rather than failing the request.
struct RequestDataModel {
    std::optional<std::string> id; // "_id"
    std::optional<AccountabilityPartner> partner;
    std::optional<std::string> word;
};

void from_json(const Json& json, RequestDataModel& value);
void to_json(Json& json, const RequestDataModel& value);

} // namespace qst
