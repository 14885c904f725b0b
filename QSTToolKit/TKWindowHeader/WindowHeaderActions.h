#pragma once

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
    void setControls(WindowControls& controls) { controls_ = &controls; }

    // The minimise button: minimises the key window.
    Q_INVOKABLE void minimize();
    // The close button: closes the key window, then emits closed().
    Q_INVOKABLE void close();
    // A press on the header's background: the window system moves `window` with the pointer.
    // False when it cannot (no window, or no window system that moves windows).
    Q_INVOKABLE bool startSystemMove(QWindow* window);

signals:
    void closed();

private:
    WindowControls* controls_;
};

} // namespace qst
