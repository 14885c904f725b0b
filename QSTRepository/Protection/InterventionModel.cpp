#include "QSTRepository/Protection/InterventionModel.h"

namespace qst {

InterventionModel::BlockerApiBody InterventionModel::BlockerApiBody::attaching(const InterventionModel& intervention)
{
    return BlockerApiBody { intervention.id, TemplateResources { 50000, true, false } };
}

std::optional<InterventionModel> InterventionModel::firstBlankScreen(
    const std::vector<InterventionModel>& interventions)
{
    for (const auto& intervention : interventions) {
        if (intervention.dataTemplate.blankScreen) {
            return intervention;
        }
    }
    return std::nullopt;
}

void from_json(const Json& json, InterventionModel& value)
{
    value.id = required<std::string>(json, "_id");
    value.name = optional<InterventionName>(json, "name");
    value.dataTemplate = required<InterventionDataTemplateModel>(json, "dataTemplate");
    value.description = required<std::string>(json, "description");
    value.createdAt = required<std::string>(json, "createdAt");
    value.updatedAt = required<std::string>(json, "updatedAt");
    value.type = required<InterventionType>(json, "type");
}

void to_json(Json& json, const InterventionModel& value)
{
    json = JsonWriter()
               .put("_id", value.id)
               .put("name", value.name)
               .put("dataTemplate", value.dataTemplate)
               .put("description", value.description)
               .put("createdAt", value.createdAt)
               .put("updatedAt", value.updatedAt)
               .put("type", value.type)
               .take();
}

void from_json(const Json& json, InterventionModel::BlockerApiBody& value)
{
    value.intervention = required<std::string>(json, "intervention");
    value.templateResources = required<InterventionModel::BlockerApiBody::TemplateResources>(json, "templateResources");
}

void to_json(Json& json, const InterventionModel::BlockerApiBody& value)
{
    json
        = JsonWriter().put("intervention", value.intervention).put("templateResources", value.templateResources).take();
}

void from_json(const Json& json, InterventionModel::BlockerApiBody::TemplateResources& value)
{
    value.restrictTime = required<std::int64_t>(json, "restrictTime");
    value.blankScreen = required<bool>(json, "blankScreen");
    value.inspireQuote = required<bool>(json, "inspireQuote");
}

void to_json(Json& json, const InterventionModel::BlockerApiBody::TemplateResources& value)
{
    json = JsonWriter()
               .put("restrictTime", value.restrictTime)
               .put("blankScreen", value.blankScreen)
               .put("inspireQuote", value.inspireQuote)
               .take();
}

} // namespace qst
