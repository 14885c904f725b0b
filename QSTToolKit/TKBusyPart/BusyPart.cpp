#include "QSTToolKit/TKBusyPart/BusyPart.h"

#include "QSTToolKit/PopupItems.h"
#include "QSTToolKit/TKBanner/BannerCover.h"

#include <QAccessible>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QVector>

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

// The dynamic properties of a text input that a waiting part made read-only: the mark, and the
// text, cursor and far end of the selection it had.
constexpr const char* kHeld = "qstHeldByBusyPart";
constexpr const char* kHeldText = "qstHeldText";
constexpr const char* kHeldCursor = "qstHeldCursor";
constexpr const char* kHeldAnchor = "qstHeldAnchor";

// Drops the text that an input method sends to a held text input. Read-only, an input tells input
// methods that it takes no text, but Qt Quick's still takes the text of an input method event sent
// to it (a commit on its way as the input turned read-only, a composition the input method ends
// by committing it). An event that only ends a composition, with no text, still passes.
class InputMethodHold final : public QObject {
public:
    // Kept for the life of the process: inputs may be held until its end.
    static InputMethodHold* instance()
    {
        static auto* hold = new InputMethodHold;
        return hold;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::InputMethod || !watched->property(kHeld).toBool()) {
            return false;
        }
        const auto* input = static_cast<const QInputMethodEvent*>(event);
        return !input->commitString().isEmpty() || !input->preeditString().isEmpty() || input->replacementLength() != 0;
    }
};

// The text inputs and text areas of Qt Quick below `item`, whatever control wraps them.
void collectTextInputs(QQuickItem* item, QVector<QQuickItem*>& found)
{
    for (QQuickItem* child : item->childItems()) {
        if (child->inherits("QQuickTextInput") || child->inherits("QQuickTextEdit")) {
            found << child;
        }
        collectTextInputs(child, found);
    }
}

void holdInput(QQuickItem* input)
{
    if (input->property(kHeld).toBool() || input->property("readOnly").toBool()) {
        return;
    }
    const int cursor = input->property("cursorPosition").toInt();
    const int start = input->property("selectionStart").toInt();
    const int end = input->property("selectionEnd").toInt();
    input->setProperty(kHeld, true);
    input->setProperty(kHeldText, input->property("text"));
    input->setProperty(kHeldCursor, cursor);
    // A selection keeps its far end where the cursor is not.
    input->setProperty(kHeldAnchor, start == end ? cursor : cursor == start ? end : start);
    // (Read-only, a text input puts its cursor at the end and drops its selection.)
    input->setProperty("readOnly", true);
    input->installEventFilter(InputMethodHold::instance());
}

void releaseInput(QQuickItem* input)
{
    if (!input->property(kHeld).toBool()) {
        return;
    }
    const QVariant text = input->property(kHeldText);
    const int cursor = input->property(kHeldCursor).toInt();
    const int anchor = input->property(kHeldAnchor).toInt();
    for (const char* name : { kHeld, kHeldText, kHeldCursor, kHeldAnchor }) {
        input->setProperty(name, QVariant());
    }
    input->removeEventFilter(InputMethodHold::instance());
    input->setProperty("readOnly", false);
    // The cursor and selection as they were, over the text as it was; a text set meanwhile keeps
    // the cursor at its end.
    if (input->property("text") != text) {
        return;
    }
    if (anchor != cursor) {
        QMetaObject::invokeMethod(input, "select", Qt::DirectConnection, Q_ARG(int, anchor), Q_ARG(int, cursor));
    } else {
        input->setProperty("cursorPosition", cursor);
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
    holdText(busy);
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
    keys_.watch(busy_ ? window : nullptr);
}

bool BusyPart::eventFilter(QObject* watched, QEvent* event)
{
    if (!keys_.isKeyOf(watched, event)) {
        return false;
    }
    QQuickItem* focused = keys_.window()->activeFocusItem();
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

void BusyPart::holdText(bool hold)
{
    QVector<QQuickItem*> inputs;
    collectTextInputs(this, inputs);
    for (QQuickItem* input : inputs) {
        if (hold) {
            holdInput(input);
        } else if (!holds(input)) {
            releaseInput(input);
        }
    }
}

void BusyPart::announce()
{
    if (QAccessible::isActive()) {
        announceBelow(this);
    }
}

} // namespace qst
