#pragma once

#include "Quellstay/Common/ShellPage.h"

namespace qst {

// One window of a coordinator: made when first shown, given a new page at each show, and let go
// when closed. Main thread only.
class WindowHost {
public:
    virtual ~WindowHost() = default;

    // Puts a freshly made `page` into the window (made when there is none), sized to the page,
    // titled and centred on its screen. A window opened from another of the application's lies
    // above it. When the person's input (or request) led here, the window comes to the front with
    // the focus; a window that the application opens by itself takes no keys from another
    // application (the window manager's rules for new windows decide). Returns false when the page
    // cannot be loaded (the window then stays as it was and the error is logged).
    virtual bool show(const ShellPage& page) = 0;
    // Removes the page, hides the window and lets it go; nothing without a window.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Brings an open window to the front with the focus, as the person asked; nothing without one.
    virtual void raise() = 0;
};

} // namespace qst
