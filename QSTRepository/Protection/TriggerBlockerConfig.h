#pragma once

#include "QSTShared/Json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qst {

// The account's protection configuration exactly as the service returns it: the four default
// blockers, a Safe Wall part, the deactivation marks and the pause state. Every key equals its
// field name. Texts are kept exactly as received; the status texts count by presence alone (any
// text, the empty one included, means set).
struct TriggerBlockerConfig {
    // The state of one default blocker. Monitoring comes first.
    struct AppsAndWebsites {
        std::optional<std::string> monitoring;
        std::optional<std::string> blocking;
        std::optional<std::string> blockerData;
    };

    struct DefaultBlockers {
        std::optional<AppsAndWebsites> words;
        std::optional<AppsAndWebsites> appsAndWebsites;
        std::optional<AppsAndWebsites> uninstallProtection;
        std::optional<AppsAndWebsites> deviceRestartProtection;
    };

    // The Safe Wall part as this document carries it. Unlike SafeWallConfig, the unlock rule is
    // free text and the wait time is required.
    struct SafeWall {
        std::optional<std::string> primaryPartner;
        std::string unlockRule;
        std::int64_t waitTime = 0;
    };

    // Marks that blocking or monitoring has been switched off for the account.
    struct Deactivated {
        std::optional<std::string> blocking;
        std::optional<std::string> monitoring;
    };

    struct Blocking {
        std::optional<std::string> pausedTill;
        std::optional<std::int64_t> pausedTimes;
    };

    struct Monitoring {
        std::optional<std::string> pausedTill;
        std::optional<std::int64_t> pausedTimes;
    };

    struct Pause {
        std::optional<Blocking> blocking;
        std::optional<Monitoring> monitoring;
    };

    std::optional<std::string> user;
    std::optional<DefaultBlockers> defaultBlockers;
    std::optional<SafeWall> safeWall;
    std::optional<Deactivated> deactivated;
    std::optional<Pause> pause;
};

void from_json(const Json& json, TriggerBlockerConfig::AppsAndWebsites& value);
void to_json(Json& json, const TriggerBlockerConfig::AppsAndWebsites& value);
void from_json(const Json& json, TriggerBlockerConfig::DefaultBlockers& value);
void to_json(Json& json, const TriggerBlockerConfig::DefaultBlockers& value);
void from_json(const Json& json, TriggerBlockerConfig::SafeWall& value);
void to_json(Json& json, const TriggerBlockerConfig::SafeWall& value);
void from_json(const Json& json, TriggerBlockerConfig::Deactivated& value);
void to_json(Json& json, const TriggerBlockerConfig::Deactivated& value);
void from_json(const Json& json, TriggerBlockerConfig::Blocking& value);
void to_json(Json& json, const TriggerBlockerConfig::Blocking& value);
void from_json(const Json& json, TriggerBlockerConfig::Monitoring& value);
void to_json(Json& json, const TriggerBlockerConfig::Monitoring& value);
void from_json(const Json& json, TriggerBlockerConfig::Pause& value);
void to_json(Json& json, const TriggerBlockerConfig::Pause& value);
void from_json(const Json& json, TriggerBlockerConfig& value);
void to_json(Json& json, const TriggerBlockerConfig& value);

} // namespace qst
