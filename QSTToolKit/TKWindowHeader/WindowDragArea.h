#pragma once

#include "QSTToolKit/TKWindowHeader/WindowHeaderActions.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace qst {

// The part of a window header that moves the window: a drag over it (not a press alone) moves
// the window through `actions` (WindowHeaderActions::pressBar and the rest), with the pointer's
// positions on the screen as the window system reports them. Not a control: assistive technology
// does not see it. Main thread only.
class WindowDragArea : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qst::WindowHeaderActions* actions READ actions WRITE setActions NOTIFY actionsChanged)

public:
    explicit WindowDragArea(QQuickItem* parent = nullptr);

    WindowHeaderActions* actions() const { return actions_; }
    void setActions(WindowHeaderActions* actions);

signals:
    void actionsChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    QPointer<WindowHeaderActions> actions_;
};

} // namespace qst
