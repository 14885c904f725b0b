#include "QSTToolKit/TKWindowHeader/WindowCornerCut.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSGRenderNode>

namespace qst {

namespace {

// Clears the corners of its rectangle with the software renderer's painter, after everything
// under it has been drawn.
class CornerCutNode : public QSGRenderNode {
public:
    explicit CornerCutNode(QQuickWindow* window) : window_(window) { }

    void sync(const QRectF& rect, qreal radius)
    {
        rect_ = rect;
        outside_ = QPainterPath();
        outside_.addRect(rect);
        QPainterPath inside;
        inside.addRoundedRect(rect, radius, radius);
        outside_ = outside_.subtracted(inside);
    }

    void render(const RenderState* state) override
    {
        QSGRendererInterface* renderer = window_->rendererInterface();
        auto* painter = renderer
            ? static_cast<QPainter*>(renderer->getResource(window_, QSGRendererInterface::PainterResource))
            : nullptr;
        if (!painter || outside_.isEmpty()) {
            return;
        }
        // The clip first: the transform applies to what is drawn after it.
        if (const QRegion* clip = state->clipRegion(); clip && !clip->isEmpty()) {
            painter->setClipRegion(*clip, Qt::ReplaceClip);
        }
        painter->setTransform(matrix()->toTransform());
        painter->setRenderHint(QPainter::Antialiasing);
        // Takes away as much of what lies there as the path covers: clear outside the rounded
        // edge, part of it along the edge.
        painter->setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter->fillPath(outside_, Qt::black);
    }

    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return rect_; }

private:
    QQuickWindow* window_;
    QRectF rect_;
    QPainterPath outside_;
};

} // namespace

WindowCornerCut::WindowCornerCut(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void WindowCornerCut::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, radius_)) {
        return;
    }
    radius_ = radius;
    emit radiusChanged();
    update();
}

void WindowCornerCut::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    update();
}

QSGNode* WindowCornerCut::updatePaintNode(QSGNode* node, UpdatePaintNodeData*)
{
    if (radius_ <= 0 || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    auto* cut = static_cast<CornerCutNode*>(node);
    if (!cut) {
        cut = new CornerCutNode(window());
    }
    cut->sync(QRectF(0, 0, width(), height()), radius_);
    cut->markDirty(QSGNode::DirtyMaterial);
    return cut;
}

} // namespace qst
