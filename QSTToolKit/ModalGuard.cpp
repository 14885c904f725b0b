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

bool isModifier(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt
        || key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}

constexpr qsizetype kFocusHistory = 8;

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
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!isModifier(static_cast<QKeyEvent*>(event)->key())) {
            lastInput_ = Input::Key;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        lastInput_ = Input::Pointer;
        // A click takes the ring off the control that has the focus, whether the click gives the
        // focus to another control or not (a control pressed while it has the focus keeps the
        // reason it had).
        if (QQuickItem* focused = window_->activeFocusItem(); focused && showsRing(focusReasonOf(focused))) {
            focused->setProperty("focusReason", int(Qt::MouseFocusReason));
        }
        break;
    default:
        break;
    }
    return false;
}

void ModalGuard::noteFocus()
{
    // Nothing while the window goes: its items may no longer be asked anything.
    QQuickItem* focused = window_->contentItem() ? window_->activeFocusItem() : nullptr;
    if (!focused) {
        return;
    }
    focusHistory_.append({ focused, focusReasonOf(focused) });
    if (focusHistory_.size() > kFocusHistory) {
        focusHistory_.removeFirst();
    }
}

ModalGuard::FocusBefore ModalGuard::focusBeforeOpening(const QQuickItem* top)
{
    FocusBefore before;
    before.order = ++opened_;
    QQuickItem* focused = window_->activeFocusItem();
    if (focused && !liesWithin(focused, top)) {
        // Still where it was: its reason is the one it came with.
        before.item = focused;
        before.reason = focusReasonOf(focused);
    } else {
        // The popup took it as it opened: from the last item outside it that had it.
        for (auto it = focusHistory_.crbegin(); it != focusHistory_.crend(); ++it) {
            if (it->first && !liesWithin(it->first, top)) {
                before.item = it->first;
                before.reason = it->second;
                break;
            }
        }
        if (!before.item) {
            before.item = focused;
            before.reason = focused ? focusReasonOf(focused) : Qt::OtherFocusReason;
        }
    }
    QQuickItem* content = window_->contentItem();
    for (QQuickItem* holder = before.item ? before.item->parentItem() : nullptr;
         holder && holder != content && holder != overlay_; holder = holder->parentItem()) {
        before.holders.append(holder);
    }
    return before;
}

Qt::FocusReason ModalGuard::enteringReason() const
{
    return lastInput_ == Input::Pointer ? Qt::PopupFocusReason : Qt::TabFocusReason;
}

Qt::FocusReason ModalGuard::returningReason(const FocusBefore& before) const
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
    if (before && before->item && before->item != top && liesWithin(before->item, top)) {
        giveBack(top, *before);
        return;
    }
    keepFocusInside();
}

void ModalGuard::giveBack(QQuickItem* top, const FocusBefore& before)
{
    // The control itself, else the nearest of what held it that still shows (its page).
    QQuickItem* target = before.item && before.item->isVisible() ? before.item.data() : nullptr;
    for (qsizetype i = 0; !target && i < before.holders.size(); ++i) {
        if (QQuickItem* holder = before.holders.at(i); holder && holder->isVisible()) {
            target = holder;
        }
    }
    if (!target || (top && !liesWithin(target, top))) {
        if (top) {
            keepFocusInside();
        }
        return;
    }
    target->forceActiveFocus(target == before.item ? returningReason(before) : Qt::OtherFocusReason);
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
