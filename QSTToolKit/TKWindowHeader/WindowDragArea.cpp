#include "QSTToolKit/TKWindowHeader/WindowDragArea.h"

#include "QSTToolKit/TKWindowHeader/WindowHeaderActions.h"

#include <QMouseEvent>
#include <QQuickWindow>

namespace qst {

WindowDragArea::WindowDragArea(QQuickItem* parent) : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
}

void WindowDragArea::setActions(WindowHeaderActions* actions)
{
    if (actions_ == actions) {
        return;
    }
    actions_ = actions;
    emit actionsChanged();
}

void WindowDragArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !actions_ || !window()) {
        event->ignore();
        return;
    }
    actions_->pressBar(window(), event->globalPosition());
    event->accept();
}

void WindowDragArea::mouseMoveEvent(QMouseEvent* event)
{
    if (actions_) {
        actions_->dragBar(event->globalPosition(), event->buttons());
    }
}

void WindowDragArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && actions_) {
        actions_->releaseBar();
    }
}

void WindowDragArea::mouseUngrabEvent()
{
    if (actions_) {
        actions_->releaseBar();
    }
}

} // namespace qst
