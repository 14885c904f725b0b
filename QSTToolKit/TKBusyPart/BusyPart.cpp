#include "QSTToolKit/TKBusyPart/BusyPart.h"

#include "QSTToolKit/PopupItems.h"
#include "QSTToolKit/TKBanner/BannerCover.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QQuickWindow>

namespace qst {

namespace {

// What presses a control: a button, a touch or a pen going down, moving or up.
bool presses(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

void announceBelow(QQuickItem* item)
{
    QAccessible::State changed;
    changed.busy = true;
    for (QQuickItem* child : item->childItems()) {
        // Only the items that have an element (those with accessible properties) are told.
        if (QAccessible::queryAccessibleInterface(child)) {
            QAccessibleStateChangeEvent event(child, changed);
            QAccessible::updateAccessibility(&event);
        }
        announceBelow(child);
    }
}

} // namespace

BusyPart::BusyPart(QQuickItem* parent) : QQuickItem(parent)
{
    setFiltersChildMouseEvents(true);
}

void BusyPart::setBusy(bool busy)
{
    if (busy_ == busy) {
        return;
    }
    busy_ = busy;
    // Waiting, the part itself takes the presses that reach no control in it, as a cover would.
    setAcceptedMouseButtons(busy ? Qt::AllButtons : Qt::NoButton);
    setAcceptTouchEvents(busy);
    watchKeys(window());
    announce();
    emit busyChanged();
}

bool BusyPart::holds(const QQuickItem* item)
{
    for (; item; item = item->parentItem()) {
        if (const auto* part = qobject_cast<const BusyPart*>(item); part && part->busy_) {
            return true;
        }
    }
    return false;
}

bool BusyPart::childMouseEventFilter(QQuickItem* item, QEvent* event)
{
    Q_UNUSED(item);
    return busy_ && presses(event);
}

void BusyPart::mousePressEvent(QMouseEvent* event)
{
    event->setAccepted(busy_);
}

void BusyPart::touchEvent(QTouchEvent* event)
{
    event->setAccepted(busy_);
}

void BusyPart::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        watchKeys(value.window);
    }
}

void BusyPart::watchKeys(QQuickWindow* window)
{
    QQuickWindow* wanted = busy_ ? window : nullptr;
    if (watched_ == wanted) {
        return;
    }
    if (watched_) {
        watched_->removeEventFilter(this);
    }
    watched_ = wanted;
    if (watched_) {
        watched_->installEventFilter(this);
    }
}

bool BusyPart::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != watched_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)) {
        return false;
    }
    QQuickItem* focused = watched_->activeFocusItem();
    if (!focused) {
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    const bool inside = liesWithin(focused, this);
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        // Qt Quick's own move, unless it starts or ends in the part.
        QQuickItem* next = focused->nextItemInFocusChain(forward);
        if (!inside && !(next && liesWithin(next, this))) {
            return false;
        }
        if (event->type() == QEvent::KeyPress) {
            tabOn(focused, forward);
        }
        return true;
    }
    return inside && key->key() != Qt::Key_Escape && !isModifierKey(key->key());
}

void BusyPart::tabOn(QQuickItem* from, bool forward)
{
    QQuickItem* const first = from->nextItemInFocusChain(forward);
    QQuickItem* next = first;
    while (next && next != from && (holds(next) || BannerCover::covers(next))) {
        next = next->nextItemInFocusChain(forward);
        if (next == first) {
            return;
        }
    }
    if (next && next != from) {
        next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    }
}

void BusyPart::announce()
{
    if (QAccessible::isActive()) {
        announceBelow(this);
    }
}

} // namespace qst
