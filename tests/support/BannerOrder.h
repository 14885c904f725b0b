#pragma once

// Where the shown banners of a window (TKBanner) stand for the keyboard and for a screen reader:
// before the page they float over, in the order of Tab and in the order of reading, and over no
// stop of Tab. Header-only, for test programs that show QML.
//
//   EXPECT_EQ(test::bannerOrderFaults(window).join(", ").toStdString(), "");

#include "AccessibleReach.h"
#include "FocusChain.h"

#include <QAccessible>
#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QStringList>

#include <utility>

namespace qst::test {

// The banners that show whole below `from`: TKBanner's places ("bannerSlot").
inline QList<QQuickItem*> shownBanners(QQuickItem* from)
{
    QList<QQuickItem*> found;
    for (QQuickItem* child : from->childItems()) {
        if (!child->isVisible()) {
            continue;
        }
        if (child->objectName() == QStringLiteral("bannerSlot") && child->opacity() >= 1.0) {
            found << child;
        }
        found << shownBanners(child);
    }
    return found;
}

// The part of `item` that shows in the window's scene: its box, cut by every item above it that
// clips.
inline QRectF shownBox(const QQuickItem* item)
{
    QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (const QQuickItem* above = item->parentItem(); above; above = above->parentItem()) {
        if (above->clip()) {
            box &= above->mapRectToScene(QRectF(0, 0, above->width(), above->height()));
        }
    }
    return box;
}

// The controls that Tab gives the focus to in one round, from the window's first stop on.
inline QList<QQuickItem*> tabStops(QQuickWindow& window, int limit = 80)
{
    QQuickItem* first = window.contentItem()->nextItemInFocusChain(true);
    if (!first) {
        return {};
    }
    focusByTab(first);
    QList<QQuickItem*> stops { window.activeFocusItem() };
    for (int press = 0; press < limit; ++press) {
        pressTab(window);
        QQuickItem* now = window.activeFocusItem();
        if (!now || now == stops.first()) {
            break;
        }
        stops << now;
    }
    return stops;
}

// The items of the window's elements in the order a screen reader reads them (depth first).
inline QList<QQuickItem*> readingOrder(QQuickWindow& window)
{
    QList<QQuickItem*> read;
    const auto visit = [&](const auto& self, QAccessibleInterface* element, int depth) -> void {
        if (!element || depth > 64 || element->state().invisible) {
            return;
        }
        if (auto* item = qobject_cast<QQuickItem*>(element->object()); item && item->isVisible()) {
            read << item;
        }
        for (int index = 0; index < element->childCount(); ++index) {
            self(self, element->child(index), depth + 1);
        }
    };
    visit(visit, QAccessible::queryAccessibleInterface(&window), 0);
    return read;
}

// What is out of place about each banner that shows in the window, as the page under it reads from
// the banner's top edge down, across the banner's width: a control there that Tab reaches before the banner's own
// controls (walked from the window's first stop), an element there that is read before the banner, and a stop of Tab
// that lies under the banner.
inline QStringList bannerOrderFaults(QQuickWindow& window)
{
    const QList<QQuickItem*> banners = shownBanners(window.contentItem());
    if (banners.isEmpty()) {
        return { QStringLiteral("no banner shows") };
    }
    const QList<QQuickItem*> stops = tabStops(window);
    const QList<QQuickItem*> read = readingOrder(window);
    QStringList faults;
    for (QQuickItem* banner : banners) {
        QAccessibleInterface* alert = nullptr;
        for (QQuickItem* item : banner->findChildren<QQuickItem*>()) {
            QAccessibleInterface* element = QAccessible::queryAccessibleInterface(item);
            alert = !alert && element && element->role() == QAccessible::AlertMessage ? element : alert;
        }
        const QString name
            = QStringLiteral("the banner \"%1\"").arg(alert ? alert->text(QAccessible::Name) : QString());
        const QRectF covered = banner->mapRectToScene(QRectF(0, 0, banner->width(), banner->height()));
        // What shows from the banner's top edge down, across its width (beside the banner and what
        // holds it).
        const auto belowItsTop = [&](const QQuickItem* item) {
            const QRectF box = shownBox(item);
            return !liesWithin(item, banner) && !liesWithin(banner, item) && box.width() > 0 && box.height() > 0
                && box.top() >= covered.top() && box.left() < covered.right() && box.right() > covered.left();
        };
        // The last (or first) of the banner's items and the first of those below its top.
        const auto order = [&](const QList<QQuickItem*>& items, bool lastOfBanner) {
            qsizetype inBanner = -1;
            qsizetype below = -1;
            for (qsizetype index = 0; index < items.size(); ++index) {
                if (liesWithin(items[index], banner) && (lastOfBanner || inBanner < 0)) {
                    inBanner = index;
                } else if (below < 0 && belowItsTop(items[index])) {
                    below = index;
                }
            }
            return std::pair { inBanner, below };
        };
        const auto [lastStop, firstStopBelow] = order(stops, true);
        if (lastStop < 0) {
            faults << name + QStringLiteral(": Tab never comes to it");
        } else if (firstStopBelow >= 0 && firstStopBelow < lastStop) {
            faults << focusLabel(stops[firstStopBelow]) + QStringLiteral(" comes before ") + name
                    + QStringLiteral(" in the order of Tab");
        }
        const auto [firstRead, firstReadBelow] = order(read, false);
        if (firstRead < 0) {
            faults << name + QStringLiteral(" is never read");
        } else if (firstReadBelow >= 0 && firstReadBelow < firstRead) {
            faults << focusLabel(read[firstReadBelow]) + QStringLiteral(" is read before ") + name;
        }
        for (QQuickItem* stop : stops) {
            const QRectF under = shownBox(stop) & covered;
            if (!liesWithin(stop, banner) && under.width() > 0 && under.height() > 0) {
                faults << focusLabel(stop) + QStringLiteral(" lies under ") + name;
            }
        }
    }
    return faults;
}

} // namespace qst::test
