#pragma once

namespace qst {

// The application's element on the accessibility bus, the root of its tree: Qt's, which has the
// application's windows as children, and also, while they show, its popup windows (the tray icon's
// menu that the application draws itself, when the tray docks the icon), which Qt leaves out. A
// popup's element already names the application as its parent; without this, the elements of an
// open menu (its items, the one under the keys) could not be reached from the application, and a
// screen reader could read neither them nor follow the focus through them.
class AccessibleApplication {
public:
    // The application's element from now on; call it once the application object is made, before
    // anything asks for the element (the bridge to the bus does once it is on).
    static void install();
};

} // namespace qst
