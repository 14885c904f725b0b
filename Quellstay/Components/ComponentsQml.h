#pragma once

class QQmlEngine;

namespace qst {

// Makes the shared window components importable in the QML that `engine` loads, as
// `import Quellstay.Components` (BorderlessWindow), together with the toolkit
// (`import QSTToolKit`). Main thread only; safe to call for every engine.
void installComponents(QQmlEngine& engine);

} // namespace qst
