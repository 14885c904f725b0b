#include "QSTToolKit/ModalGuard.h"

#include "QSTToolKit/AccessibleQuickItems.h"
#include "QSTToolKit/PopupItems.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QVariantMap>

#include <algorithm>
#include <utility>

namespace qst {

namespace {

constexpr const char* kGuardName = "qst_modalGuard";
// The popup's property that marks it as closing; how many of the controls that had the focus last
// are kept, and how many neighbours of each.
constexpr const char* kClosing = "qst_closing";
// The popup's property that names the keeper of its opener, and the keeper's property.
constexpr const char* kOpenerKeeper = "openerKeeper";
constexpr const char* kOpener = "opener";
constexpr qsizetype kFocusHistory = 8;
constexpr int kNeighbours = 4;

// Why `item` has the focus, as far as it tells (controls do): given back with the same reason, a
// focus that showed its ring shows it again.
Qt::FocusReason focusReasonOf(const QQuickItem* item)
{
    const QVariant reason = item->property("focusReason");
    return reason.isValid() ? Qt::FocusReason(reason.toInt()) : Qt::OtherFocusReason;
}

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
    if (window && !of(window)) {
        AccessibleQuickItems::install();
        new ModalGuard(window);
    }
    return of(window);
}

ModalGuard* ModalGuard::of(const QQuickWindow* window)
{
    return window ? window->findChild<ModalGuard*>(QLatin1String(kGuardName), Qt::FindDirectChildrenOnly) : nullptr;
}

ModalGuard::ModalGuard(QQuickWindow* window) : QObject(window), window_(window)
{
    setObjectName(QLatin1String(kGuardName));
    // The overlay that holds the popups' items comes with the first popup. (Queued: the items also
    // change while the window goes, when they may no longer be asked anything.)
    connect(window_->contentItem(), &QQuickItem::childrenChanged, this, &ModalGuard::watchPopups, Qt::QueuedConnection);
    // Focus that leaves the popup on top is brought back inside; where it was is noted at once.
    connect(window_, &QQuickWindow::activeFocusItemChanged, this, &ModalGuard::keepFocusInside, Qt::QueuedConnection);
    connect(window_, &QQuickWindow::activeFocusItemChanged, this, &ModalGuard::noteFocus);
    // The input, seen before the overlay's filter takes a press in a modal popup for itself.
    QCoreApplication::instance()->installEventFilter(this);
    noteFocus();
    watchPopups();
}

bool ModalGuard::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool key = type == QEvent::KeyPress && !isModifierKey(static_cast<QKeyEvent*>(event)->key());
    const bool pointer = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick
        || type == QEvent::TouchBegin || type == QEvent::TabletPress;
    if (watched != window_ || !(key || pointer)) {
        return false;
    }
    lastInput_ = key ? Input::Key : Input::Pointer;
    QQuickItem* focused = window_->contentItem() ? window_->activeFocusItem() : nullptr;
    // A click takes the ring off the focused control, whether it moves the focus or not: taken so,
    // should the control go with the click and come back.
    if (const Qt::FocusReason reason = focused ? focusReasonOf(focused) : Qt::NoFocusReason; pointer
        && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)) {
        focused->setProperty("focusReason", int(Qt::MouseFocusReason));
    }
    // The neighbours of the focused control as they are now, before the input changes them.
    if (focused && focused == current_.item) {
        current_ = placeOf(focused);
    }
    return false;
}

void ModalGuard::noteFocus()
{
    QQuickItem* focused = window_->contentItem() ? window_->activeFocusItem() : nullptr;
    if (!isTabStop(focused)) {
        // Left with no other control given the focus (nothing is asked while the window goes).
        if (window_->contentItem() && current_.item && current_.item != focused) {
            suspect_ = current_;
            QMetaObject::invokeMethod(this, &ModalGuard::checkLoss, Qt::QueuedConnection);
        }
        return;
    }
    if (focused == current_.item) {
        current_.reason = focusReasonOf(focused);
    } else {
        current_ = placeOf(focused);
        // A control that hides keeps the focus (Qt Quick moves it only from one that is disabled
        // or taken out), where keys would act on what is not seen: it is looked at as one that went.
        disconnect(hiding_);
        hiding_ = connect(focused, &QQuickItem::visibleChanged, this, [this, focused] {
            if (!focused->isVisible() && focused->hasActiveFocus() && current_.item == focused) {
                suspect_ = current_;
                QMetaObject::invokeMethod(this, &ModalGuard::checkLoss, Qt::QueuedConnection);
            }
        });
    }
    focusHistory_.append(current_);
    if (focusHistory_.size() > kFocusHistory) {
        focusHistory_.removeFirst();
    }
}

void ModalGuard::checkLoss()
{
    std::optional<Place> lost = std::exchange(suspect_, std::nullopt);
    if (!lost || !window_->contentItem() || (topmost_ && !liesInside(*lost, topmost_)) || isUsable(lost->item)) {
        return;
    }
    QQuickItem* found = find(*lost);
    // Inside a popup, the popup keeps the focus among its own controls; another control that took
    // it keeps it: what made the control anew gave it to the one in its place (a list gives it to
    // its current row), with the reason it had, so that its ring shows where it showed.
    if (QQuickItem* focused = window_->activeFocusItem(); topmost_ || (isTabStop(focused) && isUsable(focused))) {
        if (found == focused && focused->property("focusReason").isValid()) {
            focused->setProperty("focusReason", int(lost->reason));
        }
        return;
    }
    current_ = {};
    // Hidden, it keeps the focus no longer: no key acts on what is not seen.
    if (lost->item && lost->item->hasActiveFocus()) {
        lost->item->setFocus(false);
    }
    if (found) {
        found->forceActiveFocus(lost->reason);
    }
}

ModalGuard::Place ModalGuard::placeOf(QQuickItem* item) const
{
    Place place { item, item ? focusReasonOf(item) : Qt::OtherFocusReason, nameOf(item), {}, {}, {} };
    for (QQuickItem* holder = item ? item->parentItem() : nullptr;
         holder && holder != window_->contentItem() && holder != overlay_; holder = holder->parentItem()) {
        place.holders.append(holder);
    }
    for (const bool forward : { true, false }) {
        QQuickItem* next = isTabStop(item) ? item->nextItemInFocusChain(forward) : nullptr;
        for (int step = 0; step < kNeighbours && next && next != item; ++step) {
            (forward ? place.after : place.before).append(nameOf(next));
            next = next->nextItemInFocusChain(forward);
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
    const auto held = std::find_if(place.holders.cbegin(), place.holders.cend(),
        [this](const QPointer<QQuickItem>& holder) { return holder && holder->window() == window_; });
    return held != place.holders.cend() && liesWithin(*held, top);
}

bool ModalGuard::isUsable(const QQuickItem* item) const
{
    return item && item->window() == window_ && item->isVisible() && item->isEnabled() && !isBehind(item);
}

QQuickItem* ModalGuard::find(const Place& place) const
{
    if (isUsable(place.item)) {
        return place.item;
    }
    // Among the controls of the innermost holder still shown in the window: the one with its name,
    // else the nearest of its neighbours (the one after it first, as what takes the place of a
    // control removed from a list).
    QStringList wanted { place.name };
    for (qsizetype distance = 0; distance < std::max(place.after.size(), place.before.size()); ++distance) {
        wanted << place.after.value(distance) << place.before.value(distance);
    }
    // A place kept from another window has no holders here: the whole window holds it.
    const QList<QPointer<QQuickItem>> holders
        = place.holders.isEmpty() ? QList<QPointer<QQuickItem>> { window_->contentItem() } : place.holders;
    for (const QPointer<QQuickItem>& holder : holders) {
        if (!holder || holder->window() != window_ || !holder->isVisible()) {
            continue;
        }
        QHash<QString, QQuickItem*> controls;
        QList<QQuickItem*> pending { holder };
        while (!pending.isEmpty()) {
            for (QQuickItem* child : pending.takeLast()->childItems()) {
                if (const QString name = isTabStop(child) && isUsable(child) ? nameOf(child) : QString();
                    !name.isEmpty() && !controls.contains(name)) {
                    controls.insert(name, child);
                }
                pending.append(child);
            }
        }
        for (const QString& name : std::as_const(wanted)) {
            if (QQuickItem* control = controls.value(name)) {
                return control;
            }
        }
    }
    return nullptr;
}

Qt::FocusReason ModalGuard::movedBy(Qt::FocusReason otherwise) const
{
    return lastInput_ == Input::Pointer ? Qt::PopupFocusReason
        : lastInput_ == Input::Key      ? Qt::TabFocusReason
                                        : otherwise;
}

void ModalGuard::watchPopups()
{
    QQuickItem* content = window_->contentItem();
    if (!content) {
        return;
    }
    // A popup's item joins the overlay (a child of the window's content) as the popup opens.
    for (QQuickItem* child : content->childItems()) {
        if (!watched_.contains(child)) {
            watched_.insert(child);
            connect(child, &QQuickItem::childrenChanged, this, &ModalGuard::watchPopups, Qt::QueuedConnection);
            connect(child, &QObject::destroyed, this, [this, child] { watched_.remove(child); });
        }
        for (QQuickItem* item : child->childItems()) {
            if (QObject* popup = popupOf(item); popup && !watched_.contains(item)) {
                overlay_ = child;
                watched_.insert(item);
                connect(item, &QQuickItem::visibleChanged, this, &ModalGuard::update, Qt::QueuedConnection);
                connect(item, &QQuickItem::zChanged, this, &ModalGuard::update, Qt::QueuedConnection);
                // Gone with the loader or the page that made it, without closing, it gives the
                // focus back as one that closed.
                connect(item, &QObject::destroyed, this, [this, item] {
                    watched_.remove(item);
                    QMetaObject::invokeMethod(this, &ModalGuard::update, Qt::QueuedConnection);
                });
                connect(popup, SIGNAL(modalChanged()), this, SLOT(update()), Qt::QueuedConnection);
                connect(popup, SIGNAL(aboutToShow()), this, SLOT(popupMoves()));
                connect(popup, SIGNAL(aboutToHide()), this, SLOT(popupMoves()));
            }
        }
    }
    update();
}

void ModalGuard::popupMoves()
{
    // As the popup starts to open or to close: closing, it is out of the way through its exit
    // transition.
    QObject* popup = sender();
    popup->setProperty(kClosing, senderSignalIndex() == popup->metaObject()->indexOfSignal("aboutToHide()"));
    QMetaObject::invokeMethod(this, &ModalGuard::update, Qt::QueuedConnection);
}

bool ModalGuard::isModalPopupShowing(const QQuickItem* item) const
{
    const QObject* popup = item->isVisible() ? popupOf(item) : nullptr;
    return popup && popup->property("modal").toBool() && !popup->property(kClosing).toBool();
}

bool ModalGuard::isBehind(const QQuickItem* item) const
{
    // The popup's own items, what holds it (the overlay, the window's content) and the field it
    // leaves usable are in reach.
    const auto reaches
        = [item](const QQuickItem* part) { return part && (liesWithin(item, part) || liesWithin(part, item)); };
    return topmost_ && item && item->window() == window_ && !reaches(topmost_) && !reaches(usable_);
}

void ModalGuard::update()
{
    if (!window_->contentItem()) {
        return;
    }
    QQuickItem* top = nullptr;
    for (QQuickItem* child : overlay_ ? overlay_->childItems() : QList<QQuickItem*>()) {
        if (watched_.contains(child) && isModalPopupShowing(child) && (!top || child->z() >= top->z())) {
            top = child;
        }
    }
    if (top && std::none_of(opened_.cbegin(), opened_.cend(), [top](const Opened& one) { return one.item == top; })) {
        opened_.append({ top, openerOf(top) });
    }
    // While the same popup stays on top, those below it that closed keep theirs until it goes.
    if (top && top == topmost_) {
        return;
    }
    // Of the popups that closed (or went), the first to open gives the focus back: the others took
    // it from inside the popups that closed with them.
    std::optional<Place> before;
    opened_.removeIf([&](const Opened& one) {
        const bool closed = !one.item || (one.item != top && !isModalPopupShowing(one.item));
        if (closed && !before) {
            before = one.before;
        }
        return closed;
    });
    QQuickItem* previous = std::exchange(topmost_, top);
    // A popup that completes what is typed into a field leaves that field usable, with the focus.
    auto* usable = top && top->parent() ? top->parent()->property("usableBehind").value<QQuickItem*>() : nullptr;
    usable_ = usable && usable->window() == window_ ? usable : nullptr;
    // Back where it was taken from when that is in reach: below no popup, or in the one on top.
    if (before && (!top || (!usable_ && before->item != top && liesWithin(before->item, top)))) {
        giveBack(*before);
    } else {
        keepFocusInside();
    }
    if (top != previous) {
        announce(top, previous);
        emit topmostChanged();
    }
}

ModalGuard::Place ModalGuard::focusBeforeOpening(const QQuickItem* top) const
{
    QQuickItem* focused = window_->activeFocusItem();
    if (isTabStop(focused) && !liesWithin(focused, top)) {
        return placeOf(focused);
    }
    // The popup took it as it opened, or its control went as the popup opened: the last control
    // outside the popup that had it.
    for (auto place = focusHistory_.crbegin(); place != focusHistory_.crend(); ++place) {
        if ((place->item || !place->holders.isEmpty()) && !liesInside(*place, top)) {
            return *place;
        }
    }
    return focused && !liesWithin(focused, top) ? placeOf(focused) : Place {};
}

ModalGuard::Place ModalGuard::openerOf(const QQuickItem* top) const
{
    Place before = focusBeforeOpening(top);
    const QObject* popup = popupOf(top);
    QObject* keeper = popup ? popup->property(kOpenerKeeper).value<QObject*>() : nullptr;
    if (!keeper) {
        return before;
    }
    const QVariantMap kept = keeper->property(kOpener).toMap();
    if (kept.isEmpty()) {
        if (const QVariantMap place = keptOf(before); !place.isEmpty()) {
            keeper->setProperty(kOpener, place);
        }
        return before;
    }
    // Opened again in this window, it has the control itself.
    if (before.item && before.name == kept.value(QStringLiteral("name")).toString()) {
        return before;
    }
    // Opened again in a new window: the control is known again by its name and its neighbours,
    // anywhere in the window.
    return placeKept(kept);
}

QVariantMap ModalGuard::keptOf(const Place& place)
{
    if (place.name.isEmpty() && place.after.isEmpty() && place.before.isEmpty()) {
        return {};
    }
    return QVariantMap { { QStringLiteral("name"), place.name }, { QStringLiteral("after"), place.after },
        { QStringLiteral("before"), place.before }, { QStringLiteral("reason"), int(place.reason) } };
}

ModalGuard::Place ModalGuard::placeKept(const QVariantMap& kept)
{
    Place place;
    place.reason = Qt::FocusReason(kept.value(QStringLiteral("reason")).toInt());
    place.name = kept.value(QStringLiteral("name")).toString();
    place.after = kept.value(QStringLiteral("after")).toStringList();
    place.before = kept.value(QStringLiteral("before")).toStringList();
    return place;
}

QVariantMap ModalGuard::keptFocus() const
{
    return keptOf(current_);
}

QQuickItem* ModalGuard::findKept(const QVariantMap& kept) const
{
    return kept.isEmpty() ? nullptr : find(placeKept(kept));
}

void ModalGuard::giveBack(const Place& place)
{
    // Below no popup, a control that the page gave the focus to meanwhile (a page shown as the
    // popup closed) keeps it.
    if (QQuickItem* focused = window_->activeFocusItem(); !topmost_ && isTabStop(focused) && isUsable(focused)
        && !(overlay_ && liesWithin(focused, overlay_)) && focused != place.item) {
        return;
    }
    // The control, else what stands in its place, else the nearest of what held it that still
    // shows (its page).
    QQuickItem* target = find(place);
    for (qsizetype i = 0; !target && i < place.holders.size(); ++i) {
        if (QQuickItem* holder = place.holders.at(i); holder && holder->isVisible()) {
            target = holder;
        }
    }
    if (!target || (topmost_ && !liesWithin(target, topmost_))) {
        keepFocusInside();
    } else if (!target->hasActiveFocus()) {
        target->forceActiveFocus(isTabStop(target) ? movedBy(place.reason) : Qt::OtherFocusReason);
    }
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
        first->forceActiveFocus(movedBy(Qt::TabFocusReason));
    } else if (auto* content = top->parent()->property("contentItem").value<QQuickItem*>()) {
        content->forceActiveFocus(Qt::PopupFocusReason);
    }
}

void ModalGuard::announce(QQuickItem* top, QQuickItem* previous)
{
    // What went behind, or came back from behind, changed its enabled state: assistive technology
    // hears it of each part of the window beside the overlay, and of the popups below.
    QList<QQuickItem*> parts = window_->contentItem()->childItems();
    parts += overlay_ ? overlay_->childItems() : QList<QQuickItem*>();
    QAccessible::State changed;
    changed.disabled = true;
    for (QQuickItem* part : std::as_const(parts)) {
        if (QAccessible::isActive() && part != top && part != previous && part != overlay_
            && (part->parentItem() != overlay_ || (watched_.contains(part) && part->isVisible()))) {
            QAccessibleStateChangeEvent event(part, changed);
            QAccessible::updateAccessibility(&event);
        }
    }
}

} // namespace qst
