#include "QSTRepository/Account/PhoneModel.h"

namespace qst {

void from_json(const Json& json, PhoneModel& value)
{
    value.number = optional<std::string>(json, "number");
    value.invalidationCodeOrReason = optional<std::string>(json, "invalidationCodeOrReason");
    value.isValid = required<bool>(json, "isValid");
}

void to_json(Json& json, const PhoneModel& value)
{
    json = JsonWriter()
               .put("number", value.number)
               .put("invalidationCodeOrReason", value.invalidationCodeOrReason)
               .put("isValid", value.isValid)
               .take();
}

} // namespace qst
