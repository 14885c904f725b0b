#pragma once

#include "QSTToolKit/TKWindowHeader/WindowDrag.h"

#include <QQuickView>

namespace qst {

// The window class of the application's own windows (splash, welcome and sign-in, permissions,
// main window): 720 x 480 at creation, without a title bar, centred on its screen, and movable
// by dragging any part of its background that no control takes (a drag, not a press alone: a
// tap there, or on a disabled button, moves nothing; WindowDrag). Closing hides it; its owner
// keeps it. Callers set its QML content (setSource) and show it. Main thread only.
class TKWindow : public QQuickView {
    Q_OBJECT
public:
    // A window with a QML engine of its own.
    TKWindow();
    // A window whose content `engine` makes (not owned; it must outlive the window), so that
    // the application's windows share one engine.
    explicit TKWindow(QQmlEngine* engine);
    ~TKWindow() override;

protected:
    bool event(QEvent* event) override;

private:
    void setUp();

    // A drag of the background.
    WindowDrag drag_;
};

} // namespace qst
