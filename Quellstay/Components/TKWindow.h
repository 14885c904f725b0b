#pragma once

#include "QSTToolKit/TKWindowHeader/WindowDrag.h"
#include "Quellstay/Components/PageScroll.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickView>
#include <QVariantMap>

namespace qst {

// The window class of the application's own windows (splash, welcome and sign-in, permissions,
// main window): 720 x 480 at creation, without a title bar, centred on its screen, and movable
// by dragging any part of its background that no control takes (a drag, not a press alone: a
// tap there, or on a disabled button, moves nothing; WindowDrag). A page is laid out at its own
// size (setPageSize); a window made smaller than its page scrolls it (PageScroll). What its pages do while it
// handles the person's key, click or touch answers the person's request (PersonInput). Closing
// hides it; its owner keeps it. Callers set its QML content (setSource) and show it. Main thread
// only.
class TKWindow : public QQuickView {
    Q_OBJECT
public:
    // A window with a QML engine of its own.
    TKWindow();
    // A window whose content `engine` makes (not owned; it must outlive the window), so that
    // the application's windows share one engine.
    explicit TKWindow(QQmlEngine* engine);
    ~TKWindow() override;

    // A new page is in: unless the page gave the focus to a control of its own, its first control
    // (the first that Tab reaches, past the window's own controls of its header) takes it, as a window opened by a
    // click shows it: without a ring. The ring is drawn once a key is used: the first Tab (or Shift+Tab) draws it on
    // that control, where a keyboard user looks for the start of the page, instead of going past it; another key draws
    // it and goes to the control as usual. A click before any key leaves it undrawn, and Tab then goes on from it.
    // `kept`, where the focus was in the last window of the same page (keptFocus), puts it back there in the same way
    // instead, when that control (or one in its place) is found in this page.
    void focusFirstControl(const QVariantMap& kept = {});
    // Where the focus is in this window, or was last, kept to be put back in the next window of the same page.
    QVariantMap keptFocus() const;

    // The size its pages are laid out at; by default the window's own. A window smaller than that
    // shows a part of the page and scrolls it (PageScroll).
    void setPageSize(const QSize& size) { pageScroll_->setPageSize(size); }
    PageScroll& pageScroll() { return *pageScroll_; }

    // Draws the whole window anew and puts all of it on the screen, as after an expose; nothing
    // while it is not exposed. A window that becomes active does so by itself.
    void redrawWhole();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setUp();

    // A drag of the background.
    WindowDrag drag_;
    // Lays the page out and scrolls it; a child of the window.
    PageScroll* pageScroll_ = nullptr;
    // The first control, focused by focusFirstControl, until a key or a click is used.
    QPointer<QQuickItem> undrawnFocus_;
};

} // namespace qst
