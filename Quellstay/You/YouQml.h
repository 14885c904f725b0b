#pragma once

class QQmlEngine;

namespace qst {

// Makes the types that the "You" tab's pages bind to importable in the QML that `engine` loads,
// as `import Quellstay.You.Models`, together with the Safe Wall's and the toolkit's. The pages
// themselves load from qrc:/Quellstay/You/qml/. Main thread only; safe to call for every engine.
void installYou(QQmlEngine& engine);

} // namespace qst
