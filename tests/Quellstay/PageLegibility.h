#pragma once

// What a reader of a page's picture notices first: text that hardly stands out from what is drawn
// behind it. Header-only, for the page tests that save pictures of their pages.

#include "Contrast.h"

#include <QAccessible>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

#include <algorithm>

namespace qst::test {

// Whether the item is drawn at full strength: it, and every item above it, visible, enabled and
// opaque. A dimmed control (a disabled button) needs no contrast.
inline bool drawnInFull(const QQuickItem* item)
{
    for (; item; item = item->parentItem()) {
        if (!item->isVisible() || !item->isEnabled() || item->opacity() < 1.0) {
            return false;
        }
    }
    return true;
}

// The part of the item's box that shows: cut by every clipping item above it.
inline QRectF shownSceneRect(const QQuickItem* item)
{
    QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (const QQuickItem* above = item->parentItem(); above; above = above->parentItem()) {
        if (above->clip()) {
            shown &= above->mapRectToScene(QRectF(0, 0, above->width(), above->height()));
        }
    }
    return shown;
}

// The contrast that a text needs: 3:1 for large text (24 px, or 18.67 px in bold), else 4.5:1.
inline double neededContrast(const QFont& font)
{
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    return pixels >= 24.0 || (pixels >= 18.66 && font.weight() >= QFont::Bold) ? 3.0 : 4.5;
}

// The colour that most of the box's pixels share: what a text is drawn on, since its letters
// cover the lesser part of their box. Pixels are grouped by their colour in steps of 8, so that a
// gradient's neighbouring shades count as one; the group's mean is the colour.
inline QColor groundOf(const QImage& picture, const QRect& box)
{
    struct Group {
        int count = 0;
        long red = 0, green = 0, blue = 0;
    };
    QHash<QRgb, Group> groups;
    QRgb most = 0;
    int mostCount = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            const QRgb key = pixel & 0xFFF8F8F8;
            Group& group = groups[key];
            ++group.count;
            group.red += qRed(pixel);
            group.green += qGreen(pixel);
            group.blue += qBlue(pixel);
            if (group.count > mostCount) {
                most = key;
                mostCount = group.count;
            }
        }
    }
    const Group& ground = groups[most];
    return QColor(int(ground.red / ground.count), int(ground.green / ground.count), int(ground.blue / ground.count));
}

// The popup or sheet on top of the page, if one is open (the page below it is dimmed), else the
// page's root.
inline const QQuickItem* topmostPage(const QQuickItem* root)
{
    for (const QQuickItem* child : root->window()->contentItem()->childItems()) {
        if (child->inherits("QQuickOverlay")) {
            const QList<QQuickItem*> above = child->childItems();
            for (auto item = above.rbegin(); item != above.rend(); ++item) {
                if ((*item)->isVisible() && (*item)->inherits("QQuickPopupItem")) {
                    return *item;
                }
            }
        }
    }
    return root;
}

// The texts shown under `root`, or on the popup or sheet open over it, whose colour reads at less
// than the contrast they need against the picture behind them (groundOf the text's box), each as
// "text (ratio)"; those whose object name is in `passedOver` are not looked at.
inline QStringList illegibleTexts(const QQuickItem* root, const QImage& picture, const QStringList& passedOver = {})
{
    root = topmostPage(root);
    QStringList found;
    // Pixels per point; the picture's own ratio is not always set (offscreen grabs at Qt's scale).
    const qreal ratio = qreal(picture.width()) / root->window()->width();
    const auto visit = [&](const auto& self, const QQuickItem* item) -> void {
        const bool isText
            = item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
        const QString text = isText ? item->property("text").toString() : QString();
        if (!text.trimmed().isEmpty() && !passedOver.contains(item->objectName()) && drawnInFull(item)) {
            const QRectF shown = shownSceneRect(item);
            const QRect box = QRectF(shown.topLeft() * ratio, shown.size() * ratio).toAlignedRect() & picture.rect();
            if (box.width() > 2 && box.height() > 2) {
                const QColor behind = groundOf(picture, box);
                // A translucent ink is drawn over what is behind it.
                const QColor ink = item->property("color").value<QColor>();
                const double alpha = ink.alphaF();
                const QColor drawn = QColor::fromRgbF(float(alpha * ink.redF() + (1 - alpha) * behind.redF()),
                    float(alpha * ink.greenF() + (1 - alpha) * behind.greenF()),
                    float(alpha * ink.blueF() + (1 - alpha) * behind.blueF()));
                const double reads = contrast(drawn, behind);
                if (reads < neededContrast(item->property("font").value<QFont>())) {
                    found << QStringLiteral("%1 (%2)").arg(text.left(40)).arg(reads, 0, 'f', 2);
                }
            }
        }
        for (const QQuickItem* child : item->childItems()) {
            self(self, child);
        }
    };
    visit(visit, root);
    return found;
}

// How clearly a control's edge stands out from what lies around it: along the middle line of its
// box, the strongest contrast between the ground just outside its left (and right) edge and the
// pixels just inside, the weaker of the two sides. A control that reads as usable has 3:1 or more
// (an outline or a fill); a faint box reads as disabled.
inline double edgeContrast(const QQuickItem* item, const QImage& picture)
{
    const qreal ratio = qreal(picture.width()) / item->window()->width();
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const int y = int((box.center().y()) * ratio);
    const auto side = [&](qreal edge, int inward) {
        const int at = int(edge * ratio);
        const QColor outside
            = picture.pixelColor(std::clamp(at - inward * int(4 * ratio + 1), 0, picture.width() - 1), y);
        double strongest = 1.0;
        for (int step = 0; step < int(6 * ratio); ++step) {
            const int x = std::clamp(at + inward * step, 0, picture.width() - 1);
            strongest = std::max(strongest, contrast(picture.pixelColor(x, y), outside));
        }
        return strongest;
    };
    return std::min(side(box.left(), 1), side(box.right() - 1.0 / ratio, -1));
}

// The visible controls under `root` that a person uses but that have no accessible name, as
// "objectName (class)".
inline QStringList unnamedControls(QQuickItem* root)
{
    QStringList unnamed;
    const auto visit = [&](const auto& self, QQuickItem* item) -> void {
        if (!item->isVisible()) {
            return;
        }
        if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item)) {
            switch (accessible->role()) {
            case QAccessible::Button:
            case QAccessible::CheckBox:
            case QAccessible::RadioButton:
            case QAccessible::MenuItem:
            case QAccessible::ComboBox:
            case QAccessible::EditableText:
            case QAccessible::PageTab:
                if (accessible->text(QAccessible::Name).isEmpty()) {
                    unnamed << item->objectName() + QStringLiteral(" (") + item->metaObject()->className()
                            + QStringLiteral(")");
                }
                break;
            default:
                break;
            }
        }
        for (QQuickItem* child : item->childItems()) {
            self(self, child);
        }
    };
    visit(visit, root);
    return unnamed;
}

} // namespace qst::test
