#pragma once

class QQmlEngine;

namespace qst {

// Makes the blocker tab's pages importable in the QML that `engine` loads, as
// `import Quellstay.Blocker` (BlockTabView and its pages, and the types they bind to), together
// with the toolkit. Main thread only; safe to call for every engine.
void installBlocker(QQmlEngine& engine);

} // namespace qst
