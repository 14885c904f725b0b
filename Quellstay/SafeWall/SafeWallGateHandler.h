#pragma once

#include "Quellstay/SafeWall/SafeWallCoordinator.h"

#include <functional>

namespace qst {

// What a view model that owns weakening changes calls with each guarded change
// (its navigateToSafeWall). The main window installs one, made by
// BlockActionNavigationFlow::gateHandler, in every such view model; an empty handler drops the
// change.
using SafeWallGateHandler = std::function<void(SafeWallCoordinator::Mode)>;

} // namespace qst
