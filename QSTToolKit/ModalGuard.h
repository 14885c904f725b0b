#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QStringList>

#include <optional>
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
// back to what the first of them to open took it from. A click anywhere in the window takes the
// ring off the control that keeps the focus, as desktop toolkits do: the ring is the keyboard's.
//
// The focus stays where the keys left it when its control goes. A control that went while a
// popup showed, or that goes with nothing else given the focus (its row made anew, disabled,
// hidden for good), is found again: the control itself when it shows again, else the one in its
// place with its name (the same rule's switch in the rows made anew), else its nearest neighbour
// in the order of Tab among those that held it (the next device's button once a device is
// removed). It takes the focus with the reason it had, so its ring shows again where it showed.
//
// A control that hides while it has the focus keeps it through the wait when its part of the page
// hides only for a while (a part that says so in a property `keepsFocusWhileHidden: true`: rules
// that reload) or is busy (its part shows nothing usable but a running busy indicator: a page that
// shows only its spinner while "Save" saves). Assistive technology goes on hearing it focused;
// hidden, it takes no key but Tab and Shift+Tab, which move on from it; once its part shows again
// it is there with its ring as it was, and once the spinner stops without it the focus goes to its
// nearest neighbour. Qt Quick takes the focus from a disabled control (it is then waited for the
// same way, without the focus), so a button busy after its press hides behind its spinner, or
// stays under the busy overlay that covers its part, rather than being disabled. A control under
// a busy overlay (a shown item with a running busy indicator, drawn over it) takes no key, and Tab
// passes over such controls to the next one outside, or leaves the focus where it is.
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

    // Whether the last thing the person did in the window was a key press (not a pointer's).
    bool keysActedLast() const { return lastInput_ == Input::Key; }

signals:
    // The popup on top changed: what lies behind it changed with it.
    void topmostChanged();

private:
    explicit ModalGuard(QQuickWindow* window);

    // Where a control stood, to find it again, or what stands in its place, once it went: the
    // control and why it had the focus, what it is called, the items that held it (innermost
    // first), and the names of the controls that Tab reached after it and before it, nearest first.
    struct Place {
        QPointer<QQuickItem> item;
        Qt::FocusReason reason = Qt::OtherFocusReason;
        QString name;
        QList<QPointer<QQuickItem>> holders;
        QStringList after;
        QStringList before;
    };
    // What had the focus before a popup, to give it back, and when the popup opened.
    struct FocusBefore {
        Place place;
        quint64 order = 0;
    };
    // What a place leads to now: a control, or a wait while its part of the page is hidden for a
    // while, or nothing.
    struct Found {
        enum class Kind { Control, Later, Nothing };
        Kind kind = Kind::Nothing;
        QQuickItem* control = nullptr;
    };
    // What last moved the focus: a key, a pointer, or nothing seen yet.
    enum class Input { None, Key, Pointer };

    bool eventFilter(QObject* watched, QEvent* event) override;
    void noteFocus();
    void follow(QQuickItem* control);
    Place placeOf(QQuickItem* item) const;
    bool liesInside(const Place& place, const QQuickItem* top) const;
    // `waitsWhileBusy`: a control that went with the focus is waited for while its part of the
    // page is busy (nothing usable in it, a busy indicator running), rather than given a stand-in
    // further out.
    Found find(const Place& place, bool waitsWhileBusy = false) const;
    // The usable control under `holder` that stands in the place (`holdsAny`: whether `holder` holds
    // any usable control).
    QQuickItem* standIn(QQuickItem* holder, const Place& place, bool* holdsAny) const;
    bool isUsable(const QQuickItem* item) const;
    FocusBefore focusBeforeOpening(const QQuickItem* top);
    // Whether a shown item with a running busy indicator covers `item` (drawn over its centre).
    bool liesUnderBusyCover(const QQuickItem* item) const;
    // The shown and enabled controls in `item` (itself first) under no busy overlay, in the order
    // of Tab.
    void collectTabStops(QQuickItem* item, QList<QQuickItem*>& stops) const;
    // The control that Tab (Shift+Tab) comes to from `from`, past those under a busy overlay.
    QQuickItem* nextTabStop(QQuickItem* from, bool forward) const;
    // Moves the focus on from `from` for Tab (or Shift+Tab), past the controls under a busy
    // overlay; false when Qt Quick's own move does the same.
    bool tabOnFrom(QQuickItem* from, bool forward);
    // Whether a control that keeps the focus while hidden still does; lets it go otherwise.
    void checkHeld();
    Qt::FocusReason enteringReason() const;
    Qt::FocusReason returningReason(const Place& before) const;
    void giveBack(QQuickItem* top, const FocusBefore& before);
    void checkLoss();
    void returnLost();
    void askToReturnLost();
    // Gives `control` the focus for `reason`; one that has it already takes the reason.
    static void focus(QQuickItem* control, Qt::FocusReason reason);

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
    // The places of the last controls that took the focus, newest last: what a popup that took the
    // focus itself as it opened took it from.
    QList<Place> focusHistory_;
    // The control that has the focus, or had it last, and the watch on its hiding.
    Place current_;
    QMetaObject::Connection hiding_;
    // A control that left the focus with nothing else given it: looked at once the event loop
    // comes back, when it has gone for good or only moved.
    std::optional<Place> suspect_;
    // A control gone with the focus, waiting to be found again.
    std::optional<Place> lost_;
    // A control hidden with the focus while its part of the page is busy, keeping it meanwhile.
    std::optional<Place> held_;
    bool returnAsked_ = false;
    Input lastInput_ = Input::None;
};

} // namespace qst
