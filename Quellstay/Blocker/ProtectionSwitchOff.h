#pragma once

#include "Quellstay/SafeWall/SafeWallActionRecord.h"

#include "QSTRepository/Protection/SafeWallApprovalRequest.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string_view>

namespace qst {

class BlockerConfigStore;
class SafeWallActionCatalog;

// The global Blocker or Monitor switched off through the Safe Wall, described as data, so that
// its wait is kept across restarts of the application. Arguments: "protection", "blocker" or
// "monitor". When it runs (now or after a restart) it sends the deactivation only while that
// protection is still active, since the service's request switches it over, and then restarts
// observation.
struct ProtectionSwitchOff {
    static constexpr std::string_view kind = "protectionSwitchOff";

    static SafeWallActionRecord record(bool isBlocker);
    // Switches the Blocker (or the Monitor) off, with the partner's approval request where there
    // is one, while it is still active, then restarts observation.
    static QCoro::Task<void> run(BlockerConfigStore& store, bool isBlocker,
        std::optional<SafeWallApprovalRequest> request, std::function<void()> restartObserving);
    // Registers the runner of `kind`; the store and the restart must outlive the catalog's use.
    static void registerIn(
        SafeWallActionCatalog& catalog, BlockerConfigStore& store, std::function<void()> restartObserving);
};

} // namespace qst
