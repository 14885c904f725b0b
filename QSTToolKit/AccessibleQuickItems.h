#pragma once

namespace qst {

// What assistive technology is told of the Qt Quick windows and items, where Qt 6.4 alone tells
// it wrong. The element of each item (Qt Quick's, or ours for the text inputs: see
// makeTextInputElement) and of each window is made inside a wrapper, the one element of its object
// in Qt's cache, which tells:
// - an item that is not enabled, or lies behind the modal popup on top of its window (ModalGuard),
//   as not enabled; behind a popup, its actions (press, toggle, ...) do nothing;
// - an item of a part of a page that waits for its work (BusyPart) as busy; its actions do nothing;
// - a modal popup that has a title (a property "title" of the popup) as a dialog named by it;
// - a text that is only read (a static text, a heading) as not focusable, without the focus action:
//   only what Tab stops at, and a field that is edited, is;
// - a scroll bar without a name of its own by the name of what it scrolls: the nearest item that
//   holds it with a name (its list, its view, its sheet);
// - positions and sizes in the screen's pixels, as the bus wants them, where Qt's scale (at 1.5,
//   say) makes them differ from the window's device-independent ones.
// Everything else is Qt's own. Main thread only.
class AccessibleQuickItems {
public:
    // Wraps the elements made from now on; later calls do nothing.
    static void install();
};

} // namespace qst
