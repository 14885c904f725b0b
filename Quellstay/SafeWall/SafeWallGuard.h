#pragma once

#include "Quellstay/SafeWall/SafeWallActionRecord.h"
#include "Quellstay/SafeWall/SafeWallGateHandler.h"

#include "QSTRepository/Protection/SafeWallApprovalRequest.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string_view>

namespace qst {

class SafeWallActionCatalog;
class SafeWallConfigStore;

// How a view model hands one of its weakening changes to the Safe Wall gate instead of making
// it: by the unlock rule of the store's configuration it wraps the change as a wait (timePassed),
// a partner approval (partnerApprove) or a refusal (selfAccountable) and calls the gate handler.
// The change itself is made only when the gate runs it.
struct SafeWallGuard {
    struct Change {
        // The service call, with the approval request the user composed or without one.
        std::function<QCoro::Task<void>(std::optional<SafeWallApprovalRequest>)> call;
        // The same call described as data, registered in the catalog: its wait then survives a
        // restart. Without one the wait lives in this process only.
        std::optional<SafeWallActionRecord> record;
    };

    static constexpr std::string_view noConfigWarning = "Safewall config isn't available.";

    // Without a configuration writes `warning`, hands nothing on and tells the store that a
    // change wants it (the window says so, and the store fetches it: the next request finds it);
    // with one hands the change to `navigateToSafeWall` when it is set (an empty handler drops
    // it). True when a mode was handed on. The catalog is read only for a change with a record
    // and must outlive the mode.
    static bool guard(SafeWallConfigStore& store, const SafeWallGateHandler& navigateToSafeWall,
        const SafeWallActionCatalog& catalog, Change change, std::string_view warning = noConfigWarning);
};

} // namespace qst
