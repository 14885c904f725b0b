#pragma once

#include <QRect>
#include <QString>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <optional>
#include <vector>

namespace qst {

class X11Connection;

// What the X server and the window manager say about one client window (a top-level window
// that the window manager manages).
struct X11ClientWindow {
    // What the window is for, from its _NET_WM_WINDOW_TYPE.
    enum class Kind {
        normal, // normal and dialog windows, and windows without a type
        floating, // utility, toolbar and splash windows
        dock, // panels and docks
        menu, // menus, pop-ups, tooltips, combo lists, drag images
        notification,
        desktop, // the desktop's own window
    };

    // What to read; reading less costs the server less.
    enum Field : unsigned {
        pidField = 1u << 0,
        classField = 1u << 1,
        kindField = 1u << 2,
        stateField = 1u << 3,
        visibilityField = 1u << 4,
        frameField = 1u << 5,
    };

    xcb_window_t window = XCB_NONE;
    // The process that owns the window: the one the X server knows at the other end of the
    // window's connection, or, when the server cannot tell (a remote client, a server without
    // X-Resource), the _NET_WM_PID of a window made on this machine.
    std::optional<qint64> pid;
    // WM_CLASS: instance and class.
    QString wmInstance;
    QString wmClass;
    Kind kind = Kind::normal;
    bool fullScreen = false;
    // Mapped, not minimised, and on the current desktop (or all).
    bool viewable = false;
    // The outer frame in root window pixels: the client area, the window manager's decorations
    // around it, less the invisible margins of client-side decorations.
    std::optional<QRect> frame;
};

// Reads `fields` of `windows` in one round trip (two when some windows need the _NET_WM_PID
// fallback). Windows that have gone since are read as far as they can be: no pid, no frame, not
// viewable.
std::vector<X11ClientWindow> readX11ClientWindows(
    X11Connection& connection, const std::vector<xcb_window_t>& windows, unsigned fields);

// The windows of the window list `property` of the root window (or of a window property such as
// _NET_ACTIVE_WINDOW), in its order and without None, with `fields` read: none when the window
// manager does not keep the property. One round trip when the list holds no
// window that `expected` (the list of last time) lacks: their requests go out with the list's.
std::optional<std::vector<X11ClientWindow>> readX11ListedWindows(
    X11Connection& connection, xcb_atom_t property, unsigned fields, const std::vector<xcb_window_t>& expected);

// A window list property of the root window (_NET_CLIENT_LIST, _NET_CLIENT_LIST_STACKING): none
// when the window manager does not keep it.
std::optional<std::vector<xcb_window_t>> readX11WindowList(X11Connection& connection, xcb_atom_t property);

} // namespace qst
