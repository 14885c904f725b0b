#include "Quellstay/SafeWall/SafeWallActionRecord.h"

namespace qst {

void from_json(const Json& json, SafeWallActionRecord& value)
{
    auto kind = required<std::string>(json, "kind");
    if (kind.empty()) {
        throw JsonDecodeError("kind", "the action kind is empty");
    }
    auto arguments = optional<Json>(json, "arguments").value_or(Json::object());
    if (!arguments.is_object()) {
        throw JsonDecodeError("arguments", "expected an object");
    }
    value = SafeWallActionRecord { std::move(kind), std::move(arguments) };
}

void to_json(Json& json, const SafeWallActionRecord& value)
{
    json = JsonWriter().put("kind", value.kind).put("arguments", value.arguments).take();
}

} // namespace qst
