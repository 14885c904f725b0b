#pragma once

#include "QSTRepository/Protection/InterventionDataTemplateModel.h"
#include "QSTRepository/Protection/InterventionName.h"
#include "QSTRepository/Protection/InterventionType.h"
#include "QSTShared/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qst {

// One intervention of the service's catalogue. createdAt and updatedAt are kept as the texts the
// service sent; nothing reads them as dates.
struct InterventionModel {
    // The body that attaches an intervention to a rule or a default blocker.
    struct BlockerApiBody {
        struct TemplateResources {
            std::int64_t restrictTime = 0;
            bool blankScreen = false;
            bool inspireQuote = false;
        };

        std::string intervention; // the intervention's id
        TemplateResources templateResources;

        // The body every attach request sends: the intervention's id with fixed resources
        // (restrictTime 50000, blankScreen on, inspireQuote off), whatever its template says.
        static BlockerApiBody attaching(const InterventionModel& intervention);
    };

    std::string id;
    std::optional<InterventionName> name;
    InterventionDataTemplateModel dataTemplate;
    std::string description;
    std::string createdAt;
    std::string updatedAt;
    InterventionType type = InterventionType::custom;

    bool operator==(const InterventionModel&) const = default;

    // The intervention that new and edited custom rules get: the first of the list whose template
    // shows a blank screen; no value when none does.
    static std::optional<InterventionModel> firstBlankScreen(const std::vector<InterventionModel>& interventions);
};

void from_json(const Json& json, InterventionModel& value);
void to_json(Json& json, const InterventionModel& value);
void from_json(const Json& json, InterventionModel::BlockerApiBody& value);
void to_json(Json& json, const InterventionModel::BlockerApiBody& value);
void from_json(const Json& json, InterventionModel::BlockerApiBody::TemplateResources& value);
void to_json(Json& json, const InterventionModel::BlockerApiBody::TemplateResources& value);

} // namespace qst
