#include "QSTRepository/Protection/CustomTriggerWordsModel.h"

namespace qst {

void from_json(const Json& json, CustomTriggerWordsModel& value)
{
    value.id = required<std::string>(json, "_id");
    value.user = required<std::string>(json, "user");
    value.words = required<std::vector<CustomTriggerWordDataModel>>(json, "words");
}

void to_json(Json& json, const CustomTriggerWordsModel& value)
{
    json = JsonWriter().put("_id", value.id).put("user", value.user).put("words", value.words).take();
}

} // namespace qst
