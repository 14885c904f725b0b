#include "QSTToolKit/TKWindowHeader/WindowHeaderActions.h"

#include "QSTToolKit/TKWindowHeader/WindowControls.h"

namespace qst {

WindowHeaderActions::WindowHeaderActions(QObject* parent)
    : QObject(parent), controls_(&WindowControls::application()), drag_(*controls_)
{
}

void WindowHeaderActions::minimize()
{
    controls_->minimizeKeyWindow();
}

void WindowHeaderActions::close()
{
    controls_->closeKeyWindow();
    emit closed();
}

void WindowHeaderActions::pressBar(QWindow* window, QPointF globalPosition)
{
    if (window) {
        drag_.press(*window, globalPosition);
    }
}

void WindowHeaderActions::dragBar(QPointF globalPosition, Qt::MouseButtons buttons)
{
    drag_.move(globalPosition, buttons);
}

void WindowHeaderActions::releaseBar()
{
    drag_.release();
}

} // namespace qst
