#include "QSTRepository/Account/RequestDataModel.h"

#include "QSTRepository/Account/LenientJson.h"

namespace qst {

void from_json(const Json& json, RequestDataModel& value)
{
    value.id = optional<std::string>(json, "_id");
    value.partner = lenientOptional<AccountabilityPartner>(json, "partner");
    value.word = lenientOptional<std::string>(json, "word");
}

void to_json(Json& json, const RequestDataModel& value)
{
    json = JsonWriter().put("_id", value.id).put("partner", value.partner).put("word", value.word).take();
}

} // namespace qst
