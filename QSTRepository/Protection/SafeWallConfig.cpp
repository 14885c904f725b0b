#include "QSTRepository/Protection/SafeWallConfig.h"

#include "QSTRepository/Protection/HashCombine.h"

namespace qst {

SafeWallConfig::SafeWallConfig(std::optional<std::string> id, UnlockRule unlockRule,
    std::optional<std::int64_t> waitTime, std::optional<std::string> primaryPartner)
    : unlockRule(unlockRule), waitTime(waitTime), id_(std::move(id)), primaryPartner_(std::move(primaryPartner))
{
}

void from_json(const Json& json, SafeWallConfig& value)
{
    auto id = optional<std::string>(json, "_id");
    const auto unlockRule = required<SafeWallConfig::UnlockRule>(json, "unlockRule");
    auto primaryPartner = optional<std::string>(json, "primaryPartner");
    const auto waitTime = optional<std::int64_t>(json, "waitTime");
    value = SafeWallConfig(std::move(id), unlockRule, waitTime, std::move(primaryPartner));
}

void to_json(Json& json, const SafeWallConfig& value)
{
    json = JsonWriter()
               .put("_id", value.id())
               .put("unlockRule", value.unlockRule)
               .put("primaryPartner", value.primaryPartner())
               .put("waitTime", value.waitTime)
               .take();
}

} // namespace qst

std::size_t std::hash<qst::SafeWallConfig>::operator()(const qst::SafeWallConfig& value) const noexcept
{
    std::size_t seed = 0;
    qst::hashCombine(seed, value.id());
    qst::hashCombine(seed, value.unlockRule);
    qst::hashCombine(seed, value.primaryPartner());
    qst::hashCombine(seed, value.waitTime);
    return seed;
}
