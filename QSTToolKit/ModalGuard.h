#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class QQuickWindow;

namespace qst {

// Keeps what lies behind an open popup out of reach, and the focus where the person put it. While a
// modal popup (a sheet, a dialog, an alert, a drop-down list) shows in a window, everything else
// lies behind it, the popups below it too: its modal overlay takes the mouse; the focus moves into
// the popup as it opens (Qt Quick's Tab then goes round its controls) and goes back to what had it
// once the popup closes (of several closed at once, to what the first to open took it from);
// assistive technology is told that what lies behind is not enabled, and its actions there do
// nothing (AccessibleQuickItems). Nothing behind is changed: the items keep their own `enabled`. A
// popup that completes what is typed into a field names the field in its property "usableBehind":
// that field stays usable and keeps the focus.
//
// A popup that outlives its window (shown again in the next window made for the same content)
// names in its property "openerKeeper" an object that outlives the window, whose property "opener"
// keeps the control that opened it: written as the popup first opens, read when it opens again
// in a new window, where the focus goes back to that control (by its name, else its neighbours)
// as the popup ends. The keeper forgets it as the popup ends for good.
//
// A control that goes for good with the focus (its row made anew or removed, hidden, disabled), or
// while a popup had taken the focus from it, leaves it to what stands in its place: the control
// with its name (the same rule's switch in the rows made anew), else its nearest neighbour in the
// order of Tab (the next device's button once a device is removed).
//
// The focus it moves shows its ring when the keyboard moved it (a popup opened or closed by a key),
// and none after a click; a click anywhere in the window takes the ring off the focused control, as
// desktop toolkits do. Main thread only.
//
//   ModalGuard::install(window);   // once per window; later calls do nothing
class ModalGuard : public QObject {
    Q_OBJECT

public:
    // The window's guard, made (as a child of the window) on the first call; of(): none until then.
    static ModalGuard* install(QQuickWindow* window);
    static ModalGuard* of(const QQuickWindow* window);

    // The popup item on top, which alone is in reach; none while no modal popup shows.
    QQuickItem* topmost() const { return topmost_; }
    // Whether `item` lies behind the popup on top (out of reach until it closes).
    bool isBehind(const QQuickItem* item) const;
    // Whether the last thing the person did in the window was a key press (not a pointer's).
    bool keysActedLast() const { return lastInput_ == Input::Key; }

    // Where the focus is in the window, or was last: its control's name and its neighbours' in the
    // order of Tab, as plain values that outlive the window (empty when no control had it).
    QVariantMap keptFocus() const;
    // The control of a place kept from another window made for the same content (keptFocus), in
    // this one: the usable control with its name, else its nearest neighbour; none.
    QQuickItem* findKept(const QVariantMap& kept) const;

signals:
    // The popup on top changed: what lies behind it changed with it.
    void topmostChanged();

private:
    explicit ModalGuard(QQuickWindow* window);

    // Where a control stood: the control and why it had the focus, its name, what held it (innermost
    // first), and the names of the controls that Tab reached after it and before it.
    struct Place {
        QPointer<QQuickItem> item;
        Qt::FocusReason reason = Qt::OtherFocusReason;
        QString name;
        QList<QPointer<QQuickItem>> holders;
        QStringList after;
        QStringList before;
    };
    struct Opened {
        QPointer<QQuickItem> item;
        Place before;
    };
    enum class Input { None, Key, Pointer };

    bool eventFilter(QObject* watched, QEvent* event) override;
    void noteFocus();
    // Whether the control of suspect_ went or was only left, once the event loop comes back.
    void checkLoss();
    Place placeOf(QQuickItem* item) const;
    // A place as plain values, and back: a place kept from another window has no items.
    static QVariantMap keptOf(const Place& place);
    static Place placeKept(const QVariantMap& kept);
    bool liesInside(const Place& place, const QQuickItem* top) const;
    bool isUsable(const QQuickItem* item) const;
    // The control itself while it is usable, else the one that stands in its place; none.
    QQuickItem* find(const Place& place) const;
    Place focusBeforeOpening(const QQuickItem* top) const;
    // What had the focus before the popup `top` opened, as far as its keeper keeps it (see above).
    Place openerOf(const QQuickItem* top) const;
    // Why the focus moves now: the last input's reason (Tab, a popup), else `otherwise`.
    Qt::FocusReason movedBy(Qt::FocusReason otherwise) const;
    void giveBack(const Place& place);
    void keepFocusInside();
    void watchPopups();
    bool isModalPopupShowing(const QQuickItem* item) const;
    void announce(QQuickItem* top, QQuickItem* previous);

private slots:
    void update();
    void popupMoves();

private:
    QQuickWindow* window_;
    QPointer<QQuickItem> overlay_;
    QPointer<QQuickItem> topmost_;
    QPointer<QQuickItem> usable_;
    // The items of the window's content whose children are followed, and the popups' items.
    QSet<const QQuickItem*> watched_;
    // The modal popups that show, and those that closed since the last look, in the order they
    // opened, each with what had the focus before it.
    QList<Opened> opened_;
    // The last controls that had the focus, newest last, and the one that has it or had it last.
    QList<Place> focusHistory_;
    Place current_;
    QMetaObject::Connection hiding_;
    std::optional<Place> suspect_;
    Input lastInput_ = Input::None;
};

} // namespace qst
