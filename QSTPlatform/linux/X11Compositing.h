#pragma once

namespace qst {

// Whether the desktop blends windows that have an alpha channel with what lies behind them, so
// that a window may leave parts of itself clear (rounded corners). On X11 that is so while a
// compositing manager runs: while some client owns the selection _NET_WM_CM_S<screen> of the
// screen that $DISPLAY names (asked of the X server on Qt's own connection at each call).
// Without one, the X server keeps such a window apart from the screen and shows it from the frames
// it draws, and GetImage on the root (screenshots, screen sharing) can show another window there:
// a window is then better opaque. True where Qt does not run on X11 (a Wayland compositor always
// blends; an offscreen picture keeps its alpha). Main thread only.
bool desktopBlendsTranslucentWindows();

} // namespace qst
