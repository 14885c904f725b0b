#pragma once

class QQmlEngine;

namespace qst {

// Makes the shell's QML types importable in the QML that `engine` loads, as
// `import Quellstay.Shell` (SplashViewModel, SplashVideoItem), together with the shared
// components and the toolkit. Main thread only; safe to call for every engine.
void installShell(QQmlEngine& engine);

} // namespace qst
