#pragma once

#include "QSTToolKit/TKWindowHeader/WindowDrag.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QWindow>

namespace qst {

class WindowControls;

// The buttons and the drag of a window header (TKWindowHeader of QML), over the window controls
// of the application or of a test. Main thread only.
class WindowHeaderActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit WindowHeaderActions(QObject* parent = nullptr);

    // Acts on `controls` from now on; it must outlive this object.
    void setControls(WindowControls& controls)
    {
        controls_ = &controls;
        drag_.setControls(controls);
    }

    // The minimise button: minimises the key window.
    Q_INVOKABLE void minimize();
    // The close button: closes the key window, then emits closed().
    Q_INVOKABLE void close();
    // The bar's background is dragged (WindowDragArea, through a WindowDrag): the left button
    // went down over `window` at `globalPosition` (on the screen), the pointer moved there with
    // `buttons` held, the button came up (or the press was taken away). Only a drag moves the
    // window, and the release ends the move.
    void pressBar(QWindow* window, QPointF globalPosition);
    void dragBar(QPointF globalPosition, Qt::MouseButtons buttons);
    void releaseBar();

signals:
    void closed();

private:
    WindowControls* controls_;
    WindowDrag drag_;
};

} // namespace qst
