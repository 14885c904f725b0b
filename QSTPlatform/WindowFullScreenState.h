#pragma once

#include <QRectF>

#include <optional>

namespace qst {

// What the workspace knows about one window being full screen.
struct WindowFullScreenState {
    // The window is in full-screen mode.
    bool isFullScreen = false;
    // The window's frame in the window list's global coordinates, when it could be read.
    std::optional<QRectF> frame;

    bool operator==(const WindowFullScreenState&) const = default;
};

} // namespace qst
