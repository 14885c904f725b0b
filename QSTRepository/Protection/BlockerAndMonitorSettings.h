#pragma once

#include "QSTRepository/Protection/TriggerBlockModel.h"
#include "QSTShared/Json.h"

#include <optional>
#include <vector>

namespace qst {

// The summary of one protection mode, blocking or monitoring: whether it is on and which standard
// rules it applies. Kept in memory only.
//
// In JSON each case of Status and Rules is an object with exactly one key, the case name, holding
// an object: {"active":{}}.
struct BlockerAndMonitorSettings {
    enum class Status { inactive, active, paused, unavailable };
    enum class Rules { adultWebsites, uninstallProtection };

    BlockerAndMonitorSettings() = default;
    // customRules starts absent.
    BlockerAndMonitorSettings(Status status, std::vector<Rules> rules);

    Status status = Status::inactive;
    std::vector<Rules> rules; // in the order given, duplicates allowed
    std::optional<std::vector<TriggerBlockModel>> customRules;

    bool hasAdultWebsitesRule() const;
};

void from_json(const Json& json, BlockerAndMonitorSettings::Status& value);
void to_json(Json& json, const BlockerAndMonitorSettings::Status& value);
void from_json(const Json& json, BlockerAndMonitorSettings::Rules& value);
void to_json(Json& json, const BlockerAndMonitorSettings::Rules& value);
void from_json(const Json& json, BlockerAndMonitorSettings& value);
void to_json(Json& json, const BlockerAndMonitorSettings& value);

} // namespace qst
