#pragma once

// What a screen reader can reach in a window of the test, read in-process through QAccessible as
// the accessibility bus publishes it: the controls it could press or focus now, and a press of one
// through its action, as assistive technology presses it. Header-only, for test programs that
// show QML.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace qst::test {

// Whether `item` lies inside `ancestor` (or is it).
inline bool liesWithin(const QQuickItem* item, const QQuickItem* ancestor)
{
    for (; item; item = item->parentItem()) {
        if (item == ancestor) {
            return true;
        }
    }
    return false;
}

// The shown and enabled elements of the window that have a press or toggle action, or that take
// the focus, outside `except` (none: all of them), each as "name (role)". Enabled as the item is:
// Qt 6.4 publishes no disabled state for Qt Quick items, and a disabled item's press action does
// nothing (the application's buttons press only while enabled).
inline QStringList reachableOutside(QQuickWindow& window, const QQuickItem* except = nullptr)
{
    QStringList reachable;
    const auto visit = [&](const auto& self, QAccessibleInterface* element, int depth) -> void {
        if (!element || depth > 64) {
            return;
        }
        const QAccessible::State state = element->state();
        auto* item = qobject_cast<QQuickItem*>(element->object());
        if (state.invisible || (item && !item->isVisible())) {
            return;
        }
        const bool enabled = !state.disabled && (!item || item->isEnabled());
        if (enabled && !(except && item && liesWithin(item, except))) {
            QAccessibleActionInterface* actions = element->actionInterface();
            const QStringList names = actions ? actions->actionNames() : QStringList();
            if (names.contains(QAccessibleActionInterface::pressAction())
                || names.contains(QAccessibleActionInterface::toggleAction()) || state.focusable) {
                reachable << QStringLiteral("%1 (%2)").arg(
                    element->text(QAccessible::Name), QString::number(int(element->role()), 16));
            }
        }
        for (int index = 0; index < element->childCount(); ++index) {
            self(self, element->child(index), depth + 1);
        }
    };
    visit(visit, QAccessible::queryAccessibleInterface(&window), 0);
    return reachable;
}

// The elements of the window that say they have the focus (the window itself left out), each by
// its name: one, the focused control, at any time.
inline QStringList focusedElements(QQuickWindow& window)
{
    QStringList focused;
    const auto visit = [&](const auto& self, QAccessibleInterface* element, int depth) -> void {
        if (!element || depth > 64) {
            return;
        }
        if (element->state().focused && element->object() != &window) {
            focused << element->text(QAccessible::Name);
        }
        for (int index = 0; index < element->childCount(); ++index) {
            self(self, element->child(index), depth + 1);
        }
    };
    visit(visit, QAccessible::queryAccessibleInterface(&window), 0);
    return focused;
}

// Presses `item` as assistive technology does: its press action, else its toggle action; false
// when it has neither.
inline bool pressThroughAccessibility(QQuickItem* item)
{
    QAccessibleInterface* element = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    QAccessibleActionInterface* actions = element ? element->actionInterface() : nullptr;
    if (!actions) {
        return false;
    }
    const QStringList names = actions->actionNames();
    for (const QString& action :
        { QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction() }) {
        if (names.contains(action)) {
            actions->doAction(action);
            return true;
        }
    }
    return false;
}

// The accessible items under `root` that would announce value changes without having a value: Qt
// Quick sends a value change for every change of an accessible item's "value" property, which a
// screen reader's bridge rejects ("ValueChanged event and no ValueInterface") unless the item's
// role has a value (a slider, a spin box, a progress bar, a scroll bar, a dial) or is a combo box.
inline QStringList valuesWithoutValueInterface(QQuickItem* root)
{
    QStringList found;
    const auto visit = [&](const auto& self, QQuickItem* item) -> void {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(item);
        if (element && item->metaObject()->indexOfProperty("value") >= 0
            && !element->valueInterface()
            // An item without accessible properties of its own reads as a client and sends nothing.
            && element->role() != QAccessible::ComboBox && element->role() != QAccessible::Client) {
            found << item->objectName() + QStringLiteral(" (") + item->metaObject()->className() + QStringLiteral(")");
        }
        for (QQuickItem* child : item->childItems()) {
            self(self, child);
        }
    };
    visit(visit, root);
    return found;
}

// The item of an open popup (the QML Popup object): what lies on the window's overlay.
inline QQuickItem* popupItemOf(const QObject* popup)
{
    auto* content = popup ? popup->property("contentItem").value<QQuickItem*>() : nullptr;
    return content ? content->parentItem() : nullptr;
}

// Everything the shown elements of the window tell a screen reader, as the bus reads them: the
// name, the description, the value and the text of each, simplified (runs of white space as one).
inline QStringList toldStrings(QQuickWindow& window)
{
    QStringList told;
    const std::function<void(QAccessibleInterface*, int)> visit = [&](QAccessibleInterface* element, int depth) {
        if (!element || depth > 64 || element->state().invisible) {
            return;
        }
        for (const QAccessible::Text kind : { QAccessible::Name, QAccessible::Description, QAccessible::Value }) {
            told << element->text(kind).simplified();
        }
        if (QAccessibleTextInterface* text = element->textInterface()) {
            told << text->text(0, text->characterCount()).simplified();
        }
        for (int index = 0; index < element->childCount(); ++index) {
            visit(element->child(index), depth + 1);
        }
    };
    visit(QAccessible::queryAccessibleInterface(&window), 0);
    // A popup's element is the window's child once accessibility is on (a dialog named by its
    // title); the tests, where nothing switched it on, ask each open popup for it.
    const std::function<void(QQuickItem*)> popups = [&](QQuickItem* item) {
        if (!item->isVisible()) {
            return;
        }
        if (item->inherits("QQuickPopupItem")) {
            visit(QAccessible::queryAccessibleInterface(item), 0);
            return;
        }
        for (QQuickItem* child : item->childItems()) {
            popups(child);
        }
    };
    popups(window.contentItem());
    told.removeAll(QString());
    return told;
}

// Whether the item says that assistive technology passes it over (`Accessible.ignored: true`): a
// text that only repeats a name told by another element (a partner's initials beside the name).
inline bool passedOverByAccessibility(const QQuickItem* item)
{
    for (const QObject* child : item->children()) {
        if (child->inherits("QQuickAccessibleAttached")) {
            return child->property("ignored").toBool();
        }
    }
    return false;
}

// The texts shown in the window (a text, a text input or a text edit, shown and not wholly
// transparent, with something in view) whose words no shown element tells a screen reader: not
// part of any name, description, value or text on the bus (toldStrings). A text that repeats a
// name already told (a button's caption) is told by that name; one that says it is passed over
// (passedOverByAccessibility) is not looked at. A masked input shows no text.
inline QStringList unreadTexts(QQuickWindow& window)
{
    const QStringList told = toldStrings(window);
    const QRectF inWindow(0, 0, window.width(), window.height());
    QStringList unread;
    const std::function<void(QQuickItem*, qreal, QRectF)> visit = [&](QQuickItem* item, qreal opacity, QRectF shown) {
        if (!item->isVisible()) {
            return;
        }
        opacity *= item->opacity();
        const QRectF box = item->mapRectToScene(QRectF(
            0, 0, std::max(item->width(), item->implicitWidth()), std::max(item->height(), item->implicitHeight())));
        if (item->clip()) {
            shown &= box;
        }
        const bool isText
            = item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
        const bool masked = item->inherits("QQuickTextInput") && item->property("echoMode").toInt() != 0;
        if (isText && !masked && opacity > 0.0 && !(box & shown).isEmpty() && !passedOverByAccessibility(item)) {
            const QString text = item->property("text").toString().simplified();
            const bool isTold = text.isEmpty()
                || std::any_of(told.cbegin(), told.cend(), [&](const QString& one) { return one.contains(text); });
            if (!isTold) {
                unread << text;
            }
        }
        for (QQuickItem* child : item->childItems()) {
            visit(child, opacity, shown);
        }
    };
    visit(window.contentItem(), 1.0, inWindow);
    return unread;
}

} // namespace qst::test
