#include "QSTToolKit/ModalGuard.h"

#include "QSTToolKit/AccessibleQuickItems.h"
#include "QSTToolKit/PopupItems.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <optional>
#include <utility>

namespace qst {

namespace {

constexpr const char* kGuardName = "qst_modalGuard";

// Why `item` has the focus, as far as it tells (controls do): given back with the same reason, a
// focus that showed its frame shows it again.
Qt::FocusReason focusReasonOf(const QQuickItem* item)
{
    const QVariant reason = item->property("focusReason");
    return reason.isValid() ? Qt::FocusReason(reason.toInt()) : Qt::OtherFocusReason;
}

// The reasons for which a control draws its focus ring (Qt Quick Controls' visualFocus).
bool showsRing(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

// Whether a busy indicator runs under `holder`: a shown item that says it is `running` (the
// toolkit's spinner, Qt Quick's BusyIndicator).
bool showsBusy(const QQuickItem* holder)
{
    for (QQuickItem* child : holder->childItems()) {
        if (child->isVisible() && (child->property("running").toBool() || showsBusy(child))) {
            return true;
        }
    }
    return false;
}

bool isModifier(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt
        || key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}

constexpr qsizetype kFocusHistory = 8;
// How many controls on either side of a place are remembered as its neighbours.
constexpr int kNeighbours = 4;
// The property by which a part of a page says that it hides only for a while.
constexpr const char* kKeepsFocusWhileHidden = "keepsFocusWhileHidden";

// A control: an item that Tab reaches.
bool isTabStop(const QQuickItem* item)
{
    return item && item->activeFocusOnTab();
}

// What assistive technology calls the item, with its role: how a control made anew for the same
// thing is known again.
QString nameOf(QQuickItem* item)
{
    QAccessibleInterface* element = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    const QString name = element ? element->text(QAccessible::Name) : QString();
    return name.isEmpty() ? QString() : QString::number(int(element->role())) + QLatin1Char(':') + name;
}

} // namespace

ModalGuard* ModalGuard::install(QQuickWindow* window)
{
    if (!window) {
        return nullptr;
    }
    if (ModalGuard* existing = of(window)) {
        return existing;
    }
    AccessibleQuickItems::install();
    return new ModalGuard(window);
}

ModalGuard* ModalGuard::of(const QQuickWindow* window)
{
    return window ? window->findChild<ModalGuard*>(QLatin1String(kGuardName), Qt::FindDirectChildrenOnly) : nullptr;
}

ModalGuard::ModalGuard(QQuickWindow* window) : QObject(window), window_(window)
{
    setObjectName(QLatin1String(kGuardName));
    // The overlay that holds the popups' items is made with the first popup: look for it
    // whenever the window's content changes. Every change is looked at once the event loop
    // comes back (queued): the window's items also change while the window goes, when they may
    // no longer be asked anything.
    connect(
        window_->contentItem(), &QQuickItem::childrenChanged, this, &ModalGuard::watchContent, Qt::QueuedConnection);
    // Focus that leaves the popup on top (its focused control went with the page that held it)
    // is brought back inside.
    connect(window_, &QQuickWindow::activeFocusItemChanged, this, &ModalGuard::keepFocusInside, Qt::QueuedConnection);
    // Where the focus was, at once: a popup may take it as it opens, before the guard looks.
    connect(window_, &QQuickWindow::activeFocusItemChanged, this, &ModalGuard::noteFocus);
    // A control waited for is looked for again at each frame: what shows again is drawn anew.
    connect(window_, &QQuickWindow::afterAnimating, this, [this] {
        if (lost_ || held_) {
            askToReturnLost();
        }
    });
    // Whether the keyboard or a pointer acts last, seen by the application before any filter of
    // the window's: the overlay's filter, installed with the first popup, takes a press inside a
    // modal popup for itself.
    QCoreApplication::instance()->installEventFilter(this);
    noteFocus();
    watchContent();
}

bool ModalGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_) {
        return false;
    }
    const auto acting = [this] {
        // The person acts: a control waited for is waited for no more, and the neighbours of the
        // focused control are taken as they are now, before the input changes them.
        lost_.reset();
        if (QQuickItem* focused = window_->contentItem() ? window_->activeFocusItem() : nullptr;
            focused && focused == current_.item) {
            current_ = placeOf(focused);
        }
    };
    // The focused control while it is busy: hidden keeping the focus, or under a busy overlay.
    const auto busyFocus = [this]() -> QQuickItem* {
        QQuickItem* focused = window_->contentItem() ? window_->activeFocusItem() : nullptr;
        if (!focused || topmost_) {
            return nullptr;
        }
        if (held_ && focused == held_->item && !isUsable(focused)) {
            return focused;
        }
        return isTabStop(focused) && liesUnderBusyCover(focused) ? focused : nullptr;
    };
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isModifier(key->key())) {
            break;
        }
        lastInput_ = Input::Key;
        acting();
        QQuickItem* focused = window_->activeFocusItem();
        QQuickItem* busy = busyFocus();
        const bool tab = (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (tab && !topmost_ && (busy || isTabStop(focused))) {
            // False: Qt Quick's own move does the same.
            return tabOnFrom(
                busy ? busy : focused, key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        }
        // Busy, it takes no key: none acts on what is not seen, or waits under a busy overlay.
        return busy != nullptr;
    }
    case QEvent::KeyRelease:
        return !isModifier(static_cast<QKeyEvent*>(event)->key()) && busyFocus();
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        lastInput_ = Input::Pointer;
        // A click takes the ring off the control that has the focus, whether the click gives the
        // focus to another control or not (a control pressed while it has the focus keeps the
        // reason it had): taken so, should the control go with the click and come back.
        if (QQuickItem* focused = window_->activeFocusItem(); focused && showsRing(focusReasonOf(focused))) {
            focused->setProperty("focusReason", int(Qt::MouseFocusReason));
        }
        acting();
        break;
    default:
        break;
    }
    return false;
}

void ModalGuard::noteFocus()
{
    // Nothing while the window goes: its items may no longer be asked anything.
    if (!window_->contentItem()) {
        return;
    }
    QQuickItem* focused = window_->activeFocusItem();
    // The focus left the control that kept it while hidden: it keeps it no longer. Taken from it
    // with nothing else given the focus (deleted with its row made anew, disabled), it is looked
    // at as one that went.
    if (held_ && held_->item != focused) {
        std::optional<Place> held = std::exchange(held_, std::nullopt);
        if (!isTabStop(focused)) {
            suspect_ = std::move(held);
            QMetaObject::invokeMethod(this, &ModalGuard::checkLoss, Qt::QueuedConnection);
            return;
        }
    }
    if (isTabStop(focused)) {
        if (focused != current_.item) {
            current_ = placeOf(focused);
            follow(focused);
        } else {
            current_.reason = focusReasonOf(focused);
        }
        focusHistory_.append(current_);
        if (focusHistory_.size() > kFocusHistory) {
            focusHistory_.removeFirst();
        }
        return;
    }
    // The control left the focus and nothing took it in its place: once the event loop comes
    // back it is known whether it went (deleted, hidden, disabled, out of the window) or was only
    // left.
    if (current_.item && current_.item != focused) {
        suspect_ = current_;
        QMetaObject::invokeMethod(this, &ModalGuard::checkLoss, Qt::QueuedConnection);
    }
}

void ModalGuard::follow(QQuickItem* control)
{
    disconnect(hiding_);
    // A control that hides keeps the focus (Qt Quick moves it only from one that is disabled or
    // taken out): keys would act on what is not seen. Looked at as one that went.
    hiding_ = connect(control, &QQuickItem::visibleChanged, this, [this, control] {
        if (!control->isVisible() && control->hasActiveFocus() && current_.item == control) {
            suspect_ = current_;
            QMetaObject::invokeMethod(this, &ModalGuard::checkLoss, Qt::QueuedConnection);
        }
    });
}

ModalGuard::Place ModalGuard::placeOf(QQuickItem* item) const
{
    Place place;
    place.item = item;
    if (!item) {
        return place;
    }
    place.reason = focusReasonOf(item);
    place.name = nameOf(item);
    QQuickItem* content = window_->contentItem();
    for (QQuickItem* holder = item->parentItem(); holder && holder != content && holder != overlay_;
         holder = holder->parentItem()) {
        place.holders.append(holder);
    }
    if (isTabStop(item)) {
        for (const bool forward : { true, false }) {
            QStringList& names = forward ? place.after : place.before;
            QQuickItem* next = item;
            for (int step = 0; step < kNeighbours; ++step) {
                next = next->nextItemInFocusChain(forward);
                if (!next || next == item) {
                    break;
                }
                names.append(nameOf(next));
            }
        }
    }
    return place;
}

bool ModalGuard::liesInside(const Place& place, const QQuickItem* top) const
{
    // The control, else the innermost of what held it that is still in the window.
    if (place.item && place.item->window() == window_) {
        return liesWithin(place.item, top);
    }
    for (const QPointer<QQuickItem>& holder : place.holders) {
        if (holder && holder->window() == window_) {
            return liesWithin(holder, top);
        }
    }
    return false;
}

bool ModalGuard::isUsable(const QQuickItem* item) const
{
    return item && item->window() == window_ && item->isVisible() && item->isEnabled() && !isBehind(item);
}

ModalGuard::Found ModalGuard::find(const Place& place, bool waitsWhileBusy) const
{
    // The control itself, then what held it, innermost first: the first of them still in the
    // window decides.
    QList<QQuickItem*> levels { place.item.data() };
    for (const QPointer<QQuickItem>& holder : place.holders) {
        levels.append(holder.data());
    }
    // The control is still in the window, only hidden or disabled.
    const bool stillThere = waitsWhileBusy && place.item && place.item->window() == window_;
    for (QQuickItem* level : std::as_const(levels)) {
        if (!level || level->window() != window_) {
            continue;
        }
        if (!level->isVisible()) {
            // Hidden with a part of the page that shows again: wait for it. Otherwise it is gone,
            // and what holds it is looked at.
            for (QQuickItem* hidden = level; hidden && !hidden->isVisible(); hidden = hidden->parentItem()) {
                if (hidden->property(kKeepsFocusWhileHidden).toBool()) {
                    return { Found::Kind::Later, nullptr };
                }
            }
            continue;
        }
        if (level == place.item) {
            if (isUsable(level)) {
                return { Found::Kind::Control, level };
            }
            // Disabled: what holds it is looked at.
            continue;
        }
        bool holdsAny = false;
        if (QQuickItem* control = standIn(level, place, &holdsAny)) {
            return { Found::Kind::Control, control };
        }
        // Nothing usable is left around a control that is still there, and a busy indicator
        // runs in its place: its part of the page is busy (a page that shows only its spinner
        // while "Save" saves, a button disabled while its work runs beside a spinner). It is
        // waited for, rather than the focus sent out of its part to a control elsewhere.
        if (stillThere && !holdsAny && showsBusy(level)) {
            return { Found::Kind::Later, nullptr };
        }
    }
    return { Found::Kind::Nothing, nullptr };
}

QQuickItem* ModalGuard::standIn(QQuickItem* holder, const Place& place, bool* holdsAny) const
{
    // The usable controls that `holder` holds, by name.
    QHash<QString, QQuickItem*> controls;
    QList<QQuickItem*> pending { holder };
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeLast();
        for (QQuickItem* child : item->childItems()) {
            if (!child->isVisible()) {
                continue;
            }
            if (isTabStop(child) && isUsable(child)) {
                const QString name = nameOf(child);
                if (!name.isEmpty() && !controls.contains(name)) {
                    controls.insert(name, child);
                }
            }
            pending.append(child);
        }
    }
    *holdsAny = !controls.isEmpty();
    if (controls.isEmpty()) {
        return nullptr;
    }
    // The control with its name (made anew for the same thing), else the nearest neighbour: the
    // one after it first, as what takes the place of a control removed from a list.
    if (!place.name.isEmpty()) {
        if (QQuickItem* same = controls.value(place.name)) {
            return same;
        }
    }
    for (qsizetype distance = 0; distance < std::max(place.after.size(), place.before.size()); ++distance) {
        for (const QStringList* side : { &place.after, &place.before }) {
            if (distance < side->size() && !side->at(distance).isEmpty()) {
                if (QQuickItem* near = controls.value(side->at(distance))) {
                    return near;
                }
            }
        }
    }
    return nullptr;
}

void ModalGuard::checkLoss()
{
    std::optional<Place> suspect = std::exchange(suspect_, std::nullopt);
    if (!suspect || !window_->contentItem() || (topmost_ && !liesInside(*suspect, topmost_))) {
        return;
    }
    // Still there: it was only left.
    if (const QQuickItem* item = suspect->item; item && isUsable(item)) {
        return;
    }
    if (QQuickItem* focused = window_->activeFocusItem(); isTabStop(focused) && isUsable(focused)) {
        // What made it anew gave the focus to the control in its place (a list gives it to its
        // current row): with the reason it had, so that its ring shows where it showed.
        if (find(*suspect).control == focused) {
            focus(focused, suspect->reason);
        }
        return;
    }
    // Inside a popup, the popup keeps the focus among its own controls.
    if (topmost_) {
        return;
    }
    // Hidden while its part of the page is busy (or hidden only for a while), it keeps the focus
    // through the wait: the next Tab moves on from it.
    if (QQuickItem* item = suspect->item;
        item && item->hasActiveFocus() && find(*suspect, true).kind == Found::Kind::Later) {
        held_ = std::move(suspect);
        return;
    }
    lost_ = std::move(suspect);
    current_ = {};
    // Hidden, it keeps the focus no longer: no key acts on it while it is not seen.
    if (QQuickItem* item = lost_->item; item && item->hasActiveFocus()) {
        item->setFocus(false);
    }
    returnLost();
}

void ModalGuard::askToReturnLost()
{
    if (!returnAsked_) {
        returnAsked_ = true;
        QMetaObject::invokeMethod(this, &ModalGuard::returnLost, Qt::QueuedConnection);
    }
}

void ModalGuard::checkHeld()
{
    if (!held_ || !window_->contentItem()) {
        return;
    }
    QQuickItem* item = held_->item;
    // Back, or the focus moved on (a click, a popup, Tab): nothing is kept any longer.
    if (item && (!item->hasActiveFocus() || isUsable(item) || topmost_)) {
        held_.reset();
        return;
    }
    // Still waited for.
    if (item && find(*held_, true).kind == Found::Kind::Later) {
        return;
    }
    // Gone, or its part is back without it: the focus goes on as from a control that went.
    lost_ = std::exchange(held_, std::nullopt);
    current_ = {};
    if (item) {
        item->setFocus(false);
    }
}

void ModalGuard::returnLost()
{
    returnAsked_ = false;
    checkHeld();
    if (!lost_ || !window_->contentItem()) {
        return;
    }
    // A popup came over it: the popup has the focus, and gives it back where it took it from.
    if (topmost_) {
        lost_.reset();
        return;
    }
    const Found found = find(*lost_, true);
    if (found.kind == Found::Kind::Later) {
        return;
    }
    const Place lost = *std::exchange(lost_, std::nullopt);
    QQuickItem* focused = window_->activeFocusItem();
    // Nothing to return to, or another control took the focus meanwhile.
    if (found.kind == Found::Kind::Nothing || (isTabStop(focused) && isUsable(focused) && focused != found.control)) {
        return;
    }
    focus(found.control, lost.reason);
}

void ModalGuard::focus(QQuickItem* control, Qt::FocusReason reason)
{
    if (!control->hasActiveFocus()) {
        control->forceActiveFocus(reason);
    } else if (control->property("focusReason").isValid()) {
        control->setProperty("focusReason", int(reason));
    }
}

ModalGuard::FocusBefore ModalGuard::focusBeforeOpening(const QQuickItem* top)
{
    FocusBefore before;
    before.order = ++opened_;
    QQuickItem* focused = window_->activeFocusItem();
    if (isTabStop(focused) && !liesWithin(focused, top)) {
        // Still where it was: its reason is the one it came with.
        before.place = placeOf(focused);
        return before;
    }
    // The popup took it as it opened, or its control went as the popup opened: the last control
    // outside the popup that had it.
    for (auto it = focusHistory_.crbegin(); it != focusHistory_.crend(); ++it) {
        if ((it->item || !it->holders.isEmpty()) && !liesInside(*it, top)) {
            before.place = *it;
            return before;
        }
    }
    if (focused && !liesWithin(focused, top)) {
        before.place = placeOf(focused);
    }
    return before;
}

bool ModalGuard::liesUnderBusyCover(const QQuickItem* item) const
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // Each level of what holds the item, against the shown siblings drawn over it (a higher z, or
    // the same z and later).
    for (const QQuickItem* level = item; level && level->parentItem(); level = level->parentItem()) {
        const QList<QQuickItem*> siblings = level->parentItem()->childItems();
        const qsizetype at = siblings.indexOf(const_cast<QQuickItem*>(level));
        for (qsizetype i = 0; i < siblings.size(); ++i) {
            const QQuickItem* sibling = siblings.at(i);
            if (i == at || !sibling->isVisible()
                || (sibling->z() < level->z() || (sibling->z() == level->z() && i < at))) {
                continue;
            }
            if (sibling->contains(sibling->mapFromScene(centre))
                && (sibling->property("running").toBool() || showsBusy(sibling))) {
                return true;
            }
        }
    }
    return false;
}

void ModalGuard::collectTabStops(QQuickItem* item, QList<QQuickItem*>& stops) const
{
    if (!item->isVisible() || !item->isEnabled()) {
        return;
    }
    if (isTabStop(item) && !liesUnderBusyCover(item)) {
        stops.append(item);
    }
    for (QQuickItem* child : item->childItems()) {
        collectTabStops(child, stops);
    }
}

QQuickItem* ModalGuard::nextTabStop(QQuickItem* from, bool forward) const
{
    // The order of Tab is the order of the items' tree: the controls after `from` (before it,
    // backwards) level by level up to the window's content, then round from the other end.
    QQuickItem* content = window_->contentItem();
    for (QQuickItem* level = from; level && level != content && level->parentItem(); level = level->parentItem()) {
        QQuickItem* holder = level->parentItem();
        const QList<QQuickItem*> siblings = holder->childItems();
        const qsizetype at = siblings.indexOf(level);
        for (qsizetype i = forward ? at + 1 : at - 1; i >= 0 && i < siblings.size(); i += forward ? 1 : -1) {
            QList<QQuickItem*> stops;
            collectTabStops(siblings.at(i), stops);
            if (!stops.isEmpty()) {
                return forward ? stops.first() : stops.last();
            }
        }
        // Backwards, a control that holds `from` comes before it.
        if (!forward && holder != content && isTabStop(holder) && isUsable(holder) && !liesUnderBusyCover(holder)) {
            return holder;
        }
    }
    QList<QQuickItem*> stops;
    collectTabStops(content, stops);
    stops.removeAll(content);
    if (stops.isEmpty()) {
        return nullptr;
    }
    return forward ? stops.first() : stops.last();
}

bool ModalGuard::tabOnFrom(QQuickItem* from, bool forward)
{
    // Qt Quick's own move, unless `from` keeps the focus while hidden (Qt Quick's chain starts
    // from shown items) or that move goes under a busy overlay.
    if (!(held_ && held_->item == from)) {
        QQuickItem* first = from->nextItemInFocusChain(forward);
        if (!first || first == from || !liesUnderBusyCover(first)) {
            return false;
        }
    }
    // None outside the overlay: the focus stays where it is.
    if (QQuickItem* next = nextTabStop(from, forward); next && next != from) {
        next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    }
    return true;
}

Qt::FocusReason ModalGuard::enteringReason() const
{
    return lastInput_ == Input::Pointer ? Qt::PopupFocusReason : Qt::TabFocusReason;
}

Qt::FocusReason ModalGuard::returningReason(const Place& before) const
{
    switch (lastInput_) {
    case Input::Pointer:
        return Qt::PopupFocusReason;
    case Input::Key:
        return Qt::TabFocusReason;
    case Input::None:
        break;
    }
    return before.reason;
}

void ModalGuard::watchContent()
{
    // None while the window goes.
    QQuickItem* content = window_->contentItem();
    if (!content) {
        return;
    }
    for (QQuickItem* child : content->childItems()) {
        if (!watchedContent_.contains(child)) {
            watchedContent_.insert(child);
            connect(child, &QQuickItem::childrenChanged, this, &ModalGuard::watchPopups, Qt::QueuedConnection);
            connect(child, &QObject::destroyed, this, [this, child] { watchedContent_.remove(child); });
        }
    }
    watchPopups();
}

void ModalGuard::watchPopups()
{
    QQuickItem* content = window_->contentItem();
    if (!content) {
        return;
    }
    // A popup's item joins the overlay (a child of the window's content) as the popup opens.
    for (QQuickItem* child : content->childItems()) {
        for (QQuickItem* item : child->childItems()) {
            if (popupOf(item)) {
                overlay_ = child;
                watchPopupItem(item);
            }
        }
    }
    update();
}

void ModalGuard::watchPopupItem(QQuickItem* item)
{
    if (watched_.contains(item)) {
        return;
    }
    // Follow its showing and hiding.
    watched_.insert(item);
    connect(item, &QQuickItem::visibleChanged, this, &ModalGuard::update, Qt::QueuedConnection);
    connect(item, &QQuickItem::zChanged, this, &ModalGuard::update, Qt::QueuedConnection);
    connect(item, &QObject::destroyed, this, [this, item] {
        watched_.remove(item);
        // Gone with the loader or the page that made it, without closing: what had the focus
        // before it has it back.
        if (auto before = focusBefore_.constFind(item); before != focusBefore_.cend()) {
            gone_.append(*before);
            focusBefore_.erase(before);
            QMetaObject::invokeMethod(this, &ModalGuard::update, Qt::QueuedConnection);
        }
    });
    QObject* popup = popupOf(item);
    connect(popup, SIGNAL(modalChanged()), this, SLOT(update()), Qt::QueuedConnection);
    // Sent as the popup starts to open or to close, before its transition: a popup stays
    // visible through its exit transition, and is known to close from then on.
    connect(popup, SIGNAL(aboutToShow()), this, SLOT(popupOpens()));
    connect(popup, SIGNAL(aboutToHide()), this, SLOT(popupCloses()));
    connect(popup, &QObject::destroyed, this, [this, popup] { closing_.remove(popup); });
}

void ModalGuard::popupOpens()
{
    closing_.remove(sender());
    QMetaObject::invokeMethod(this, &ModalGuard::update, Qt::QueuedConnection);
}

void ModalGuard::popupCloses()
{
    closing_.insert(sender());
    QMetaObject::invokeMethod(this, &ModalGuard::update, Qt::QueuedConnection);
}

bool ModalGuard::isModalPopupShowing(const QQuickItem* item) const
{
    const QObject* popup = item->isVisible() ? popupOf(item) : nullptr;
    // A popup that closes is out of the way at once, while its item still shows its exit
    // transition.
    return popup && popup->property("modal").toBool() && !closing_.contains(popup);
}

bool ModalGuard::isBehind(const QQuickItem* item) const
{
    if (!topmost_ || !item || item->window() != window_) {
        return false;
    }
    // The popup's own items, and what holds it (the overlay, the window's content), are in reach.
    if (liesWithin(item, topmost_) || liesWithin(topmost_, item)) {
        return false;
    }
    return !(usable_ && (liesWithin(item, usable_) || liesWithin(usable_, item)));
}

void ModalGuard::update()
{
    if (!window_->contentItem()) {
        return;
    }
    QQuickItem* top = nullptr;
    if (overlay_) {
        for (QQuickItem* child : overlay_->childItems()) {
            if (watched_.contains(child) && isModalPopupShowing(child) && (!top || child->z() >= top->z())) {
                top = child;
            }
        }
    }
    // What had the focus before each popup that shows; of the popups that closed (or went), the
    // first to open gives it back: the others took it from inside the popups that closed with them.
    if (top && !focusBefore_.contains(top)) {
        focusBefore_.insert(top, focusBeforeOpening(top));
    }
    // While the same popup stays on top, those below it that closed keep theirs until it goes.
    if (top && top == topmost_) {
        return;
    }
    std::optional<FocusBefore> giveBack;
    const auto consider = [&giveBack](const FocusBefore& before) {
        if (!giveBack || before.order < giveBack->order) {
            giveBack = before;
        }
    };
    for (const FocusBefore& before : std::as_const(gone_)) {
        consider(before);
    }
    gone_.clear();
    for (auto it = focusBefore_.begin(); it != focusBefore_.end();) {
        if (it.key() != top && !isModalPopupShowing(it.key())) {
            consider(it.value());
            it = focusBefore_.erase(it);
        } else {
            ++it;
        }
    }
    if (top == topmost_) {
        // None on top before or now: a popup went without closing.
        if (giveBack) {
            giveFocus(nullptr, &*giveBack);
        }
        return;
    }
    QQuickItem* previous = topmost_;
    topmost_ = top;
    if (top) {
        // The popup takes the focus, and gives it back where it took it from.
        lost_.reset();
    }
    // A popup that completes what is typed into a field leaves that field usable.
    auto* usable = top && top->parent() ? top->parent()->property("usableBehind").value<QQuickItem*>() : nullptr;
    usable_ = usable && usable->window() == window_ ? usable : nullptr;

    giveFocus(top, giveBack ? &*giveBack : nullptr);
    announce(top, previous);
    emit topmostChanged();
}

void ModalGuard::giveFocus(QQuickItem* top, const FocusBefore* before)
{
    if (!top) {
        if (before) {
            giveBack(nullptr, *before);
        }
        return;
    }
    // The field that a completing popup leaves usable keeps the focus.
    if (usable_) {
        return;
    }
    if (before && before->place.item && before->place.item != top && liesWithin(before->place.item, top)) {
        giveBack(top, *before);
        return;
    }
    keepFocusInside();
}

void ModalGuard::giveBack(QQuickItem* top, const FocusBefore& before)
{
    const Place& place = before.place;
    if (!top) {
        // A control that the page gave the focus to meanwhile (a page shown as the popup closed)
        // keeps it.
        if (QQuickItem* focused = window_->activeFocusItem(); isTabStop(focused) && isUsable(focused)
            && !(overlay_ && liesWithin(focused, overlay_)) && focused != place.item) {
            return;
        }
        const Found found = find(place);
        if (found.kind == Found::Kind::Control) {
            if (!found.control->hasActiveFocus()) {
                found.control->forceActiveFocus(returningReason(place));
            }
            return;
        }
        if (found.kind == Found::Kind::Later) {
            // Its part of the page shows again later: it has the focus then.
            lost_ = place;
            lost_->reason = returningReason(place);
            askToReturnLost();
            return;
        }
    }
    // The control itself, else the nearest of what held it that still shows (its page).
    QQuickItem* target = place.item && place.item->isVisible() ? place.item.data() : nullptr;
    for (qsizetype i = 0; !target && i < place.holders.size(); ++i) {
        if (QQuickItem* holder = place.holders.at(i); holder && holder->isVisible()) {
            target = holder;
        }
    }
    if (!target || (top && !liesWithin(target, top))) {
        if (top) {
            keepFocusInside();
        }
        return;
    }
    target->forceActiveFocus(target == place.item ? returningReason(place) : Qt::OtherFocusReason);
}

void ModalGuard::keepFocusInside()
{
    QQuickItem* top = topmost_;
    if (!top || usable_ || !isModalPopupShowing(top)) {
        return;
    }
    // A control inside keeps it; what is left with it when its control goes (the loader or the
    // list that held it) hands it on.
    QQuickItem* focused = window_->activeFocusItem();
    if (focused && focused != top && liesWithin(focused, top) && focused->activeFocusOnTab()) {
        return;
    }
    // The first control of the popup's own focus chain (the popup's item fences it), else the
    // popup's content, which then takes the keys (Escape) itself.
    QQuickItem* first = top->nextItemInFocusChain(true);
    if (first && first != top && liesWithin(first, top)) {
        first->forceActiveFocus(enteringReason());
    } else if (auto* content = top->parent()->property("contentItem").value<QQuickItem*>()) {
        content->forceActiveFocus(Qt::PopupFocusReason);
    }
}

void ModalGuard::announce(QQuickItem* top, QQuickItem* previous)
{
    if (!QAccessible::isActive()) {
        return;
    }
    // What went behind, or came back from behind, changed its enabled state: assistive technology
    // hears it of each part of the window beside the overlay, and of the popups below.
    QAccessible::State changed;
    changed.disabled = true;
    const auto tell = [&](QQuickItem* item) {
        if (item != top && item != previous && item != overlay_) {
            QAccessibleStateChangeEvent event(item, changed);
            QAccessible::updateAccessibility(&event);
        }
    };
    for (QQuickItem* child : window_->contentItem()->childItems()) {
        tell(child);
    }
    if (overlay_) {
        for (QQuickItem* child : overlay_->childItems()) {
            if (watched_.contains(child) && child->isVisible()) {
                tell(child);
            }
        }
    }
}

} // namespace qst
