#pragma once

#include "Quellstay/SafeWall/SafeWallActionRecord.h"
#include "Quellstay/Stores/BlockerConfigStore.h"

#include "QSTRepository/Protection/SafeWallApprovalRequest.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string_view>

namespace qst {

class SafeWallActionCatalog;

// The global Blocker or Monitor switched off through the Safe Wall, described as data, so that
// its wait is kept across restarts of the application. Arguments: "protection", "blocker" or
// "monitor" (or the standard rule's switch, below). The service's request switches the protection over (the same
// request switches it on and off), so the state shown may never decide it: when it runs (now or after a restart) it
// reads the state from the service first and sends the deactivation only while the protection is active there. The
// reading and the switch are one change of the store, which the engine follows.
struct ProtectionSwitchOff {
    static constexpr std::string_view kind = "protectionSwitchOff";
    static constexpr std::string_view unreadableStateMessage
        = "The protection's state could not be read from the service. Nothing was changed; please try again.";

    // Refreshes the store's configuration from the service (as part of `change` when given) and
    // gives whether the Blocker (or the Monitor) is active there; absent when no configuration
    // could be read (the store keeps the one it had, which may be out of date).
    static QCoro::Task<std::optional<bool>> readIsActive(
        BlockerConfigStore& store, bool isBlocker, BlockerConfigStore::Change* change = nullptr);

    static SafeWallActionRecord record(bool isBlocker);
    // The standard rule's blocking (or monitoring) switched off: "protection" "standardBlocking"
    // or "standardMonitoring". It sends the rule's flag (no toggle), then reloads the store.
    static SafeWallActionRecord standardRuleRecord(bool isBlocking);
    // Switches the Blocker (or the Monitor) off, with the partner's approval request where there
    // is one, while the service says it is still active, then reloads the store. Fails with
    // unreadableStateMessage, having sent nothing, when the service's state cannot be read.
    static QCoro::Task<void> run(
        BlockerConfigStore& store, bool isBlocker, std::optional<SafeWallApprovalRequest> request);
    // Registers the runner of `kind`; the store must outlive the catalog's use.
    static void registerIn(SafeWallActionCatalog& catalog, BlockerConfigStore& store);
};

} // namespace qst
