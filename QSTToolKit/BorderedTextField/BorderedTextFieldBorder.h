#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QString>

#include <optional>
#include <QtQml/qqmlregistration.h>

namespace qst {

// The border of a BorderedTextField: a 1-point line (`lineWidth`) with corners of radius 6 around the item,
// open on the top edge behind the caption when there is one. The caption (`header` in
// `headerFont`) is measured wrapped at 500 points; with its measured width W the top edge is
// open from x = 12 to x = W + 24: 12 points of offset, 6 of padding, the text, 6 of padding.
class BorderedTextFieldBorder : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString header READ header WRITE setHeader NOTIFY headerChanged)
    Q_PROPERTY(QFont headerFont READ headerFont WRITE setHeaderFont NOTIFY headerChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // The width of the line, 1 or more (2 while the field has the keyboard focus).
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)
    // The caption's measured size; empty without a caption.
    Q_PROPERTY(QSizeF headerSize READ headerSize NOTIFY headerChanged)
    // Where the gap of the top edge begins and ends; both 0 without a caption.
    Q_PROPERTY(qreal gapStart READ gapStart NOTIFY headerChanged)
    Q_PROPERTY(qreal gapEnd READ gapEnd NOTIFY headerChanged)

public:
    static constexpr qreal kCornerRadius = 6;
    static constexpr qreal kCaptionOffset = 12;
    static constexpr qreal kCaptionPadding = 6;
    static constexpr qreal kMeasureWidth = 500;

    explicit BorderedTextFieldBorder(QQuickItem* parent = nullptr);

    QString header() const { return header_; }
    void setHeader(const QString& value);
    QFont headerFont() const { return headerFont_; }
    void setHeaderFont(const QFont& value);
    QColor color() const { return color_; }
    void setColor(const QColor& value);
    qreal lineWidth() const { return lineWidth_; }
    void setLineWidth(qreal value);

    QSizeF headerSize() const { return headerSize_; }
    qreal gapStart() const { return header_.isEmpty() ? 0 : kCaptionOffset; }
    qreal gapEnd() const { return header_.isEmpty() ? 0 : kCaptionOffset + 2 * kCaptionPadding + headerSize_.width(); }

    // The border's line through the middle of the outermost pixels of `size`: a closed rounded
    // rectangle, or with a caption of measured width `captionWidth` the open path that leaves the
    // top edge free from x = 12 to x = captionWidth + 24.
    static QPainterPath outline(QSizeF size, std::optional<qreal> captionWidth);

    void paint(QPainter* painter) override;

signals:
    void headerChanged();
    void colorChanged();
    void lineWidthChanged();

private:
    void measure();

    QString header_;
    QFont headerFont_;
    QColor color_ = QColor(128, 128, 128);
    qreal lineWidth_ = 1;
    QSizeF headerSize_;
};

} // namespace qst
