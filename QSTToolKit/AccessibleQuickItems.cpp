#include "QSTToolKit/AccessibleQuickItems.h"

#include "QSTToolKit/ModalGuard.h"
#include "QSTToolKit/PopupItems.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include <utility>

namespace qst {

namespace {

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
    explicit Element(QAccessibleInterface* qt) : qt_(qt), object_(qt->object()) { }

    bool isValid() const override { return qt_->isValid(); }
    // Kept apart from Qt's element: when the application ends, Qt's cache deletes the elements in
    // no set order and asks each for its object as it goes, Qt's own perhaps already deleted.
    QObject* object() const override { return object_; }
    QWindow* window() const override { return qt_->window(); }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        return qt_->relations(match);
    }
    QAccessibleInterface* focusChild() const override { return mine(qt_->focusChild()); }
    QAccessibleInterface* parent() const override { return qt_->parent(); }
    QAccessibleInterface* child(int index) const override { return qt_->child(index); }
    int childCount() const override { return qt_->childCount(); }
    int indexOfChild(const QAccessibleInterface* child) const override { return qt_->indexOfChild(child); }
    void setText(QAccessible::Text t, const QString& text) override { qt_->setText(t, text); }
    QColor foregroundColor() const override { return qt_->foregroundColor(); }
    QColor backgroundColor() const override { return qt_->backgroundColor(); }
    void virtual_hook(int id, void* data) override { qt_->virtual_hook(id, data); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && isTitledPopup()) {
            return popupOf(item())->property("title").toString();
        }
        return qt_->text(t);
    }

    QAccessible::Role role() const override { return isTitledPopup() ? QAccessible::Dialog : qt_->role(); }

    QAccessible::State state() const override
    {
        QAccessible::State state = qt_->state();
        if (const QQuickItem* quickItem = item()) {
            if (!quickItem->isEnabled() || isBehind()) {
                state.disabled = true;
            }
            if (isTitledPopup()) {
                state.modal = true;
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

    // Behind a modal popup, an element (told as not enabled) keeps its actions, which do nothing.
    QStringList actionNames() const override { return qt_->actionInterface()->actionNames(); }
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
        if (!isBehind()) {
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

    QAccessibleInterface* mine(QAccessibleInterface* element) const
    {
        return element == qt_ ? const_cast<Element*>(this) : element;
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

    // Qt's element: cached by Qt beside this one, and deleted with its object (makeElement).
    QAccessibleInterface* qt_;
    QObject* const object_;
};

// The object whose element the other factories are being asked for.
QObject* askingOthersFor = nullptr;

QAccessibleInterface* makeElement(const QString& className, QObject* object)
{
    // Every item, whoever makes its element (Qt Quick, or our own for text inputs); the windows
    // whose element is Qt Quick's.
    if (object == askingOthersFor
        || !(qobject_cast<QQuickItem*>(object)
            || (className == QLatin1String("QQuickWindow") && qobject_cast<QQuickWindow*>(object)))) {
        return nullptr;
    }
    QObject* const asking = std::exchange(askingOthersFor, object);
    QAccessibleInterface* qt = QAccessible::queryAccessibleInterface(object);
    askingOthersFor = asking;
    if (!qt) {
        return nullptr;
    }
    // Qt keeps its element under its id (the wrapper takes the object's place): it goes with the
    // object, after the wrapper.
    const QAccessible::Id id = QAccessible::uniqueId(qt);
    QObject::connect(object, &QObject::destroyed, [id, qt] {
        if (QCoreApplication::instance() && QAccessible::accessibleInterface(id) == qt) {
            QAccessible::deleteAccessibleInterface(id);
        }
    });
    return new Element(qt);
}

} // namespace

void AccessibleQuickItems::install()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        // Asked before the factories installed earlier, Qt Quick's among them.
        QAccessible::installFactory(&makeElement);
    }
}

} // namespace qst
