#pragma once

#include <cstdint>

namespace qst {

// Whether a window of another application holds the keys: the window manager's active window
// (_NET_ACTIVE_WINDOW on the root, read on Qt's own connection to the X server) is a window that
// shows and that this application did not make. False where Qt does not run on X11, where no
// window is active, and where the window manager does not say. Main thread only.
bool anotherApplicationIsActive();

// Whether the person has worked in another application since `time` (the X server's clock): a
// window of another application holds the keys (as anotherApplicationIsActive() says) and its user
// time is later. The user time is what a client sets as the time of the last key or click in that
// window (_NET_WM_USER_TIME, on the window that its _NET_WM_USER_TIME_WINDOW names where it has
// one); a window manager may compare it with the user time of a window it maps or is asked to
// activate to decide whether that window takes the keys. False where the active window tells no
// user time (not every client keeps one), and where Qt does not run on X11. Main thread only.
bool anotherApplicationHadInputSince(std::uint32_t time);

// The X server's time of now, on Qt's connection to it (Qt's xcb plug-in asks the server: a
// property changed on the root window, its notice awaited); 0 where Qt does not run on X11. Main
// thread only.
std::uint32_t windowSystemTimeNow();

// Gives Qt's connection to the X server the server's time of now as the time of the person's last
// input, which the windows shown and the activations asked next carry (_NET_WM_USER_TIME,
// _NET_ACTIVE_WINDOW). For a request of the person's that reached the application by another road
// than an X input event (a tray menu or icon on a StatusNotifierItem panel, a second start, an
// accessibility action), or that an answer of the service ends later: with the time of the
// application's last X event, older than the person's last input elsewhere, a window manager that
// prevents focus stealing (openbox) takes the window for one that nobody asked for, maps it under
// the active window and leaves the keys where they are. Does nothing where Qt does not run on
// X11. Main thread only.
void takeInputTimeFromNow();

} // namespace qst
