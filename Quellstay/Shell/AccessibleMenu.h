#pragma once

namespace qst {

// The element of a widget menu (the tray icon's menu that the application draws itself) on the
// accessibility bus: a popup menu named by its title with an item per entry, as Qt's own, except
// that the focus is told as a screen reader expects of a menu: while the keys are on an item, that
// item alone says it has the focus, not the menu that holds it (Qt's menu gives itself the
// keyboard's focus for its keys, and its element said so too). Main thread only.
class AccessibleMenu {
public:
    // The element of every widget menu from now on; once the application object is made, before
    // a menu's element is first asked for. Later calls do nothing.
    static void install();
};

} // namespace qst
