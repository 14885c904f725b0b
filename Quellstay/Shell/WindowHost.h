#pragma once

#include "QSTToolKit/PersonRequest.h"
#include "Quellstay/Common/ShellPage.h"

namespace qst {

// One window of a coordinator: made when first shown, given a new page at each show, and let go
// when closed. Main thread only.
class WindowHost {
public:
    virtual ~WindowHost() = default;

    // Puts a freshly made `page` into the window (made when there is none), sized to the page,
    // titled and centred on its screen's work area; where the page does not fit in the work area,
    // the window takes the work area's size in that direction and the page scrolls in it. A window opened from another
    // of the application's lies above it. When the person asked for it (`asked`, however long ago) and has not worked
    // in another application since, the window comes to the front with the focus; a window that the application opens
    // by itself takes no keys from another application (the window manager's rules for new windows decide), nor does
    // one the person asked for before they went on in another application. Returns false when the page cannot be loaded
    // (the window then stays as it was and the error is logged).
    virtual bool show(const ShellPage& page, const PersonRequest& asked) = 0;
    // Removes the page, hides the window and lets it go; nothing without a window.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Brings an open window to the front with the focus when the person asked for it (as show()
    // says); nothing otherwise, and nothing without a window.
    virtual void raise(const PersonRequest& asked) = 0;
};

} // namespace qst
