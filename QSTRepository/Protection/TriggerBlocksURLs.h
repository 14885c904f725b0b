#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qst {

// Endpoints of the custom rules. Rule records live under "/trigger-blocks/", the switches and
// interventions of custom rules under "/trigger-blocker/custom/". The fixed entries are made on
// first read and kept; the others are made at each call from the current environment, each
// parameter percent-encoded as one path segment (no value when one cannot stand as a segment).
struct TriggerBlocksURLs {
    static std::string addTriggerBlockURL();
    static std::string editTriggerBlockURL();
    static std::string userTriggerBlocksURL();

    // "/trigger-blocks/<id>"
    static std::optional<std::string> triggerBlockURL(std::string_view id);
    // "/trigger-blocker/custom/<category>/<triggerBlockId>/<triggerId>"
    static std::optional<std::string> customURL(
        std::string_view category, std::string_view triggerBlockId, std::string_view triggerId);
    // "/trigger-blocker/custom/trigger/<category>/<triggerBlockId>/<triggerId>"
    static std::optional<std::string> customTriggerStatusURL(
        std::string_view category, std::string_view triggerBlockId, std::string_view triggerId);
};

} // namespace qst
