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
    return window.startSystemMove();
}

} // namespace qst
