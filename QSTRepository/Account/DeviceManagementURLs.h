#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qst {

// Endpoints of the account's protection configuration and its default blockers. The two fixed
// ones are made once, on first read; the others anew at each call from the current environment.
struct DeviceManagementURLs {
    static std::string configuration();
    static std::string interventions();
    static std::string deactivateBlocking();
    static std::string deactivateMonitoring();
    static std::string defaultTriggerWords();
    // No value when the id or name cannot stand as a path segment (empty, "." or "..").
    static std::optional<std::string> defaultTrigger(std::string_view triggerId);
    static std::optional<std::string> defaultBlocker(std::string_view name);
};

} // namespace qst
