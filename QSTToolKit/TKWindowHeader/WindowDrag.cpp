#include "QSTToolKit/TKWindowHeader/WindowDrag.h"

#include "QSTToolKit/TKWindowHeader/WindowControls.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace qst {

void WindowDrag::press(QWindow& window, QPointF globalPosition)
{
    window_ = &window;
    pressedAt_ = globalPosition;
    windowAt_ = window.position();
    state_ = State::pressed;
}

bool WindowDrag::move(QPointF globalPosition, Qt::MouseButtons buttons)
{
    if (state_ == State::idle) {
        return false;
    }
    if (!window_ || !buttons.testFlag(Qt::LeftButton)) {
        state_ = State::idle;
        return false;
    }
    if (state_ == State::pressed) {
        const QPointF travelled = globalPosition - pressedAt_;
        if (travelled.manhattanLength() < QGuiApplication::styleHints()->startDragDistance()) {
            return true;
        }
        state_ = controls_->startSystemMove(*window_) ? State::systemMove : State::selfMove;
    }
    if (state_ == State::selfMove) {
        window_->setPosition(windowAt_ + (globalPosition - pressedAt_).toPoint());
    }
    return true;
}

bool WindowDrag::release()
{
    const bool wasActive = isActive();
    state_ = State::idle;
    window_.clear();
    return wasActive;
}

} // namespace qst
