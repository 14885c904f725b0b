#pragma once

class QQmlEngine;

namespace qst {

// Makes the Safe Wall's view models known to the QML that `engine` loads, as
// `import Quellstay.SafeWall` (BlockActionNavigationFlow, TimerViewModel,
// PartnerApprovalViewModel, ConfigureSafeWallViewModel: made in C++ and handed to the pages,
// never created in QML), together with the toolkit. Main thread only; safe to call for every
// engine.
void installSafeWall(QQmlEngine& engine);

} // namespace qst
