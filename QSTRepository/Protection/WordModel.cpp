#include "QSTRepository/Protection/WordModel.h"

namespace qst {

void from_json(const Json& json, WordModel& value)
{
    value.id = required<std::string>(json, "_id");
    value.word = required<std::string>(json, "word");
}

void to_json(Json& json, const WordModel& value)
{
    json = JsonWriter().put("_id", value.id).put("word", value.word).take();
}

} // namespace qst
