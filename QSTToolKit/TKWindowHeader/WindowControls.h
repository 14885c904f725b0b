#pragma once

class QWindow;

namespace qst {

// What a window header asks of the window system: the application's borderless windows carry
// their own minimise and close buttons, and move when their header is dragged.
class WindowControls {
public:
    virtual ~WindowControls() = default;

    // Minimises the application's key window (the one that receives keyboard input); nothing
    // when there is none.
    virtual void minimizeKeyWindow() = 0;
    // Closes the application's key window; nothing when there is none.
    virtual void closeKeyWindow() = 0;
    // Lets the window system move `window` with the pointer (whose left button is held), as a
    // title bar would, until the button's release; false when the window system cannot, or
    // cannot be trusted to end the move with the release (the window then moves itself).
    virtual bool startSystemMove(QWindow& window) = 0;

    // The controls of this process's windows (ApplicationWindowControls).
    static WindowControls& application();
};

} // namespace qst
