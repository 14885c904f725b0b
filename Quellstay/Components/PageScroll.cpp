#include "Quellstay/Components/PageScroll.h"

#include <QQuickItem>
#include <QQuickView>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qst {

namespace {

// How far from the window's edges a focused control is brought: its focus ring shows whole.
constexpr qreal kRevealMargin = 8;
// How far one step of a mouse wheel (120 eighths of a degree) scrolls.
constexpr int kWheelStep = 48;

// The bars of the page's window headers: the items that hold the window's own controls.
QList<QQuickItem*> headerBars(QQuickItem& page)
{
    QList<QQuickItem*> bars;
    for (QQuickItem* item : page.findChildren<QQuickItem*>()) {
        if (item->property("holdsWindowControls").toBool() && item->parentItem()) {
            bars.append(item);
        }
    }
    return bars;
}

// The least move of `offset` along one axis that shows [start, end] inside [offset + before,
// offset + length]; the start wins when both cannot show.
int revealedOffset(int offset, int length, qreal before, qreal start, qreal end)
{
    qreal moved = offset;
    if (end > moved + length) {
        moved = end - length;
    }
    if (start < moved + before) {
        moved = start - before;
    }
    return int(std::floor(moved));
}

} // namespace

PageScroll::PageScroll(QQuickView& window) : QObject(&window), window_(window)
{
    // After the page's own handlers of the same change (a list inside it that scrolls to the
    // control first): then the control's place in the page is known.
    const auto reveal = [this] { QMetaObject::invokeMethod(this, &PageScroll::revealFocus, Qt::QueuedConnection); };
    connect(&window, &QQuickWindow::activeFocusItemChanged, this, reveal);
    // A page that gave the focus to a control while its window was not active shows it once the
    // window is.
    connect(&window, &QWindow::activeChanged, this, reveal);
}

void PageScroll::setPageSize(const QSize& size)
{
    pageSize_ = size;
    scroll_ = QPoint();
    layOut();
}

QSize PageScroll::laidOutSize() const
{
    const QSize shown = window_.size();
    return pageSize_.isEmpty() ? shown : pageSize_.expandedTo(shown);
}

QPoint PageScroll::furthest() const
{
    const QSize laidOut = laidOutSize();
    const QSize shown = window_.size();
    return QPoint(std::max(0, laidOut.width() - shown.width()), std::max(0, laidOut.height() - shown.height()));
}

void PageScroll::layOut()
{
    QQuickItem* page = window_.rootObject();
    if (!page) {
        return;
    }
    page->setSize(laidOutSize());
    scrollTo(scroll_);
}

void PageScroll::scrollTo(QPoint point)
{
    const QPoint limit = furthest();
    scroll_ = QPoint(std::clamp(point.x(), 0, limit.x()), std::clamp(point.y(), 0, limit.y()));
    QQuickItem* page = window_.rootObject();
    if (!page) {
        return;
    }
    page->setPosition(-QPointF(scroll_));
    pinHeaderBars(*page);
}

void PageScroll::pinHeaderBars(QQuickItem& page)
{
    if (laidOutSize() == window_.size()) {
        // The whole page shows: its bars lie where it lays them out.
        return;
    }
    for (QQuickItem* bar : headerBars(page)) {
        QQuickItem* header = bar->parentItem();
        const QPointF at = header->mapToItem(&page, QPointF());
        const qreal width = std::min(header->width(), qreal(window_.width()));
        bar->setWidth(width);
        bar->setX(std::clamp(scroll_.x() - at.x(), 0.0, std::max(0.0, header->width() - width)));
        bar->setY(std::clamp(scroll_.y() - at.y(), 0.0, std::max(0.0, header->height() - bar->height())));
    }
}

qreal PageScroll::pinnedHeight(QQuickItem& page) const
{
    qreal bottom = 0;
    for (QQuickItem* bar : headerBars(page)) {
        if (bar->isVisible()) {
            // Where the bar's bottom lies in the window, from the window's top edge.
            bottom = std::max(bottom, bar->mapToItem(&page, QPointF(0, bar->height())).y() - scroll_.y());
        }
    }
    return std::max(0.0, bottom);
}

void PageScroll::revealFocus()
{
    QQuickItem* page = window_.rootObject();
    QQuickItem* focused = window_.activeFocusItem();
    if (!page || !focused || focused == page || !page->isAncestorOf(focused) || laidOutSize() == window_.size()) {
        return;
    }
    for (QQuickItem* bar : headerBars(*page)) {
        if (bar->isAncestorOf(focused)) {
            // Always on screen.
            return;
        }
    }
    const QRectF box = focused->mapRectToItem(page, focused->boundingRect())
                           .adjusted(-kRevealMargin, -kRevealMargin, kRevealMargin, kRevealMargin);
    const QSize shown = window_.size();
    scrollTo(QPoint(revealedOffset(scroll_.x(), shown.width(), 0, box.left(), box.right()),
        revealedOffset(scroll_.y(), shown.height(), pinnedHeight(*page), box.top(), box.bottom())));
}

bool PageScroll::scrollByWheel(const QWheelEvent& event)
{
    if (laidOutSize() == window_.size()) {
        return false;
    }
    QPoint delta = event.pixelDelta();
    if (delta.isNull()) {
        delta = event.angleDelta() * kWheelStep / 120;
    }
    // A wheel without a horizontal axis scrolls sideways with Shift held.
    if (delta.x() == 0 && event.modifiers().testFlag(Qt::ShiftModifier)) {
        delta = QPoint(delta.y(), 0);
    }
    const QPoint before = scroll_;
    scrollTo(scroll_ - delta);
    return scroll_ != before;
}

} // namespace qst
