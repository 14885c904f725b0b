#include "QSTToolKit/TKWindowHeader/ApplicationWindowControls.h"

#include <QGuiApplication>
#include <QWindow>

namespace qst {

WindowControls& WindowControls::application()
{
    static ApplicationWindowControls controls;
    return controls;
}

void ApplicationWindowControls::minimizeKeyWindow()
{
    if (QWindow* window = QGuiApplication::focusWindow()) {
        window->showMinimized();
    }
}

void ApplicationWindowControls::closeKeyWindow()
{
    if (QWindow* window = QGuiApplication::focusWindow()) {
        window->close();
    }
}

bool ApplicationWindowControls::startSystemMove(QWindow& window)
{
    // An X11 window manager takes a move over when it gets to the request, by grabbing the
    // pointer: a release that came before the grab never reaches it, and the window then follows
    // the pointer until the next click. There the window moves itself while the button is held.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        return false;
    }
    return window.startSystemMove();
}

} // namespace qst
