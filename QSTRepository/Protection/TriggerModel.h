#pragma once

#include "QSTRepository/Protection/TriggerEnum.h"
#include "QSTShared/Json.h"

#include <optional>
#include <string>
#include <vector>

namespace qst {

// What a custom rule matches: a named set of application names and website addresses.
struct TriggerModel {
    std::string id;
    std::string name;
    std::vector<std::string> appNames;
    std::vector<std::string> siteUrls;
    std::vector<std::string> siteUrlAliases;
    std::vector<std::string> appNameAliases;
    std::optional<TriggerEnum> type;

    bool operator==(const TriggerModel&) const = default;
};

void from_json(const Json& json, TriggerModel& value);
void to_json(Json& json, const TriggerModel& value);

} // namespace qst
