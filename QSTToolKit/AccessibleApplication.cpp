#include "QSTToolKit/AccessibleApplication.h"

#include <QAccessible>
#include <QAccessibleApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

namespace qst {

namespace {

class ApplicationElement final : public QAccessibleApplication {
public:
    QAccessibleInterface* child(int index) const override { return children().value(index); }
    int childCount() const override { return int(children().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return int(children().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

private:
    // Qt's children (the windows that are not popups), then the popups that show.
    QList<QAccessibleInterface*> children() const
    {
        QList<QAccessibleInterface*> found;
        const int windows = QAccessibleApplication::childCount();
        for (int index = 0; index < windows; ++index) {
            found << QAccessibleApplication::child(index);
        }
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->type() != Qt::Popup || !window->isVisible()) {
                continue;
            }
            QAccessibleInterface* root = window->accessibleRoot();
            if (root && root->object() && !found.contains(root)) {
                found << root;
            }
        }
        found.removeAll(nullptr);
        return found;
    }
};

QAccessibleInterface* makeApplicationElement(const QString&, QObject* object)
{
    return object && object == QCoreApplication::instance() ? new ApplicationElement : nullptr;
}

} // namespace

void AccessibleApplication::install()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(&makeApplicationElement);
    }
}

} // namespace qst
