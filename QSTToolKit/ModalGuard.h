#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>

#include <utility>

class QQuickWindow;

namespace qst {

// Keeps what lies behind an open popup out of reach. While a modal popup (a sheet, a dialog, an
// alert, a drop-down list) shows in a window, everything else in the window lies behind it: the
// page and every popup below it. The popup's modal overlay takes the mouse; the keyboard focus
// moves into the popup as it opens, stays inside it (Tab and Shift+Tab cycle its controls) and
// goes back to what had it once the popup closes; assistive technology is told that what lies
// behind is not enabled, and its actions there do nothing (AccessibleQuickItems). Nothing behind
// is changed: the items keep their own `enabled` and its bindings.
//
// A popup that completes what is typed into a field names the field in its property
// "usableBehind": the field stays usable and keeps the focus, everything else behind is out of
// reach. Main thread only.
//
// The focus it moves shows its ring as the keyboard's does when the keyboard moved it: a popup
// opened by a key gives its first control the focus as Tab does, one opened by a click as a
// popup does (no ring), and so on the way back. When several popups close at once, the focus goes
// back to what the first of them to open took it from (the page, if that control is gone). A
// click anywhere in the window takes the ring off the control that keeps the focus, as desktop
// toolkits do: the ring is the keyboard's.
//
//   ModalGuard::install(window);   // once per window; later calls do nothing
class ModalGuard : public QObject {
    Q_OBJECT

public:
    // The window's guard, made (as a child of the window) on the first call.
    static ModalGuard* install(QQuickWindow* window);
    // The window's guard; none when it has none.
    static ModalGuard* of(const QQuickWindow* window);

    // The popup item on top, which alone is in reach; none while no modal popup shows.
    QQuickItem* topmost() const { return topmost_; }

    // Whether `item` lies behind the popup on top (out of reach until it closes).
    bool isBehind(const QQuickItem* item) const;

signals:
    // The popup on top changed: what lies behind it changed with it.
    void topmostChanged();

private:
    explicit ModalGuard(QQuickWindow* window);

    // What had the focus before a popup, to give it back: the control and why it had the focus,
    // the items that held it (to fall back on when it is gone), and when the popup opened.
    struct FocusBefore {
        QPointer<QQuickItem> item;
        Qt::FocusReason reason = Qt::OtherFocusReason;
        QList<QPointer<QQuickItem>> holders;
        quint64 order = 0;
    };
    // What last moved the focus: a key, a pointer, or nothing seen yet.
    enum class Input { None, Key, Pointer };

    bool eventFilter(QObject* watched, QEvent* event) override;
    void noteFocus();
    FocusBefore focusBeforeOpening(const QQuickItem* top);
    Qt::FocusReason enteringReason() const;
    Qt::FocusReason returningReason(const FocusBefore& before) const;
    void giveBack(QQuickItem* top, const FocusBefore& before);

    void watchContent();
    void watchPopups();
    void watchPopupItem(QQuickItem* item);
    bool isModalPopupShowing(const QQuickItem* item) const;
    void giveFocus(QQuickItem* top, const FocusBefore* before);
    void keepFocusInside();
    void announce(QQuickItem* top, QQuickItem* previous);

private slots:
    void update();
    void popupOpens();
    void popupCloses();

private:
    QQuickWindow* window_;
    QPointer<QQuickItem> overlay_;
    QPointer<QQuickItem> topmost_;
    // The field left usable behind the popup on top, if any.
    QPointer<QQuickItem> usable_;
    QSet<const QQuickItem*> watchedContent_;
    QSet<const QQuickItem*> watched_;
    // The popups that started to close and have not opened again since.
    QSet<const QObject*> closing_;
    // For each modal popup item that showed: what had the focus before it, to give it back.
    QHash<const QQuickItem*, FocusBefore> focusBefore_;
    // Those of popup items that went without closing, given back at the next update.
    QList<FocusBefore> gone_;
    quint64 opened_ = 0;
    // The last items that took the focus, newest last, with their reasons then: what a popup that
    // took the focus itself as it opened took it from.
    QList<std::pair<QPointer<QQuickItem>, Qt::FocusReason>> focusHistory_;
    Input lastInput_ = Input::None;
};

} // namespace qst
