#pragma once

#include <QRectF>
#include <QString>

class QWindow;

namespace qst {

class ShieldHost;
class Workspace;

// Places shields over their targets. Main thread only.
class QSTShieldWindowsManager {
public:
    QSTShieldWindowsManager() = delete;

    // Sets the frame of `targetWindow` to `windowFrame`, a rectangle in the window list's global
    // coordinates, and returns the frame it set. The window list and the shield host share one
    // coordinate space, so the rectangle is used as it is, whatever the arrangement of the
    // screens. With no screen at all, logs an error, leaves the window alone and returns the
    // zero rectangle.
    static QRectF updateWindowFrame(
        const Workspace& workspace, ShieldHost& host, QWindow& targetWindow, const QRectF& windowFrame);

    // A rectangle as text: "(x, y, width, height)", such as "(0.0, 0.0, 1440.0, 900.0)".
    static QString describe(const QRectF& rect);
};

} // namespace qst
