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
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QtMath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <numbers>
#include <utility>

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

// Gives `item` the focus as Tab would. A control that already holds a focus that came another
// way (a new window's first control) lets it go first, so that the focus counts as the keyboard's.
inline void focusByTab(QQuickItem* item)
{
    if (item->hasActiveFocus()) {
        item->setFocus(false);
    }
    item->forceActiveFocus(Qt::TabFocusReason);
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
    focusByTab(first);
    ASSERT_EQ(window.activeFocusItem(), first) << focusLabel(first).toStdString() << " takes no focus";
    EXPECT_EQ(
        tabRound(window).join(QStringLiteral(" | ")).toStdString(), expected.join(QStringLiteral(" | ")).toStdString());
    QStringList backwards = expected;
    std::reverse(backwards.begin() + 1, backwards.end());
    EXPECT_EQ(tabRound(window, true).join(QStringLiteral(" | ")).toStdString(),
        backwards.join(QStringLiteral(" | ")).toStdString())
        << "Shift+Tab walks the same round backwards";
}

// The window drawn with the focused `item` as Tab brought its focus, and once no control has the
// focus. Each picture is a whole drawing of the window: the checks of one control share them.
struct FocusPictures {
    QImage focused;
    QImage unfocused;
};

inline FocusPictures focusPictures(QQuickWindow& window, QQuickItem* item)
{
    FocusPictures pictures { window.grabWindow(), {} };
    item->setFocus(false);
    pictures.unfocused = window.grabWindow();
    item->forceActiveFocus(Qt::TabFocusReason);
    return pictures;
}

// How the focus mark of the focused `item` stands out: its picture with the focus brought by Tab
// is compared with its picture once no control has the focus. In its box and 4 points round it,
// the greatest contrast between a pixel's colour with the mark and without it (1 for no mark).
inline double focusMarkContrast(QQuickWindow& window, QQuickItem* item, const FocusPictures& pictures)
{
    const QImage& focused = pictures.focused;
    const QImage& unfocused = pictures.unfocused;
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

inline double focusMarkContrast(QQuickWindow& window, QQuickItem* item)
{
    return focusMarkContrast(window, item, focusPictures(window, item));
}

// The focus ring of a focused control as it is drawn, in the window's pixels: its picture with
// the focus brought by Tab, against its picture once no control has the focus (what changed is
// the ring) and against that picture with the control's texts hidden (what changed is the text).
struct RingPicture {
    // The clear pixels between the ring and the nearest pixel of the control's text (8 when none
    // lies that near, or the control shows no text); -1 where they overlap.
    int gapToText = 8;
    // Whether the ring is drawn along each of its four sides (a part cut away by what holds the
    // control leaves a side bare).
    bool allRound = false;
    // How much of the ring stands out at 3:1 or more from what it covers, against a line 2 points
    // wide along it (1: as much as that line; as the contrast of a focus mark is measured).
    double standingOut = 0;
    QString describe() const
    {
        return QStringLiteral("gap to the text %1 px, %2, %3 % of a 2-point line standing out at 3:1")
            .arg(gapToText)
            .arg(allRound ? QStringLiteral("drawn all round") : QStringLiteral("cut"))
            .arg(qRound(standingOut * 100));
    }
};

// The focus ring that `item` draws round itself; none when it marks its focus otherwise.
inline QQuickItem* focusRingOf(const QQuickItem* item)
{
    const QList<QQuickItem*> children = item->childItems();
    const auto ring = std::find_if(children.cbegin(), children.cend(),
        [](const QQuickItem* child) { return child->objectName() == QStringLiteral("focusRing"); });
    return ring == children.cend() ? nullptr : *ring;
}

// `pictures` are those of `item` focused by Tab (focusPictures).
inline RingPicture ringPicture(QQuickWindow& window, QQuickItem* item, const FocusPictures& pictures)
{
    RingPicture picture;
    QQuickItem* ring = focusRingOf(item);
    const QImage& focused = pictures.focused;
    const QImage& unfocused = pictures.unfocused;
    item->setFocus(false);
    QList<std::pair<QQuickItem*, qreal>> texts;
    for (QQuickItem* child : item->findChildren<QQuickItem*>()) {
        if ((child->inherits("QQuickText") || child->inherits("QQuickTextInput")) && child->isVisible()) {
            texts.append({ child, child->opacity() });
            child->setOpacity(0);
        }
    }
    const QImage bare = window.grabWindow();
    for (const auto& [text, opacity] : texts) {
        text->setOpacity(opacity);
    }
    item->forceActiveFocus(Qt::TabFocusReason);
    if (!ring || focused.size() != unfocused.size() || bare.size() != unfocused.size()) {
        return picture;
    }
    const qreal ratio = qreal(focused.width()) / window.width();
    const QRectF ringBox = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
    const QRect area = QRectF(ringBox.topLeft() * ratio, ringBox.size() * ratio).toAlignedRect().adjusted(-4, -4, 4, 4)
        & focused.rect();
    const auto differs = [](const QColor& a, const QColor& b) {
        return std::max({ std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) })
            > 8;
    };
    QList<QPoint> ringPixels;
    QList<QPoint> textPixels;
    int standing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor with = focused.pixelColor(x, y);
            const QColor without = unfocused.pixelColor(x, y);
            if (differs(with, without)) {
                ringPixels.append({ x, y });
                standing += contrast(with, without) >= 3.0 ? 1 : 0;
            }
            if (differs(without, bare.pixelColor(x, y))) {
                textPixels.append({ x, y });
            }
        }
    }
    if (ringPixels.isEmpty()) {
        return picture;
    }
    // A line 2 points wide along the ring's box, its corners rounded as the ring's.
    const QQuickItem* line = [ring] {
        for (QQuickItem* child : ring->childItems()) {
            if (child->objectName() == QStringLiteral("focusRingLine")) {
                return static_cast<const QQuickItem*>(child);
            }
        }
        return static_cast<const QQuickItem*>(ring);
    }();
    const qreal corner = std::min(line->property("radius").toReal(), std::min(ringBox.width(), ringBox.height()) / 2);
    const qreal perimeter = 2 * (ringBox.width() + ringBox.height()) - (8 - 2 * std::numbers::pi) * corner;
    picture.standingOut = standing / (2 * ratio * perimeter * ratio);
    // The nearest ring pixel to any text pixel, counted in whole pixels in either direction. A
    // lone changed pixel (a speck of a corner's smoothing) is no part of the line.
    const QSet<std::pair<int, int>> ringSet = [&] {
        QSet<std::pair<int, int>> all;
        for (const QPoint& point : ringPixels) {
            all.insert({ point.x(), point.y() });
        }
        QSet<std::pair<int, int>> lined;
        for (const auto& [x, y] : std::as_const(all)) {
            int beside = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    beside += (dx != 0 || dy != 0) && all.contains({ x + dx, y + dy }) ? 1 : 0;
                }
            }
            if (beside >= 2) {
                lined.insert({ x, y });
            }
        }
        return lined;
    }();
    for (const QPoint& text : textPixels) {
        for (int reach = 0; reach <= picture.gapToText; ++reach) {
            bool met = false;
            for (int dy = -reach; dy <= reach && !met; ++dy) {
                for (int dx = -reach; dx <= reach && !met; ++dx) {
                    met = std::max(std::abs(dx), std::abs(dy)) == reach
                        && ringSet.contains({ text.x() + dx, text.y() + dy });
                }
            }
            if (met) {
                picture.gapToText = reach - 1;
                break;
            }
        }
    }
    // Along the middle half of each side of the ring's box, the ring shows within its lines'
    // width of the edge.
    const QRect box = QRectF(ringBox.topLeft() * ratio, ringBox.size() * ratio).toAlignedRect();
    const int band = qCeil(4 * ratio);
    const auto sideShows = [&](bool horizontal, int edge, int inward) {
        const int from = horizontal ? box.left() + box.width() / 4 : box.top() + box.height() / 4;
        const int to = horizontal ? box.right() - box.width() / 4 : box.bottom() - box.height() / 4;
        int shown = 0;
        for (int along = from; along <= to; ++along) {
            bool found = false;
            for (int step = 0; step < band && !found; ++step) {
                const int across = edge + inward * step;
                found = horizontal ? ringSet.contains({ along, across }) : ringSet.contains({ across, along });
            }
            shown += found ? 1 : 0;
        }
        return to >= from && shown >= (to - from + 1) * 9 / 10;
    };
    picture.allRound = sideShows(true, box.top(), 1) && sideShows(true, box.bottom(), -1)
        && sideShows(false, box.left(), 1) && sideShows(false, box.right(), -1);
    return picture;
}

inline RingPicture ringPicture(QQuickWindow& window, QQuickItem* item)
{
    focusByTab(item);
    return ringPicture(window, item, focusPictures(window, item));
}

// Expects the focus ring of `item` to be drawn whole and 2 pixels clear of the control's text;
// with `standingOut`, as much of it as a line 2 points wide at 3:1 from what it covers.
inline void expectClearRing(QQuickWindow& window, QQuickItem* item, const FocusPictures& pictures, bool standingOut)
{
    ASSERT_TRUE(item);
    ASSERT_TRUE(focusRingOf(item)) << focusLabel(item).toStdString() << " draws no ring";
    const RingPicture ring = ringPicture(window, item, pictures);
    const std::string seen = ring.describe().toStdString();
    EXPECT_GE(ring.gapToText, 2) << focusLabel(item).toStdString() << ": the ring touches the text; " << seen;
    EXPECT_TRUE(ring.allRound) << focusLabel(item).toStdString() << ": the ring is cut; " << seen;
    if (standingOut) {
        EXPECT_GE(ring.standingOut, 0.75) << focusLabel(item).toStdString() << ": the ring is faint; " << seen;
    }
}

inline void expectClearRing(QQuickWindow& window, QQuickItem* item, bool standingOut = true)
{
    ASSERT_TRUE(item);
    focusByTab(item);
    expectClearRing(window, item, focusPictures(window, item), standingOut);
}

// Walks one round of Tab from `first` and expects each control's focus mark to stand out at 3:1
// or more; a mark that is a ring is drawn whole and 2 pixels clear of the control's text.
inline void expectVisibleFocus(QQuickWindow& window, QQuickItem* first)
{
    ASSERT_TRUE(first);
    focusByTab(first);
    QQuickItem* item = first;
    do {
        const FocusPictures pictures = focusPictures(window, item);
        EXPECT_GE(focusMarkContrast(window, item, pictures), 3.0)
            << focusLabel(item).toStdString() << " shows no focus";
        if (focusRingOf(item)) {
            expectClearRing(window, item, pictures, false);
        }
        pressTab(window);
        item = window.activeFocusItem();
    } while (item && item != first && item != window.contentItem());
}

} // namespace qst::test
