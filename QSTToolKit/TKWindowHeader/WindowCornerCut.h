#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace qst {

// Clears what the window shows outside a rectangle of the item's size with corners rounded by
// `radius`: whatever lies under the item's corners (a page's picture or bar, a sheet's dimming)
// is left clear, so that the desktop blends the window's corners with what lies behind it. Put
// above everything else of the window (TKWindowGround does, for a rounded ground). It takes no
// input and is not a control.
//
// Drawn by Qt Quick's software renderer, which the application uses: it clears the window's
// pixels with the renderer's own painter. Other renderers draw nothing of it. Main thread only.
class WindowCornerCut : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit WindowCornerCut(QQuickItem* parent = nullptr);

    qreal radius() const { return radius_; }
    void setRadius(qreal radius);

signals:
    void radiusChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    qreal radius_ = 0;
};

} // namespace qst
