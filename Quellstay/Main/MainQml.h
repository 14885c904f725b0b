#pragma once

class QQmlEngine;

namespace qst {

// Makes the main window's view models known to the QML that `engine` loads, as
// `import Quellstay.Main` (made in C++ and handed to the page, never created in QML), together
// with the Safe Wall's and the toolkit's types. Main thread only; safe to call for every engine.
void installMain(QQmlEngine& engine);

} // namespace qst
