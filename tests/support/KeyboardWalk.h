#pragma once

// The keyboard's road through a window of the test, as a person walks it: the controls that Tab
// (or Shift+Tab) gives the focus to, one after the other, each by the name a screen reader reads
// for it. Header-only, for test programs that show QML.

#include "Async.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

namespace qst::test {

// The name of the item that has the focus: its accessible name, else its object name; "(none)".
inline QString focusedName(QQuickWindow& window)
{
    QQuickItem* item = window.activeFocusItem();
    if (!item) {
        return QStringLiteral("(none)");
    }
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(item);
    const QString name = element ? element->text(QAccessible::Name) : QString();
    return name.isEmpty() ? item->objectName() : name;
}

// The focused control, then the one focused after each of `presses` presses of Tab (Shift+Tab
// when `backwards`).
inline QStringList tabWalk(QQuickWindow& window, int presses, bool backwards = false)
{
    QStringList walked { focusedName(window) };
    for (int press = 0; press < presses; ++press) {
        QTest::keyClick(
            &window, backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        drainEvents();
        walked << focusedName(window);
    }
    return walked;
}

// Presses `key` in the window (delivered to the focused item), and lets the event loop come back.
inline void pressKey(QQuickWindow& window, Qt::Key key)
{
    QTest::keyClick(&window, key);
    drainEvents();
}

// Makes the window the active one, so that it has the keyboard.
inline bool activate(QQuickWindow& window)
{
    window.requestActivate();
    return QTest::qWaitForWindowActive(&window);
}

} // namespace qst::test
