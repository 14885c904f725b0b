#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <memory>

namespace qst {

// A connection to the X server with the EWMH atoms interned: either one of our own, or Qt's,
// borrowed. Knows whether the server can tell which process owns a window (X-Resource 1.2).
// Main thread only.
class X11Connection {
public:
    // Opens a connection of our own to `display` ($DISPLAY when null). None when there is no X
    // server to talk to.
    static std::unique_ptr<X11Connection> open(const char* display = nullptr);

    // Uses a connection that someone else owns and closes (Qt's).
    static std::unique_ptr<X11Connection> borrow(xcb_connection_t* connection, int screenNumber);

    // The screen that $DISPLAY names (0 where it names none), as Qt's own connection uses it.
    static int displayScreenNumber();

    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    xcb_ewmh_connection_t* ewmh() { return &ewmh_; }
    const xcb_ewmh_connection_t* ewmh() const { return &ewmh_; }
    int screenNumber() const { return screenNumber_; }
    xcb_window_t root() const { return root_; }

    // Whether the connection has broken (the server went away).
    bool hasError() const { return xcb_connection_has_error(connection_) != 0; }

    // Whether the server answers which local process owns a window.
    bool hasClientPids() const { return hasClientPids_; }

    // Atoms that EWMH does not cover.
    xcb_atom_t gtkFrameExtents() const { return gtkFrameExtents_; }

private:
    X11Connection(xcb_connection_t* connection, int screenNumber, bool owned);
    bool initialise();

    xcb_connection_t* connection_ = nullptr;
    int screenNumber_ = 0;
    bool owned_ = false;
    bool ewmhReady_ = false;
    xcb_ewmh_connection_t ewmh_ {};
    xcb_window_t root_ = XCB_NONE;
    bool hasClientPids_ = false;
    xcb_atom_t gtkFrameExtents_ = XCB_NONE;
};

} // namespace qst
