#include "QSTRepository/Account/EarlierRequestDataModel.h"

#include "QSTRepository/Account/LenientJson.h"

namespace qst {

void from_json(const Json& json, EarlierRequestDataModel& value)
{
    value.id = lenientOptional<std::string>(json, "_id");
    value.partner = lenientOptional<AccountabilityPartner>(json, "partner");
}

void to_json(Json& json, const EarlierRequestDataModel& value)
{
    json = JsonWriter().put("_id", value.id).put("partner", value.partner).take();
}

} // namespace qst
