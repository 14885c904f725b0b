#pragma once

#include <QRect>
#include <QString>

#include <xcb/xcb.h>

#include <vector>

namespace qst {

// One monitor of the X screen: its name (the output's, such as "HDMI-1") and its area in root
// window pixels.
struct X11Monitor {
    QString name;
    QRect geometry;
    bool primary = false;

    bool operator==(const X11Monitor&) const = default;
};

// The monitors of the X screen whose root is `root`, the primary one first, in the server's
// pixels. Asks RandR 1.5 (its monitor list, the one Qt and the window managers use); without it,
// or when it lists none, the whole root window is the one monitor. Empty only when the server
// does not answer at all.
std::vector<X11Monitor> readX11Monitors(xcb_connection_t* connection, xcb_window_t root);

} // namespace qst
