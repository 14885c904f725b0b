#include "QSTRepository/Protection/BlockerAndMonitorSettings.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace qst {

namespace {

using Status = BlockerAndMonitorSettings::Status;
using Rules = BlockerAndMonitorSettings::Rules;

constexpr std::array statusCases {
    std::pair { Status::inactive, std::string_view("inactive") },
    std::pair { Status::active, std::string_view("active") },
    std::pair { Status::paused, std::string_view("paused") },
    std::pair { Status::unavailable, std::string_view("unavailable") },
};

constexpr std::array rulesCases {
    std::pair { Rules::adultWebsites, std::string_view("adultWebsites") },
    std::pair { Rules::uninstallProtection, std::string_view("uninstallProtection") },
};

// The case of an object whose keys name exactly one case; keys that name no case do not count.
// The value under the case key must be an object; its contents are ignored.
template <typename E, std::size_t N>
E decodeCase(const Json& json, const std::array<std::pair<E, std::string_view>, N>& cases)
{
    if (!json.is_object()) {
        throw JsonDecodeError("", "expected an object, found " + json_detail::describe(json));
    }
    const std::pair<E, std::string_view>* found = nullptr;
    int count = 0;
    for (const auto& entry : cases) {
        if (json.contains(entry.second)) {
            found = &entry;
            ++count;
        }
    }
    if (count != 1) {
        throw JsonDecodeError("", "Invalid number of keys found, expected one.");
    }
    const Json& inner = json.at(std::string(found->second));
    if (!inner.is_object()) {
        throw JsonDecodeError(std::string(found->second), "expected an object, found " + json_detail::describe(inner));
    }
    return found->first;
}

template <typename E, std::size_t N>
Json encodeCase(E value, const std::array<std::pair<E, std::string_view>, N>& cases)
{
    for (const auto& [candidate, name] : cases) {
        if (candidate == value) {
            Json json = Json::object();
            json[std::string(name)] = Json::object();
            return json;
        }
    }
    throw JsonEncodeError("enumeration value without a case name");
}

} // namespace

BlockerAndMonitorSettings::BlockerAndMonitorSettings(Status status, std::vector<Rules> rules)
    : status(status), rules(std::move(rules))
{
}

bool BlockerAndMonitorSettings::hasAdultWebsitesRule() const
{
    return std::find(rules.begin(), rules.end(), Rules::adultWebsites) != rules.end();
}

void from_json(const Json& json, BlockerAndMonitorSettings::Status& value)
{
    value = decodeCase(json, statusCases);
}

void to_json(Json& json, const BlockerAndMonitorSettings::Status& value)
{
    json = encodeCase(value, statusCases);
}

void from_json(const Json& json, BlockerAndMonitorSettings::Rules& value)
{
    value = decodeCase(json, rulesCases);
}

void to_json(Json& json, const BlockerAndMonitorSettings::Rules& value)
{
    json = encodeCase(value, rulesCases);
}

void from_json(const Json& json, BlockerAndMonitorSettings& value)
{
    value.status = required<BlockerAndMonitorSettings::Status>(json, "status");
    value.rules = required<std::vector<BlockerAndMonitorSettings::Rules>>(json, "rules");
    value.customRules = optional<std::vector<TriggerBlockModel>>(json, "customRules");
}

void to_json(Json& json, const BlockerAndMonitorSettings& value)
{
    json = JsonWriter()
               .put("status", value.status)
               .put("rules", value.rules)
               .put("customRules", value.customRules)
               .take();
}

} // namespace qst
