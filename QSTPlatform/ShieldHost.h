#pragma once

#include <QRectF>

class QWindow;

namespace qst {

// What the window system does for shield windows: the windows this application lays over
// windows of other applications. A shield sits above the window it covers and every other window
// (panels included); one over a full-screen window covers that window's whole screen and stays
// right above it, and a window the person moves to from there comes in front of it, so that no
// window hidden under a shield has the keys. A shield is listed in no pager and never takes the
// keyboard focus by itself, so that the covered application stays the front application; the
// person can move the focus to it as to any window (a click on it, the window switcher), and then
// use it by keys.
//
// Frames are in the window list's global coordinates (see Workspace): a shield placed at the
// bounds that the window list gives for a window covers exactly that window.
//
// Main thread only. The shield windows belong to the caller; the host only acts on them.
class ShieldHost {
public:
    virtual ~ShieldHost();

    // Makes `shield` a shield over the window numbered `coveredWindow` in the window list, and
    // creates its native window; called once, before anything else.
    virtual void create(QWindow& shield, quint32 coveredWindow) = 0;

    // Places `shield` at exactly `frame`, without showing it.
    virtual void setFrame(QWindow& shield, const QRectF& frame) = 0;

    // Shows `shield` if hidden and raises it above every other window, without activating it.
    virtual void orderFront(QWindow& shield) = 0;

    // Shows `shield` on every desktop (workspace), full-screen ones included.
    virtual void joinAllDesktops(QWindow& shield) = 0;

    // Hides `shield`; it can be shown again.
    virtual void close(QWindow& shield) = 0;

    // Forgets `shield` for good; called just before the caller destroys it.
    virtual void release(QWindow& shield) = 0;
};

} // namespace qst
