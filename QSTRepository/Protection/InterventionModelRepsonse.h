#pragma once

#include "QSTRepository/Protection/InterventionModel.h"
#include "QSTShared/Json.h"

#include <vector>

namespace qst {

// The service's catalogue of interventions: the user's own and the service's defaults. Both lists
// are required; one bad element fails the whole answer.
struct InterventionModelRepsonse {
    std::vector<InterventionModel> custom;
    std::vector<InterventionModel> default_; // travels as "default"

    bool operator==(const InterventionModelRepsonse&) const = default;
};

void from_json(const Json& json, InterventionModelRepsonse& value);
void to_json(Json& json, const InterventionModelRepsonse& value);

} // namespace qst
