#include "QSTRepository/Account/JSONNull.h"

namespace qst {

JSONNull JSONNull::fromJson(const Json& json)
{
    if (!json.is_null()) {
        throw JsonDecodeError("", "Wrong type for JSONNull");
    }
    return {};
}

void to_json(Json& json, const JSONNull&)
{
    json = nullptr;
}

} // namespace qst
