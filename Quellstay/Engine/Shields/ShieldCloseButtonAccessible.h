#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>

namespace qst {

class TKBlockerWindow;

// The Close button of a shield as a screen reader sees it: a button named by its caption whose
// press action runs the shield's close action, as a click does. It has no object of its own: the
// shield window paints it.
class ShieldCloseButtonAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit ShieldCloseButtonAccessible(TKBlockerWindow* window);

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    QPointer<TKBlockerWindow> window_;
};

} // namespace qst
