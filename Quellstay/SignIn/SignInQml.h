#pragma once

class QQmlEngine;

namespace qst {

// Makes the sign-in, welcome and permissions pages' view models known to the QML that `engine`
// loads, as `import Quellstay.SignIn` (made in C++ and handed to the pages). Main thread only;
// safe to call for every engine.
void installSignIn(QQmlEngine& engine);

} // namespace qst
