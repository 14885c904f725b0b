#pragma once

#include <QRect>
#include <QString>

#include <xcb/xcb.h>

#include <unordered_map>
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

// Monitor names already asked for, by the atom that stands for them: an atom keeps its name for as
// long as the server runs, so a caller that reads the monitors often keeps one of these for its
// connection and saves the server a round trip each time.
using X11AtomNames = std::unordered_map<xcb_atom_t, QString>;

// The monitors of the X screen whose root is `root`, the primary one first, in the server's
// pixels. Asks RandR 1.5 (its monitor list, the one Qt and the window managers use); without it,
// or when it lists none, the whole root window is the one monitor. Empty only when the server
// does not answer at all. Names are looked up in `names` first, and added to it, when given.
std::vector<X11Monitor> readX11Monitors(xcb_connection_t* connection, xcb_window_t root, X11AtomNames* names = nullptr);

} // namespace qst
