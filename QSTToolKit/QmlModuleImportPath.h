#pragma once

class QQmlEngine;

namespace qst {

// Lets `engine` find the application's QML modules (import QSTToolKit, import Quellstay.Blocker,
// ...): each lies in the resources under qrc:/<its name as a path>/. Their types are registered
// by the modules' plugins, which the program links. Also gives every item the accessible element
// that tells assistive technology what Qt 6.4 alone tells wrong, and keeps a hidden password off
// the accessibility bus (AccessibleQuickItems), before the engine loads anything. Safe to call more
// than once.
void addQmlModuleImportPath(QQmlEngine& engine);

} // namespace qst
