#pragma once

#include <QPoint>
#include <QPointF>
#include <QQuickView>

#include <optional>

namespace qst {

// The window class of the application's own windows (splash, welcome and sign-in, permissions,
// main window): 720 x 480 at creation, without a title bar, centred on its screen, and movable
// by dragging any part of its background that no control takes. Closing hides it; its owner
// keeps it. Callers set its QML content (setSource) and show it. Main thread only.
class TKWindow : public QQuickView {
    Q_OBJECT
public:
    // A window with a QML engine of its own.
    TKWindow();
    // A window whose content `engine` makes (not owned; it must outlive the window), so that
    // the application's windows share one engine.
    explicit TKWindow(QQmlEngine* engine);
    ~TKWindow() override;

protected:
    bool event(QEvent* event) override;

private:
    void setUp();

    // A background drag that the window system did not take over: where it started.
    std::optional<QPointF> dragStart_;
    QPoint dragWindowStart_;
};

} // namespace qst
