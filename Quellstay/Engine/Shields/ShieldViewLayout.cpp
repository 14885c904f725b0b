#include "Quellstay/Engine/Shields/ShieldViewLayout.h"

#include "QSTToolKit/TKColor.h"
#include "QSTToolKit/TKFont.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <cmath>

namespace qst {

namespace {

constexpr qreal kRegularSpacing = 32;
constexpr qreal kCompactSpacing = 8;
constexpr qreal kRegularEmblem = 100;
constexpr qreal kRegularEmblemOffset = 12;
constexpr qreal kCompactEmblem = 50;
constexpr QSizeF kCloseButton { 148, 40 };

// Centred things sit on whole pixels, so that their edges and texts stay sharp: half a pixel over
// is dropped (towards the middle when the inner part is the larger).
qreal centred(qreal outer, qreal inner)
{
    return std::trunc((outer - inner) / 2);
}

// The height of `text` wrapped at word boundaries within `width`.
qreal wrappedHeight(const QString& text, const QFont& font, qreal width)
{
    QTextLayout layout(text, font);
    return std::ceil(layOutCentredLines(layout, width));
}

ShieldViewLayout::TextRun closeCaption(const ShieldViewStrings& strings, const QRectF& button)
{
    return { QStringLiteral("closeCaption"), strings.closeButtonTitle, button, TKFont::interMedium14(),
        TKColor::gray1() };
}

} // namespace

qreal layOutCentredLines(QTextLayout& layout, qreal width)
{
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

ShieldViewLayout ShieldViewLayout::make(QSizeF size, const ShieldViewStrings& strings, const QString& text)
{
    ShieldViewLayout layout;
    layout.compact = isCompact(size);
    if (layout.compact) {
        // A column of emblem, hidden button and Close, as wide as its widest part.
        const qreal width = kCloseButton.width();
        const qreal height = kCompactEmblem + kCompactSpacing + 1 + kCompactSpacing + kCloseButton.height();
        const QPointF origin(centred(size.width(), width), centred(size.height(), height));
        layout.content = QRectF(origin, QSizeF(width, height));
        layout.emblem
            = QRectF(origin + QPointF(centred(width, kCompactEmblem), 0), QSizeF(kCompactEmblem, kCompactEmblem));
        layout.hiddenButton = QRectF(
            origin + QPointF(std::floor((width - 1) / 2), layout.emblem.height() + kCompactSpacing), QSizeF(1, 1));
        layout.closeButton = QRectF(QPointF(origin.x(), layout.hiddenButton.bottom() + kCompactSpacing), kCloseButton);
        layout.texts.push_back(closeCaption(strings, layout.closeButton));
        return layout;
    }

    // The regular box, and in it a column centred on it: title, hidden button, emblem, reason and
    // Close, 32 points apart. A long reason makes the column taller than the box: it then reaches
    // out of it, above and below alike.
    const QFont& youFont = TKFont::interMedium14();
    const QFont& protectedFont = TKFont::poppinsMedium32();
    const QFont& reasonFont = TKFont::interRegular16();
    const QFontMetricsF youMetrics(youFont);
    const QFontMetricsF protectedMetrics(protectedFont);
    const QSizeF youSize(std::ceil(youMetrics.horizontalAdvance(strings.youText)), std::ceil(youMetrics.height()));
    const QSizeF protectedSize(
        std::ceil(protectedMetrics.horizontalAdvance(strings.protectedText)), std::ceil(protectedMetrics.height()));
    const qreal titleHeight = youSize.height() + protectedSize.height();
    const qreal reasonHeight = wrappedHeight(text, reasonFont, kRegularWidth);
    const qreal columnHeight = titleHeight + kRegularSpacing + 1 + kRegularSpacing + kRegularEmblem + kRegularSpacing
        + reasonHeight + kRegularSpacing + kCloseButton.height();

    layout.content = QRectF(
        centred(size.width(), kRegularWidth), centred(size.height(), kRegularHeight), kRegularWidth, kRegularHeight);
    const qreal left = layout.content.x();
    qreal y = layout.content.y() + centred(kRegularHeight, columnHeight);

    layout.title = QRectF(left, y, kRegularWidth, titleHeight);
    const QRectF youRect(QPointF(left + centred(kRegularWidth, youSize.width()), y), youSize);
    const QRectF protectedRect(
        QPointF(left + centred(kRegularWidth, protectedSize.width()), youRect.bottom()), protectedSize);
    y += titleHeight + kRegularSpacing;
    layout.hiddenButton = QRectF(left + std::floor((kRegularWidth - 1) / 2), y, 1, 1);
    y += 1 + kRegularSpacing;
    layout.emblem = QRectF(
        left + centred(kRegularWidth, kRegularEmblem) + kRegularEmblemOffset, y, kRegularEmblem, kRegularEmblem);
    y += kRegularEmblem + kRegularSpacing;
    const QRectF reasonRect(left, y, kRegularWidth, reasonHeight);
    y += reasonHeight + kRegularSpacing;
    layout.closeButton = QRectF(QPointF(left + centred(kRegularWidth, kCloseButton.width()), y), kCloseButton);

    layout.texts.push_back({ QStringLiteral("youText"), strings.youText, youRect, youFont, TKColor::purple4() });
    layout.texts.push_back(
        { QStringLiteral("protectedText"), strings.protectedText, protectedRect, protectedFont, TKColor::gray1() });
    layout.texts.push_back({ QStringLiteral("reason"), text, reasonRect, reasonFont, TKColor::gray1() });
    layout.texts.push_back(closeCaption(strings, layout.closeButton));
    return layout;
}

const ShieldViewLayout::TextRun* ShieldViewLayout::text(const QString& objectName) const
{
    for (const TextRun& run : texts) {
        if (run.objectName == objectName) {
            return &run;
        }
    }
    return nullptr;
}

} // namespace qst
