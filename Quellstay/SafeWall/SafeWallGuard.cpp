#include "Quellstay/SafeWall/SafeWallGuard.h"

#include "Quellstay/SafeWall/SafeWallActionCatalog.h"
#include "Quellstay/Stores/SafeWallConfigStore.h"

#include "QSTShared/Log.h"

#include <utility>

namespace qst {

bool SafeWallGuard::guard(SafeWallConfigStore& store, const SafeWallGateHandler& navigateToSafeWall,
    const SafeWallActionCatalog& catalog, Change change, std::string_view warning)
{
    using Mode = SafeWallCoordinator::Mode;
    const std::optional<SafeWallConfig>& config = store.safeWallConfig();
    if (!config) {
        QST_LOG_WARNING("{}", warning);
        store.configurationWanted();
        return false;
    }
    if (!navigateToSafeWall) {
        return false;
    }
    auto call = std::move(change.call);
    switch (config->unlockRule) {
    case SafeWallConfig::UnlockRule::timePassed:
        if (change.record) {
            navigateToSafeWall(catalog.timerMode(*config, std::move(*change.record)));
        } else {
            navigateToSafeWall(Mode::timer(*config, [call] { return call(std::nullopt); }));
        }
        return true;
    case SafeWallConfig::UnlockRule::partnerApprove:
        navigateToSafeWall(
            Mode::requestApproval([call](SafeWallApprovalRequest request) { return call(std::move(request)); }));
        return true;
    case SafeWallConfig::UnlockRule::selfAccountable:
        navigateToSafeWall(Mode::configureFromSettings());
        return true;
    }
    return false;
}

} // namespace qst
