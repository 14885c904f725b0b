#include "QSTRepository/Protection/Recipient.h"

#include "QSTRepository/Protection/HashCombine.h"

namespace qst {

void from_json(const Json& json, Recipient& value)
{
    value.email = required<std::string>(json, "email");
    value.fullName = required<std::string>(json, "fullName");
    value.phone = required<std::string>(json, "phone");
    value.id = required<std::string>(json, "id");
}

void to_json(Json& json, const Recipient& value)
{
    json = JsonWriter()
               .put("email", value.email)
               .put("fullName", value.fullName)
               .put("phone", value.phone)
               .put("id", value.id)
               .take();
}

} // namespace qst

std::size_t std::hash<qst::Recipient>::operator()(const qst::Recipient& value) const noexcept
{
    std::size_t seed = 0;
    qst::hashCombine(seed, value.email);
    qst::hashCombine(seed, value.fullName);
    qst::hashCombine(seed, value.phone);
    qst::hashCombine(seed, value.id);
    return seed;
}
