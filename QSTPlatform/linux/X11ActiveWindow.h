#pragma once

namespace qst {

// Whether a window of another application holds the keys: the window manager's active window
// (_NET_ACTIVE_WINDOW on the root, read on Qt's own connection to the X server) is a window that
// shows and that this application did not make. False where Qt does not run on X11, where no
// window is active, and where the window manager does not say. Main thread only.
bool anotherApplicationIsActive();

// Gives Qt's connection to the X server the server's time of now as the time of the person's last
// input, which the windows shown and the activations asked next carry (_NET_WM_USER_TIME,
// _NET_ACTIVE_WINDOW). For a request of the person's that reached the application by another road
// than an X input event (a tray menu or icon on a StatusNotifierItem panel, a second start, an
// accessibility action): with the time of the application's last X event, older than the person's
// last input elsewhere, a window manager that prevents focus stealing (openbox) takes the window
// for one that nobody asked for, maps it under the active window and leaves the keys where they
// are. Does nothing where Qt does not run on X11. Main thread only.
void takeInputTimeFromNow();

} // namespace qst
