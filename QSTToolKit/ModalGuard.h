#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>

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

    void watchContent();
    void watchPopups();
    void watchPopupItem(QQuickItem* item);
    bool isModalPopupShowing(const QQuickItem* item) const;
    void giveFocus(QQuickItem* top, QQuickItem* before);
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
    QHash<const QQuickItem*, QPointer<QQuickItem>> focusBefore_;
};

} // namespace qst
