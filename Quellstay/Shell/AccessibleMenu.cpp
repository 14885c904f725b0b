#include "Quellstay/Shell/AccessibleMenu.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QWindow>

namespace qst {
namespace {

const QString kPress = QAccessibleActionInterface::pressAction();

// One entry of a menu: its action's text, role and state.
class MenuItemElement final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuItemElement(QMenu* menu, QAction* action) : menu_(menu), action_(action) { }

    bool isValid() const override { return menu_ && action_; }
    QObject* object() const override { return action_; }
    QWindow* window() const override { return menu_ ? menu_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(menu_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        if (!action_) {
            return {};
        }
        switch (kind) {
        case QAccessible::Name:
            // The mnemonic's mark is no part of what is read.
            return QString(action_->text()).remove(QLatin1Char('&'));
        case QAccessible::Accelerator:
            return action_->shortcut().toString(QKeySequence::NativeText);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override { }

    QRect rect() const override
    {
        if (!menu_ || !action_) {
            return {};
        }
        const QRect area = menu_->actionGeometry(action_);
        return QRect(menu_->mapToGlobal(area.topLeft()), area.size());
    }

    QAccessible::Role role() const override
    {
        return action_ && action_->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!menu_ || !action_) {
            state.invalid = true;
            return state;
        }
        state.invisible = !menu_->isVisible() || !action_->isVisible();
        state.disabled = action_->isSeparator() || !action_->isEnabled();
        state.focusable = !state.disabled;
        state.focused = menu_->activeAction() == action_;
        state.checkable = action_->isCheckable();
        state.checked = action_->isChecked();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        return action_ && !action_->isSeparator() ? QStringList { kPress } : QStringList {};
    }
    void doAction(const QString& name) override
    {
        if (name == kPress && action_ && action_->isEnabled() && !action_->isSeparator()) {
            action_->trigger();
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QMenu> menu_;
    QPointer<QAction> action_;
};

// The menu: Qt's widget element with the entries as its children, named by its title where it
// has no accessible name of its own.
class MenuElement final : public QAccessibleWidget {
public:
    explicit MenuElement(QMenu* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) { }

    QString text(QAccessible::Text kind) const override
    {
        const QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty()) {
            // The mnemonic's mark is no part of what is read.
            return QString(menu()->title()).remove(QLatin1Char('&'));
        }
        return text;
    }

    int childCount() const override { return int(menu()->actions().size()); }

    QAccessibleInterface* child(int index) const override
    {
        QAction* action = menu()->actions().value(index);
        if (!action) {
            return nullptr;
        }
        // One element per entry for as long as it lives: the bus knows it by its identity.
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(action);
        if (!element) {
            element = new MenuItemElement(menu(), action);
            QAccessible::registerAccessibleInterface(element);
        }
        return element;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        QAction* action = child ? qobject_cast<QAction*>(child->object()) : nullptr;
        return action ? int(menu()->actions().indexOf(action)) : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAction* action = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
        return action ? child(int(menu()->actions().indexOf(action))) : nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        QAction* active = menu()->activeAction();
        return active ? child(int(menu()->actions().indexOf(active))) : nullptr;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // The item under the keys has the focus; the menu only holds it.
        if (menu()->activeAction()) {
            state.focused = false;
        }
        return state;
    }

private:
    QMenu* menu() const { return static_cast<QMenu*>(widget()); }
};

QAccessibleInterface* makeMenuElement(const QString& className, QObject* object)
{
    auto* menu = qobject_cast<QMenu*>(object);
    return menu && className == QLatin1String("QMenu") ? new MenuElement(menu) : nullptr;
}

} // namespace

void AccessibleMenu::install()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(&makeMenuElement);
    }
}

} // namespace qst
