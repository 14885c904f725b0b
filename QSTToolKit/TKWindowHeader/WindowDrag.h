#pragma once

#include <QPoint>
#include <QPointer>
#include <QPointF>
#include <QWindow>

namespace qst {

class WindowControls;

// A borderless window moved by a drag of the pointer over a part of it that no control takes
// (its background, its header's bar). A press only readies it: the move starts once the pointer
// has gone the platform's drag distance with the left button held, and ends with the release, so
// that a press alone, however short (a touchpad's tap, a click on a disabled button), moves
// nothing. The window system moves the window where it can (WindowControls::startSystemMove);
// otherwise the window moves itself while the button is held. Main thread only.
class WindowDrag {
public:
    // Asks `controls` (which must outlive the drag) for the window system's move.
    explicit WindowDrag(WindowControls& controls) : controls_(&controls) { }

    void setControls(WindowControls& controls) { controls_ = &controls; }

    // The left button went down over `window` at `globalPosition`.
    void press(QWindow& window, QPointF globalPosition);
    // The pointer moved to `globalPosition` with `buttons` held; true when the drag took it (a
    // press readied it). A move without the left button held ends the drag: its release went
    // elsewhere.
    bool move(QPointF globalPosition, Qt::MouseButtons buttons);
    // The left button's release: ends the drag. True when a press had readied one.
    bool release();

    // Whether a press readied a drag that has not ended.
    bool isActive() const { return state_ != State::idle; }
    // Whether the window moves (by the window system or by itself).
    bool isMoving() const { return state_ == State::systemMove || state_ == State::selfMove; }

private:
    enum class State { idle, pressed, systemMove, selfMove };

    WindowControls* controls_;
    QPointer<QWindow> window_;
    QPointF pressedAt_;
    QPoint windowAt_;
    State state_ = State::idle;
};

} // namespace qst
