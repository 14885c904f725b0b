#include "QSTRepository/Protection/InterventionDataTemplateModel.h"

namespace qst {

void from_json(const Json& json, InterventionDataTemplateModel& value)
{
    value.id = required<std::string>(json, "_id");
    value.restrictTime = required<bool>(json, "restrictTime");
    value.blankScreen = required<bool>(json, "blankScreen");
    value.inspireQuote = required<bool>(json, "inspireQuote");
    value.excercise = optional<bool>(json, "excercise");
    value.openAppOrWebsite = required<bool>(json, "openAppOrWebsite");
    value.showPicture = required<bool>(json, "showPicture");
    value.callOrMessage = required<bool>(json, "callOrMessage");
}

void to_json(Json& json, const InterventionDataTemplateModel& value)
{
    json = JsonWriter()
               .put("_id", value.id)
               .put("restrictTime", value.restrictTime)
               .put("blankScreen", value.blankScreen)
               .put("inspireQuote", value.inspireQuote)
               .put("excercise", value.excercise)
               .put("openAppOrWebsite", value.openAppOrWebsite)
               .put("showPicture", value.showPicture)
               .put("callOrMessage", value.callOrMessage)
               .take();
}

} // namespace qst
