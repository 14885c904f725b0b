#include "Quellstay/Engine/Shields/ShieldCloseButtonAccessible.h"

#include "Quellstay/Engine/Shields/TKBlockerWindow.h"

namespace qst {

ShieldCloseButtonAccessible::ShieldCloseButtonAccessible(TKBlockerWindow* window) : window_(window)
{
}

bool ShieldCloseButtonAccessible::isValid() const
{
    return !window_.isNull();
}

QObject* ShieldCloseButtonAccessible::object() const
{
    return nullptr;
}

QWindow* ShieldCloseButtonAccessible::window() const
{
    return window_.data();
}

QAccessibleInterface* ShieldCloseButtonAccessible::parent() const
{
    return window_ ? QAccessible::queryAccessibleInterface(window_.data()) : nullptr;
}

QAccessibleInterface* ShieldCloseButtonAccessible::child(int) const
{
    return nullptr;
}

int ShieldCloseButtonAccessible::childCount() const
{
    return 0;
}

int ShieldCloseButtonAccessible::indexOfChild(const QAccessibleInterface*) const
{
    return -1;
}

QAccessibleInterface* ShieldCloseButtonAccessible::childAt(int, int) const
{
    return nullptr;
}

QString ShieldCloseButtonAccessible::text(QAccessible::Text kind) const
{
    return window_ && kind == QAccessible::Name ? window_->strings().closeButtonTitle : QString();
}

void ShieldCloseButtonAccessible::setText(QAccessible::Text, const QString&)
{
}

QRect ShieldCloseButtonAccessible::rect() const
{
    if (!window_) {
        return {};
    }
    const QRect local = window_->layout().closeButton.toAlignedRect();
    return QRect(window_->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::Role ShieldCloseButtonAccessible::role() const
{
    return QAccessible::Button;
}

QAccessible::State ShieldCloseButtonAccessible::state() const
{
    QAccessible::State state;
    if (!window_ || !window_->isVisible()) {
        state.invisible = true;
        return state;
    }
    // The keys reach it whenever its window is active.
    state.focusable = true;
    state.focused = window_->isActive();
    return state;
}

void* ShieldCloseButtonAccessible::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList ShieldCloseButtonAccessible::actionNames() const
{
    return { pressAction() };
}

void ShieldCloseButtonAccessible::doAction(const QString& actionName)
{
    if (window_ && actionName == pressAction()) {
        window_->pressClose();
    }
}

QStringList ShieldCloseButtonAccessible::keyBindingsForAction(const QString&) const
{
    return {};
}

} // namespace qst
