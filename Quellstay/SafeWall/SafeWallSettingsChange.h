#pragma once

#include "Quellstay/SafeWall/SafeWallActionRecord.h"

#include "QSTRepository/Protection/SafeWallConfig.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string_view>

namespace qst {

class SafeWallActionCatalog;
class SafeWallConfigStore;
class SafeWallRepositoryProtocol;

// A change of the Safe Wall settings that waits at the gate (a "Make me wait" user shortening the
// wait), as a guarded action described as data: kind "safeWallSettings", arguments
// {"unlockRule", "waitTime"}.
struct SafeWallSettingsChange {
    static constexpr std::string_view kind = "safeWallSettings";

    SafeWallConfig::UnlockRule unlockRule = SafeWallConfig::UnlockRule::timePassed;
    std::optional<std::int64_t> waitTime;

    SafeWallActionRecord record() const;
    // Reads the arguments of a record; fails with a JsonDecodeError when they do not fit (an
    // unknown rule, a wait time that is no whole number or is negative).
    static SafeWallSettingsChange fromArguments(const Json& arguments);

    // Sends the change as an update of the configuration (one exists whenever a change is
    // guarded), then refreshes the store. Fails with the repository's error.
    static QCoro::Task<void> run(
        SafeWallRepositoryProtocol& repository, SafeWallConfigStore& store, SafeWallSettingsChange change);
    // Registers the kind's runner; the repository and the store must outlive the catalog.
    static void registerIn(
        SafeWallActionCatalog& catalog, SafeWallRepositoryProtocol& repository, SafeWallConfigStore& store);

    bool operator==(const SafeWallSettingsChange&) const = default;
};

} // namespace qst
