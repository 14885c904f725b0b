#include "QSTRepository/Account/PhoneNumberValidationModel.h"

namespace qst {

void from_json(const Json& json, PhoneNumberValidationModel& value)
{
    value.valid = required<bool>(json, "valid");
    value.validationErrors = required<std::vector<std::string>>(json, "validationErrors");
}

void to_json(Json& json, const PhoneNumberValidationModel& value)
{
    json = JsonWriter().put("valid", value.valid).put("validationErrors", value.validationErrors).take();
}

} // namespace qst
