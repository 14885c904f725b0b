#pragma once

#include "Quellstay/Engine/Shields/ShieldViewStrings.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

class QTextLayout;

namespace qst {

// Where everything of the shield view lies in a window of a given size, in window coordinates:
// a dark backdrop over the whole window, and in its middle either the regular box (290 x 375:
// title, emblem, reason, Close) or, below 290 points of width or 375 of height, the compact column
// (emblem and Close only). The shield window draws exactly what this says and hit-tests its
// buttons against it.
struct ShieldViewLayout {
    // One line or block of text to draw: wrapped within its rectangle's width, centred.
    struct TextRun {
        QString objectName;
        QString text;
        QRectF rect;
        QFont font;
        QColor color;
    };

    static constexpr qreal kRegularWidth = 290;
    static constexpr qreal kRegularHeight = 375;

    // Whether a window of `size` gets the compact layout.
    static bool isCompact(QSizeF size) { return size.width() < kRegularWidth || size.height() < kRegularHeight; }

    static ShieldViewLayout make(QSizeF size, const ShieldViewStrings& strings, const QString& text);

    bool compact = false;
    // The regular box, or the compact column.
    QRectF content;
    // The two title lines together (regular layout only; empty otherwise).
    QRectF title;
    // A practically invisible one-point button before Close.
    QRectF hiddenButton;
    QRectF emblem;
    QRectF closeButton;
    // Every text drawn, in drawing order: the title lines and the reason (regular layout only), and
    // the Close button's caption.
    std::vector<TextRun> texts;

    // The text run named `objectName` ("youText", "protectedText", "reason", "closeCaption").
    const TextRun* text(const QString& objectName) const;
};

// Lays `layout` out as lines wrapped at word boundaries within `width`, centred, one below the
// other from the top; their height. How the shield both measures and draws its texts.
qreal layOutCentredLines(QTextLayout& layout, qreal width);

} // namespace qst
