#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace qst {

// The keys of the sheets and alerts, for their QML (the SheetKeys singleton):
//
//   Keys.onReturnPressed: event => event.accepted = SheetKeys.pressFocused(Window.activeFocusItem)
class SheetKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Presses `item` as a click does, when it is a shown and enabled button (it has a clicked()
    // signal); false (the key goes on) otherwise.
    Q_INVOKABLE bool pressFocused(QQuickItem* item) const;
    // Whether the last thing the person did in the window of `item` was a key press, not a
    // pointer's (as its ModalGuard saw it; false without one).
    Q_INVOKABLE bool keysActedLast(QQuickItem* item) const;
};

} // namespace qst
