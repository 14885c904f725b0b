#include "Quellstay/SafeWall/PendingWait.h"

namespace qst {

void from_json(const Json& json, PendingWait& value)
{
    auto id = required<std::string>(json, "id");
    auto action = required<SafeWallActionRecord>(json, "action");
    const auto deadline = required<std::int64_t>(json, "deadline");
    value = PendingWait { std::move(id), std::move(action), deadline };
}

void to_json(Json& json, const PendingWait& value)
{
    json = JsonWriter().put("id", value.id).put("action", value.action).put("deadline", value.deadline).take();
}

} // namespace qst
