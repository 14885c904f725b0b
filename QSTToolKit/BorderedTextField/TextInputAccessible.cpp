#include "QSTToolKit/BorderedTextField/TextInputAccessible.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>

#include <algorithm>

namespace qst {
namespace {

// TextInput.echoMode: only Normal shows the text itself.
constexpr int echoNormal = 0;

// The `Accessible` attached object of an item (Accessible.name, .role, .ignored, ...), if its QML
// gave it one: Qt Quick makes it a child of the item.
QObject* accessibleAttachedOf(const QObject* item)
{
    for (QObject* child : item->children()) {
        if (child->inherits("QQuickAccessibleAttached")) {
            return child;
        }
    }
    return nullptr;
}

// Whether Qt Quick puts the item on the accessibility tree: it has accessible properties and is
// not ignored.
bool isOnAccessibilityTree(const QQuickItem* item)
{
    const QObject* attached = accessibleAttachedOf(item);
    return attached && !attached->property("ignored").toBool();
}

// The accessible items under `item`, the nearest on each branch, as Qt Quick lists children.
void collectAccessibleChildren(const QQuickItem* item, QList<QQuickItem*>& found)
{
    for (QQuickItem* child : item->childItems()) {
        if (isOnAccessibilityTree(child)) {
            found.append(child);
        } else {
            collectAccessibleChildren(child, found);
        }
    }
}

QRect screenRectOf(const QQuickItem* item)
{
    if (!item->window() || !item->isVisible() || qFuzzyIsNull(item->opacity())) {
        return {};
    }
    QSizeF size(item->width(), item->height());
    if (size.isEmpty()) {
        size = QSizeF(item->implicitWidth(), item->implicitHeight());
    }
    const QPointF topLeft = item->mapToScene(QPointF(0, 0));
    return { item->window()->mapToGlobal(topLeft.toPoint()), size.toSize() };
}

class TextInputAccessible final : public QAccessibleObject,
                                  public QAccessibleTextInterface,
                                  public QAccessibleEditableTextInterface,
                                  public QAccessibleActionInterface {
public:
    explicit TextInputAccessible(QQuickItem* input) : QAccessibleObject(input) { }

    QWindow* window() const override { return input()->window(); }

    QAccessibleInterface* parent() const override
    {
        QQuickWindow* window = input()->window();
        const QQuickItem* content = window ? window->contentItem() : nullptr;
        for (QQuickItem* above = input()->parentItem(); above; above = above->parentItem()) {
            if (above == content) {
                return QAccessible::queryAccessibleInterface(window);
            }
            if (isOnAccessibilityTree(above)) {
                return QAccessible::queryAccessibleInterface(above);
            }
        }
        return nullptr;
    }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QQuickItem*> children = accessibleChildren();
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children.at(index))
                                                     : nullptr;
    }

    int childCount() const override { return int(accessibleChildren().size()); }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? int(accessibleChildren().indexOf(qobject_cast<QQuickItem*>(child->object()))) : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QList<QQuickItem*> children = accessibleChildren();
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            QAccessibleInterface* child = QAccessible::queryAccessibleInterface(*it);
            if (!child) {
                continue;
            }
            if (QAccessibleInterface* deeper = child->childAt(x, y)) {
                return deeper;
            }
            if (!child->state().invisible && child->rect().contains(x, y)) {
                return child;
            }
        }
        return nullptr;
    }

    QString text(QAccessible::Text type) const override
    {
        switch (type) {
        case QAccessible::Name:
            return attachedProperty("name").toString();
        case QAccessible::Description:
            return attachedProperty("description").toString();
        case QAccessible::Value:
            return shownText();
        default:
            return {};
        }
    }

    void setText(QAccessible::Text type, const QString& text) override
    {
        if (type == QAccessible::Value) {
            replaceText(0, characterCount(), text);
        }
    }

    QRect rect() const override { return screenRectOf(input()); }

    QAccessible::Role role() const override
    {
        const int role = attachedProperty("role").toInt();
        return role != QAccessible::NoRole ? QAccessible::Role(role) : QAccessible::EditableText;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const QQuickItem* item = input();
        const QQuickWindow* window = item->window();
        const QRect itemRect = rect();
        if (!window || !window->isVisible() || !item->isVisible() || itemRect.isNull()) {
            state.invisible = true;
        }
        if (window && !QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).intersects(itemRect)) {
            state.offscreen = true;
        }
        const bool readOnly = item->property("readOnly").toBool();
        state.focusable = true;
        state.focused = item->hasActiveFocus();
        state.disabled = !item->isEnabled();
        state.editable = !readOnly;
        state.readOnly = readOnly;
        state.selectableText = true;
        state.passwordEdit = hidesText();
        state.searchEdit = attachedProperty("searchEdit").toBool();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        switch (type) {
        case QAccessible::TextInterface:
            return static_cast<QAccessibleTextInterface*>(this);
        case QAccessible::EditableTextInterface:
            return static_cast<QAccessibleEditableTextInterface*>(this);
        case QAccessible::ActionInterface:
            return static_cast<QAccessibleActionInterface*>(this);
        default:
            return nullptr;
        }
    }

    // The text interface: what is shown, never more.

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = 0;
        if (selectionIndex == 0) {
            *startOffset = clamped(input()->property("selectionStart").toInt());
            *endOffset = clamped(input()->property("selectionEnd").toInt());
        }
    }

    int selectionCount() const override
    {
        return input()->property("selectionStart").toInt() != input()->property("selectionEnd").toInt() ? 1 : 0;
    }

    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }

    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0) {
            QMetaObject::invokeMethod(input(), "deselect", Qt::DirectConnection);
        }
    }

    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0) {
            QMetaObject::invokeMethod(input(), "select", Qt::DirectConnection, Q_ARG(int, clamped(startOffset)),
                Q_ARG(int, clamped(endOffset)));
        }
    }

    int cursorPosition() const override { return clamped(input()->property("cursorPosition").toInt()); }

    void setCursorPosition(int position) override { input()->setProperty("cursorPosition", clamped(position)); }

    QString text(int startOffset, int endOffset) const override
    {
        const QString shown = shownText();
        const int start = std::clamp(startOffset, 0, int(shown.size()));
        const int end = std::clamp(endOffset, start, int(shown.size()));
        return shown.mid(start, end - start);
    }

    int characterCount() const override { return int(shownText().size()); }

    QRect characterRect(int offset) const override
    {
        const QQuickItem* item = input();
        if (!item->window()) {
            return {};
        }
        const QRectF at = positionRectangle(clamped(offset));
        const QRectF next = positionRectangle(clamped(offset + 1));
        const qreal width = next.x() > at.x() ? next.x() - at.x() : at.width();
        const QRectF inScene = item->mapRectToScene(QRectF(at.x(), at.y(), width, at.height()));
        return inScene.toAlignedRect().translated(item->window()->mapToGlobal(QPoint(0, 0)));
    }

    int offsetAtPoint(const QPoint&) const override { return -1; }

    void scrollToSubstring(int startIndex, int) override
    {
        QMetaObject::invokeMethod(input(), "ensureVisible", Qt::DirectConnection, Q_ARG(int, clamped(startIndex)));
    }

    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // Editing: through the input's own operations. Offsets in the mask are offsets in the text,
    // one mask character standing for each character.

    void deleteText(int startOffset, int endOffset) override
    {
        if (editable()) {
            QMetaObject::invokeMethod(input(), "remove", Qt::DirectConnection, Q_ARG(int, clamped(startOffset)),
                Q_ARG(int, clamped(endOffset)));
        }
    }

    void insertText(int offset, const QString& text) override
    {
        if (editable()) {
            QMetaObject::invokeMethod(
                input(), "insert", Qt::DirectConnection, Q_ARG(int, clamped(offset)), Q_ARG(QString, text));
        }
    }

    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        const int start = clamped(std::min(startOffset, endOffset));
        deleteText(start, clamped(std::max(startOffset, endOffset)));
        insertText(start, text);
    }

    // Actions: focus, as for Qt Quick's own text inputs.

    QStringList actionNames() const override { return { QAccessibleActionInterface::setFocusAction() }; }

    void doAction(const QString& actionName) override
    {
        if (actionName == QAccessibleActionInterface::setFocusAction()) {
            input()->forceActiveFocus();
        }
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QQuickItem* input() const { return static_cast<QQuickItem*>(object()); }

    QVariant attachedProperty(const char* name) const
    {
        const QObject* attached = accessibleAttachedOf(input());
        return attached ? attached->property(name) : QVariant();
    }

    bool hidesText() const { return input()->property("echoMode").toInt() != echoNormal; }

    bool editable() const { return !input()->property("readOnly").toBool(); }

    // The text as the input shows it: while it hides the text, one mask character for each.
    QString shownText() const
    {
        const QString text = input()->property("text").toString();
        if (!hidesText()) {
            return text;
        }
        const QString configured = input()->property("passwordCharacter").toString();
        const QChar mask
            = configured.isEmpty() ? QGuiApplication::styleHints()->passwordMaskCharacter() : configured.front();
        return QString(text.size(), mask);
    }

    int clamped(int offset) const { return std::clamp(offset, 0, int(input()->property("text").toString().size())); }

    QRectF positionRectangle(int position) const
    {
        QRectF rectangle;
        QMetaObject::invokeMethod(input(), "positionToRectangle", Qt::DirectConnection, Q_RETURN_ARG(QRectF, rectangle),
            Q_ARG(int, position));
        return rectangle;
    }

    QList<QQuickItem*> accessibleChildren() const
    {
        QList<QQuickItem*> children;
        collectAccessibleChildren(input(), children);
        return children;
    }
};

} // namespace

OwnedAccessible makeTextInputElement(QQuickItem* input)
{
    if (!input || !isOnAccessibilityTree(input)) {
        return noAccessible();
    }
    return makeOwnedAccessible<TextInputAccessible>(input);
}

} // namespace qst
