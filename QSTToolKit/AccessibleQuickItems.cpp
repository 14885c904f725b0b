#include "QSTToolKit/AccessibleQuickItems.h"

#include "QSTToolKit/BorderedTextField/TextInputAccessible.h"
#include "QSTToolKit/ModalGuard.h"
#include "QSTToolKit/OwnedAccessible.h"
#include "QSTToolKit/PersonInput.h"
#include "QSTToolKit/PopupItems.h"
#include "QSTToolKit/TKBusyPart/BusyPart.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qaccessiblequickview_p.h>
#include <QtQuick/private/qquickaccessibleattached_p.h>
#include <QtQuick/private/qquickitem_p.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

namespace qst {

namespace {

// The dynamic property of a control's Accessible attached object that keeps the role its QML asked
// for, where that is not the role of the control's template (see keepAskedRole).
constexpr const char* kAskedRole = "qstAskedRole";
// The dynamic property that marks an attached object whose role is kept.
constexpr const char* kRoleKept = "qstRoleKept";

// Whether `item` is one of Qt Quick's controls (a button, a pane, a page, a popup's item, ...).
bool isControl(const QQuickItem* item)
{
    return item && item->inherits("QQuickControl");
}

QAccessible::Role askedRole(const QQuickItem* item)
{
    if (!isControl(item)) {
        return QAccessible::NoRole;
    }
    const QQuickAccessibleAttached* attached = QQuickAccessibleAttached::attachedProperties(item);
    const QVariant asked = attached ? attached->property(kAskedRole) : QVariant();
    return asked.isValid() ? QAccessible::Role(asked.toInt()) : QAccessible::NoRole;
}

// Qt 6.4's controls forget the role their QML asks for: as the control completes with accessibility
// on, or as accessibility comes on later, the control sets its template's own role (a push button
// for any button) over it, and Qt's element reads the template's role whatever the attached object
// holds. Each role the control's QML sets other than the template's is kept as it is set: from the
// making of the attached object on while accessibility is on (Qt announces it then), and for the
// items made while it was off, from the moment it comes on, before the controls hear of it. A later
// change to the template's own role is taken for Qt's and does not count.
void keepAskedRole(QQuickItem* item, QQuickAccessibleAttached* attached)
{
    // (QQuickAccessibleAttached hides QObject's setProperty behind a static one of its own.)
    QObject* kept = attached;
    if (kept->property(kRoleKept).toBool()) {
        return;
    }
    kept->setProperty(kRoleKept, true);
    const auto keep = [item, attached, kept] {
        const QAccessible::Role role = attached->role();
        if (role != QAccessible::NoRole && role != QQuickItemPrivate::get(item)->accessibleRole()) {
            kept->setProperty(kAskedRole, int(role));
        }
    };
    keep();
    QObject::connect(attached, &QQuickAccessibleAttached::roleChanged, attached, keep);
}

// An attached object announced as it is made, from its constructor: it is already its item's child.
void keepAskedRoleOfNew(QObject* object)
{
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!isControl(item)) {
        return;
    }
    for (QObject* child : item->children()) {
        if (auto* attached = qobject_cast<QQuickAccessibleAttached*>(child)) {
            keepAskedRole(item, attached);
            return;
        }
    }
}

void keepAskedRolesBelow(QQuickItem* item)
{
    if (isControl(item)) {
        if (QQuickAccessibleAttached* attached = QQuickAccessibleAttached::attachedProperties(item)) {
            keepAskedRole(item, attached);
        }
    }
    for (QQuickItem* child : item->childItems()) {
        keepAskedRolesBelow(child);
    }
}

// Hears accessibility come on before the controls do (it is installed before any control is made).
class ActivationWatch final : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override
    {
        if (!active) {
            return;
        }
        for (QWindow* window : QGuiApplication::allWindows()) {
            if (auto* quickWindow = qobject_cast<QQuickWindow*>(window)) {
                keepAskedRolesBelow(quickWindow->contentItem());
            }
        }
    }
};

// Where Qt Quick's updates would have gone without this handler: an earlier handler, else the
// platform's bridge to assistive technology.
QAccessible::UpdateHandler earlierUpdateHandler = nullptr;

void passOn(QAccessibleEvent* event)
{
    if (earlierUpdateHandler) {
        earlierUpdateHandler(event);
        return;
    }
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    if (QPlatformAccessibility* bridge = integration ? integration->accessibility() : nullptr) {
        bridge->notifyAccessibilityUpdate(event);
    }
}

// Every update Qt Quick sends while accessibility is on. An Accessible attached object announces
// itself as it is made, before its QML's values are set: its role is kept from then on. A change of
// the selected state, which the bridge to the bus passes over as a state change, is also sent as a
// selection event, which the bridge tells the bus as the selected state's change.
void onAccessibilityUpdate(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::ObjectCreated) {
        keepAskedRoleOfNew(event->object());
    }
    passOn(event);
    if (event->type() == QAccessible::StateChanged
        && static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().selected) {
        if (QObject* source = event->object()) {
            QAccessibleEvent selection(source, QAccessible::Selection);
            QAccessible::updateAccessibility(&selection);
        }
    }
}

// Whether `element` is the element of a popup that has no title: a drop-down list or a list of
// suggestions, a part of its window rather than a dialog. It stands in no tree: its elements are
// told as its window's own.
bool isPassedOver(const QAccessibleInterface* element)
{
    const QObject* popup = element ? popupOf(qobject_cast<const QQuickItem*>(element->object())) : nullptr;
    return popup && popup->property("title").toString().isEmpty();
}

// Whether `item` takes the keyboard's focus: by Tab, or (a control) by a click.
bool takesFocus(const QQuickItem* item)
{
    if (item->activeFocusOnTab()) {
        return true;
    }
    const QVariant policy = item->property("focusPolicy");
    return policy.isValid() && (policy.toInt() & Qt::ClickFocus) == Qt::ClickFocus;
}

// Whether `item`'s element is the one that holds the window's focus: the item with the focus, or
// else its nearest ancestor with accessible properties of its own, the one Qt Quick announces the
// focus of. The scopes around it have the focus too, but none of them is the focused element.
bool holdsTheFocus(const QQuickItem* item)
{
    const QQuickWindow* window = item->window();
    QQuickItem* focused = window ? window->activeFocusItem() : nullptr;
    return focused && QQuickAccessibleAttached::findAccessible(focused) == item;
}

// Whether positions go to the bus in the screen's pixels while Qt reports them device-
// independent: on X11 (and the offscreen platform that stands for it in tests) one pixel of the
// screen is one device pixel; elsewhere the bus's coordinates are Qt's own.
bool busWantsDevicePixels()
{
    static const bool wants = QGuiApplication::platformName() == QLatin1String("xcb")
        || QGuiApplication::platformName() == QLatin1String("offscreen");
    return wants;
}

// The element Qt Quick makes for an item or a window, told as this application tells it.
class Element : public QAccessibleInterface, public QAccessibleActionInterface, public QAccessibleTextInterface {
public:
    explicit Element(OwnedAccessible qt) : qt_(std::move(qt)) { }

    bool isValid() const override { return qt_->isValid(); }
    QObject* object() const override { return qt_->object(); }
    QWindow* window() const override { return qt_->window(); }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        return qt_->relations(match);
    }
    QAccessibleInterface* focusChild() const override { return mine(qt_->focusChild()); }

    QAccessibleInterface* parent() const override
    {
        QAccessibleInterface* above = qt_->parent();
        while (above && isPassedOver(above)) {
            above = above->parent();
        }
        return above;
    }

    // A window's children: the elements of a popup without a title stand in its place. (Popups lie
    // on the window's overlay: the window's element is the only one that has them as children.)
    QAccessibleInterface* child(int index) const override
    {
        return holdsPopups() ? children().value(index) : qt_->child(index);
    }
    int childCount() const override { return holdsPopups() ? int(children().size()) : qt_->childCount(); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return holdsPopups() ? int(children().indexOf(child)) : qt_->indexOfChild(child);
    }
    void setText(QAccessible::Text t, const QString& text) override { qt_->setText(t, text); }
    QColor foregroundColor() const override { return qt_->foregroundColor(); }
    QColor backgroundColor() const override { return qt_->backgroundColor(); }
    void virtual_hook(int id, void* data) override { qt_->virtual_hook(id, data); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && isTitledPopup()) {
            return popupOf(item())->property("title").toString();
        }
        QString text = qt_->text(t);
        if (t == QAccessible::Name && text.isEmpty() && qt_->role() == QAccessible::ScrollBar) {
            text = nameOfWhatScrolls();
        }
        return text;
    }

    // The role the item asks for; Qt's where it asks for none.
    QAccessible::Role role() const override
    {
        if (isTitledPopup()) {
            return QAccessible::Dialog;
        }
        const QAccessible::Role asked = askedRole(item());
        return asked != QAccessible::NoRole ? asked : qt_->role();
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = qt_->state();
        if (const QQuickItem* quickItem = item()) {
            if (!quickItem->isEnabled() || isBehind()) {
                state.disabled = true;
            }
            state.busy = BusyPart::holds(quickItem);
            if (isTitledPopup()) {
                state.modal = true;
            }
            // Focused: the one element that has the focus, not the panes around it. Focusable:
            // what takes the focus, and a field that is edited; a text that is only read is no
            // more focusable than Tab makes it (Qt calls every static text focusable).
            state.focused = holdsTheFocus(quickItem);
            if (state.focusable && !takesFocus(quickItem) && role() != QAccessible::EditableText) {
                state.focusable = false;
            }
        }
        return state;
    }

    QRect rect() const override { return onScreen(qt_->rect()); }

    // The visible direct child under a point of the screen (in the screen's pixels, as the bus asks
    // it), the last in the children's order where several are. As Qt's contract says, a child of
    // this element, not the deepest element there: the bus asks the child in turn.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int index = childCount() - 1; index >= 0; --index) {
            QAccessibleInterface* child = this->child(index);
            if (child && !child->state().invisible && child->rect().contains(x, y)) {
                return child;
            }
        }
        return nullptr;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface) {
            return qt_->actionInterface() ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
        }
        if (type == QAccessible::TextInterface) {
            return qt_->textInterface() ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
        }
        return qt_->interface_cast(type);
    }

    // Each action once (Qt lists a button's press for its role and again for its QML), and the
    // focus only for what takes it. Behind a modal popup (told as not enabled) or in a part that
    // waits (told as busy), an element keeps its actions, which do nothing.
    QStringList actionNames() const override
    {
        QStringList names;
        const bool focusable = state().focusable;
        for (const QString& name : qt_->actionInterface()->actionNames()) {
            if (!names.contains(name) && (focusable || name != QAccessibleActionInterface::setFocusAction())) {
                names << name;
            }
        }
        return names;
    }
    QString localizedActionName(const QString& name) const override
    {
        return qt_->actionInterface()->localizedActionName(name);
    }
    QString localizedActionDescription(const QString& name) const override
    {
        return qt_->actionInterface()->localizedActionDescription(name);
    }
    void doAction(const QString& name) override
    {
        if (!isBehind() && !BusyPart::holds(item()) && actionNames().contains(name)) {
            // An action asked over the accessibility bus is the person's, as their click is.
            const PersonInput::Scope asked(PersonInput::arrivingNow());
            qt_->actionInterface()->doAction(name);
        }
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        return qt_->actionInterface()->keyBindingsForAction(name);
    }

    // The text, Qt's own but for the places of its characters, on the screen as the bus wants them.
    void selection(int index, int* start, int* end) const override { qtText()->selection(index, start, end); }
    int selectionCount() const override { return qtText()->selectionCount(); }
    void addSelection(int start, int end) override { qtText()->addSelection(start, end); }
    void removeSelection(int index) override { qtText()->removeSelection(index); }
    void setSelection(int index, int start, int end) override { qtText()->setSelection(index, start, end); }
    int cursorPosition() const override { return qtText()->cursorPosition(); }
    void setCursorPosition(int position) override { qtText()->setCursorPosition(position); }
    QString text(int start, int end) const override { return qtText()->text(start, end); }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return qtText()->textBeforeOffset(offset, type, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return qtText()->textAfterOffset(offset, type, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return qtText()->textAtOffset(offset, type, start, end);
    }
    int characterCount() const override { return qtText()->characterCount(); }
    QRect characterRect(int offset) const override { return onScreen(qtText()->characterRect(offset)); }
    int offsetAtPoint(const QPoint& point) const override { return qtText()->offsetAtPoint(fromScreen(point)); }
    void scrollToSubstring(int start, int end) override { qtText()->scrollToSubstring(start, end); }
    QString attributes(int offset, int* start, int* end) const override
    {
        return qtText()->attributes(offset, start, end);
    }

private:
    QAccessibleTextInterface* qtText() const { return qt_->textInterface(); }

    QQuickItem* item() const { return qobject_cast<QQuickItem*>(qt_->object()); }

    bool holdsPopups() const { return qobject_cast<const QQuickWindow*>(qt_->object()) != nullptr; }

    // The name of what a scroll bar scrolls: the nearest item that holds it (the list, view or
    // sheet it is attached to, else what holds that) and that assistive technology knows by a name.
    QString nameOfWhatScrolls() const
    {
        for (QQuickItem* holder = item() ? item()->parentItem() : nullptr; holder; holder = holder->parentItem()) {
            QAccessibleInterface* element = QQuickItemPrivate::get(holder)->isAccessible
                ? QAccessible::queryAccessibleInterface(holder)
                : nullptr;
            if (const QString name = element ? element->text(QAccessible::Name) : QString(); !name.isEmpty()) {
                return name;
            }
        }
        return {};
    }

    QList<QAccessibleInterface*> children() const
    {
        QList<QAccessibleInterface*> found;
        const int count = qt_->childCount();
        for (int index = 0; index < count; ++index) {
            QAccessibleInterface* child = qt_->child(index);
            if (!isPassedOver(child)) {
                found << child;
                continue;
            }
            for (int inner = 0; inner < child->childCount(); ++inner) {
                found << child->child(inner);
            }
        }
        found.removeAll(nullptr);
        return found;
    }

    QAccessibleInterface* mine(QAccessibleInterface* element) const
    {
        return element == qt_.get() ? const_cast<Element*>(this) : element;
    }

    bool isBehind() const
    {
        const QQuickItem* quickItem = item();
        const ModalGuard* guard = quickItem ? ModalGuard::of(quickItem->window()) : nullptr;
        return guard && guard->isBehind(quickItem);
    }

    bool isTitledPopup() const
    {
        const QObject* popup = popupOf(item());
        return popup && popup->property("modal").toBool() && !popup->property("title").toString().isEmpty();
    }

    // `area`, device-independent as Qt reports it, in the screen's pixels: scaled about the
    // screen's corner, which Qt keeps in place.
    QRect onScreen(const QRect& area) const
    {
        const QWindow* shownIn = window();
        if (!shownIn || !busWantsDevicePixels() || area.isNull()) {
            return area;
        }
        const qreal scale = shownIn->devicePixelRatio();
        if (qFuzzyCompare(scale, 1.0)) {
            return area;
        }
        const QPoint corner = shownIn->screen() ? shownIn->screen()->geometry().topLeft() : QPoint();
        const QPointF topLeft = QPointF(area.topLeft() - corner) * scale + corner;
        const QPointF bottomRight
            = QPointF(area.topLeft() - corner + QPoint(area.width(), area.height())) * scale + corner;
        return QRect(topLeft.toPoint(), bottomRight.toPoint() - QPoint(1, 1));
    }

    // A point of the screen, device-independent as Qt takes it.
    QPoint fromScreen(const QPoint& point) const
    {
        const QWindow* shownIn = window();
        if (!shownIn || !busWantsDevicePixels() || qFuzzyCompare(shownIn->devicePixelRatio(), 1.0)) {
            return point;
        }
        const QPoint corner = shownIn->screen() ? shownIn->screen()->geometry().topLeft() : QPoint();
        return (QPointF(point - corner) / shownIn->devicePixelRatio()).toPoint() + corner;
    }

    // Qt's element, never in Qt's cache: there the object has this one only.
    const OwnedAccessible qt_;
};

// A page's element (a popup's item is one), as Qt Quick's controls make it: its header first and
// its footer last among its children.
class PageElement final : public QAccessibleQuickItem {
public:
    explicit PageElement(QQuickItem* page) : QAccessibleQuickItem(page) { }

    QAccessibleInterface* child(int index) const override
    {
        QQuickItem* item = orderedChildItems().value(index);
        return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? int(orderedChildItems().indexOf(qobject_cast<QQuickItem*>(child->object()))) : -1;
    }

private:
    QList<QQuickItem*> orderedChildItems() const
    {
        QList<QQuickItem*> children = childItems();
        const QObject* page = object();
        if (const qsizetype header = children.indexOf(page->property("header").value<QQuickItem*>()); header >= 0) {
            children.move(header, 0);
        }
        if (const qsizetype footer = children.indexOf(page->property("footer").value<QQuickItem*>()); footer >= 0) {
            children.move(footer, children.size() - 1);
        }
        return children;
    }
};

// The element that Qt Quick and its controls (or, for a text input, our own) make for an object:
// made here rather than asked of Qt, which would keep it in its cache beside the wrapper, two
// elements for one object. Windows are answered when Qt asks for their QQuickWindow class, after
// every factory was asked for their own (a shield's, say).
OwnedAccessible innerElement(const QString& className, QObject* object)
{
    if (auto* window = qobject_cast<QQuickWindow*>(object)) {
        if (className != QLatin1String("QQuickWindow")) {
            return noAccessible();
        }
        return makeOwnedAccessible<QAccessibleQuickWindow>(window);
    }
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        return noAccessible();
    }
    if (item->inherits("QQuickTextInput")) {
        return makeTextInputElement(item);
    }
    // Every page has an element; any other item only once it has accessible properties.
    if (item->inherits("QQuickPage")) {
        return makeOwnedAccessible<PageElement>(item);
    }
    if (!QQuickItemPrivate::get(item)->isAccessible) {
        return noAccessible();
    }
    return makeOwnedAccessible<QAccessibleQuickItem>(item);
}

QAccessibleInterface* makeElement(const QString& className, QObject* object)
{
    OwnedAccessible inner = innerElement(className, object);
    return inner ? new Element(std::move(inner)) : nullptr;
}

} // namespace

void AccessibleQuickItems::install()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        // Asked before the factories installed earlier, Qt Quick's among them.
        QAccessible::installFactory(&makeElement);
        earlierUpdateHandler = QAccessible::installUpdateHandler(&onAccessibilityUpdate);
        // Kept for the life of the process, as Qt keeps the observers.
        static auto* activation = new ActivationWatch;
        QAccessible::installActivationObserver(activation);
    }
}

} // namespace qst
