#pragma once

class QQmlEngine;

namespace qst {

// Makes the toolkit importable in the QML that `engine` loads, as `import QSTToolKit`: the
// TKColor and TKFont singletons and the controls TKRoundedButton, TKToggleStyle and
// TKCheckboxToggleStyle. Main thread only; safe to call for every engine.
void installToolKit(QQmlEngine& engine);

} // namespace qst
