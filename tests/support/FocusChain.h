#pragma once

// The keyboard's walk through a window: the items that Tab (or Shift+Tab) gives the focus to, in
// turn, named as a screen reader names them. Header-only, for test programs that link Qt Quick.
//
//   test::expectTabRound(window, emailInput, { "Email", "Password", "Show password", "Login" });

#include "Contrast.h"

#include <QAccessible>
#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

namespace qst::test {

// The focused item's accessible name, else its object name.
inline QString focusLabel(QQuickItem* item)
{
    if (!item) {
        return QStringLiteral("<none>");
    }
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    const QString name = accessible ? accessible->text(QAccessible::Name) : QString();
    return name.isEmpty() ? QStringLiteral("#") + item->objectName() : name;
}

// Presses Tab (Shift+Tab backwards) as a keyboard does, and lets the window settle.
inline void pressTab(QQuickWindow& window, bool backwards = false)
{
    if (backwards) {
        QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
    } else {
        QTest::keyClick(&window, Qt::Key_Tab);
    }
}

// Types `text` (ASCII) key by key into what has the focus.
inline void typeText(QQuickWindow& window, const QString& text)
{
    for (const QChar character : text) {
        QTest::keyClick(&window, character.toLatin1());
    }
}

// The items the focus visits from the focused one, that one first, until it comes back to it:
// one round of the window's focus chain. Stops after `limit` presses (a chain that never comes
// back ends in "<no way back>").
inline QStringList tabRound(QQuickWindow& window, bool backwards = false, int limit = 60)
{
    QQuickItem* start = window.activeFocusItem();
    QStringList names { focusLabel(start) };
    for (int press = 0; press < limit; ++press) {
        pressTab(window, backwards);
        QQuickItem* now = window.activeFocusItem();
        if (now == start) {
            return names;
        }
        names << focusLabel(now);
    }
    names << QStringLiteral("<no way back>");
    return names;
}

// Expects Tab to walk from `first` through `expected` (which starts with `first`'s name) and back
// to `first`, and Shift+Tab to walk the same round the other way.
inline void expectTabRound(QQuickWindow& window, QQuickItem* first, const QStringList& expected)
{
    ASSERT_TRUE(first);
    first->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_EQ(window.activeFocusItem(), first) << focusLabel(first).toStdString() << " takes no focus";
    EXPECT_EQ(
        tabRound(window).join(QStringLiteral(" | ")).toStdString(), expected.join(QStringLiteral(" | ")).toStdString());
    QStringList backwards = expected;
    std::reverse(backwards.begin() + 1, backwards.end());
    EXPECT_EQ(tabRound(window, true).join(QStringLiteral(" | ")).toStdString(),
        backwards.join(QStringLiteral(" | ")).toStdString())
        << "Shift+Tab walks the same round backwards";
}

// How the focus mark of the focused `item` stands out: its picture with the focus brought by Tab
// is compared with its picture once no control has the focus. In its box and 4 points round it,
// the greatest contrast between a pixel's colour with the mark and without it (1 for no mark).
inline double focusMarkContrast(QQuickWindow& window, QQuickItem* item)
{
    const QImage focused = window.grabWindow();
    item->setFocus(false);
    const QImage unfocused = window.grabWindow();
    item->forceActiveFocus(Qt::TabFocusReason);
    if (focused.size() != unfocused.size()) {
        return 0;
    }
    const qreal ratio = qreal(focused.width()) / window.width();
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).adjusted(-4, -4, 4, 4);
    const QRect pixels = QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect() & focused.rect();
    double best = 1;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            best = std::max(best, contrast(focused.pixelColor(x, y), unfocused.pixelColor(x, y)));
        }
    }
    return best;
}

// Walks one round of Tab from `first` and expects each control's focus mark to stand out at 3:1
// or more.
inline void expectVisibleFocus(QQuickWindow& window, QQuickItem* first)
{
    ASSERT_TRUE(first);
    first->forceActiveFocus(Qt::TabFocusReason);
    QQuickItem* item = first;
    do {
        EXPECT_GE(focusMarkContrast(window, item), 3.0) << focusLabel(item).toStdString() << " shows no focus";
        pressTab(window);
        item = window.activeFocusItem();
    } while (item && item != first && item != window.contentItem());
}

} // namespace qst::test
