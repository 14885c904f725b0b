#include "QSTToolKit/BorderedTextField/BorderedTextFieldBorder.h"

#include "QSTToolKit/Extensions/MeasuredSize.h"

#include <QPainter>
#include <QPen>

namespace qst {

BorderedTextFieldBorder::BorderedTextFieldBorder(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void BorderedTextFieldBorder::setHeader(const QString& value)
{
    if (value == header_) {
        return;
    }
    header_ = value;
    measure();
}

void BorderedTextFieldBorder::setHeaderFont(const QFont& value)
{
    if (value == headerFont_) {
        return;
    }
    headerFont_ = value;
    measure();
}

void BorderedTextFieldBorder::setColor(const QColor& value)
{
    if (value == color_) {
        return;
    }
    color_ = value;
    emit colorChanged();
    update();
}

void BorderedTextFieldBorder::setLineWidth(qreal value)
{
    if (value == lineWidth_ || value < 1) {
        return;
    }
    lineWidth_ = value;
    emit lineWidthChanged();
    update();
}

void BorderedTextFieldBorder::measure()
{
    headerSize_ = header_.isEmpty() ? QSizeF() : measuredSize(header_, kMeasureWidth, headerFont_);
    emit headerChanged();
    update();
}

QPainterPath BorderedTextFieldBorder::outline(QSizeF size, std::optional<qreal> captionWidth)
{
    // A 1-point line is drawn half a point inside the edges, so that it covers whole pixels.
    const qreal left = 0.5;
    const qreal top = 0.5;
    const qreal right = size.width() - 0.5;
    const qreal bottom = size.height() - 0.5;
    const qreal r = kCornerRadius;
    const qreal d = 2 * r;
    QPainterPath path;
    if (!captionWidth) {
        path.addRoundedRect(QRectF(left, top, right - left, bottom - top), r, r);
        return path;
    }
    path.moveTo(kCaptionOffset + 2 * kCaptionPadding + *captionWidth, top);
    path.lineTo(right - r, top);
    path.arcTo(QRectF(right - d, top, d, d), 90, -90);
    path.lineTo(right, bottom - r);
    path.arcTo(QRectF(right - d, bottom - d, d, d), 0, -90);
    path.lineTo(left + r, bottom);
    path.arcTo(QRectF(left, bottom - d, d, d), 270, -90);
    path.lineTo(left, top + r);
    path.arcTo(QRectF(left, top, d, d), 180, -90);
    path.lineTo(kCaptionOffset, top);
    return path;
}

void BorderedTextFieldBorder::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(color_, lineWidth_);
    pen.setCapStyle(Qt::FlatCap);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    const std::optional<qreal> caption = header_.isEmpty() ? std::nullopt : std::optional<qreal>(headerSize_.width());
    // A wider line keeps inside the edges too: the path moves in by what the line gains.
    const qreal inset = (lineWidth_ - 1) / 2;
    painter->translate(inset, inset);
    painter->drawPath(outline(size() - QSizeF(2 * inset, 2 * inset), caption));
}

} // namespace qst
