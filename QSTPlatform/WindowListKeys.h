#pragma once

#include <QLatin1StringView>

namespace qst {

// The keys of one entry of the on-screen window list (Workspace::onScreenWindows). An entry is a
// QVariantMap; any key may be missing or hold a value of another type, and readers must check.
struct WindowListKeys {
    // The window's layer, an integer; ordinary application windows are in layer 0.
    static constexpr QLatin1StringView layer { "kCGWindowLayer" };
    // The process identifier of the window's owner, an integer.
    static constexpr QLatin1StringView ownerPID { "kCGWindowOwnerPID" };
    // The window's number, an unsigned 32-bit integer, unique among the windows on screen.
    static constexpr QLatin1StringView number { "kCGWindowNumber" };
    // The window's bounds in global coordinates: a QVariantMap of the numbers under "X", "Y",
    // "Width" and "Height".
    static constexpr QLatin1StringView bounds { "kCGWindowBounds" };
    static constexpr QLatin1StringView boundsX { "X" };
    static constexpr QLatin1StringView boundsY { "Y" };
    static constexpr QLatin1StringView boundsWidth { "Width" };
    static constexpr QLatin1StringView boundsHeight { "Height" };
};

} // namespace qst
