#pragma once

namespace qst {

// Whether a window of another application holds the keys: the window manager's active window
// (_NET_ACTIVE_WINDOW on the root, read on Qt's own connection to the X server) is a window that
// shows and that this application did not make. False where Qt does not run on X11, where no
// window is active, and where the window manager does not say. Main thread only.
bool anotherApplicationIsActive();

} // namespace qst
