#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>

class QQuickItem;
class QQuickView;
class QWheelEvent;

namespace qst {

// Lays out the page of a window at its own size, and scrolls it when the window is smaller: a
// window never reaches past its screen's work area, so at a large scale a page may not fit in it.
// Then the page keeps its size and the window shows a part of it:
//
// - the wheel scrolls it (where no control of the page takes the wheel);
// - the control that takes the keyboard focus is scrolled into view, 8 points clear of the edges;
// - the bars of the page's window headers (the items that hold the window's own controls: the
//   logo, Refresh, Minimize and Close window) stay at the window's top edge and as wide as the
//   window, over the content that scrolls under them, so that the header is always on screen.
//
// A page that fits is laid out at the window's size, as without it. Sheets and popups lie over
// the window, not the page: they do not scroll. Main thread only.
class PageScroll final : public QObject {
public:
    explicit PageScroll(QQuickView& window);

    // The size the page is laid out at; an empty size (the default) is the window's size.
    void setPageSize(const QSize& size);
    QSize pageSize() const { return pageSize_; }

    // The point of the page at the window's top left corner.
    QPoint scroll() const { return scroll_; }
    // Scrolls as far towards `point` as the page reaches.
    void scrollTo(QPoint point);

    // Lays the page out anew: after a new page, and whenever the window's size changes.
    void layOut();

    // Scrolls by a wheel event that no control took; whether it scrolled.
    bool scrollByWheel(const QWheelEvent& event);

private:
    // The size the page has now, and how far it can scroll.
    QSize laidOutSize() const;
    QPoint furthest() const;
    // Keeps the header bars at the window's top edge.
    void pinHeaderBars(QQuickItem& page);
    // The height of the pinned bars at the window's top edge.
    qreal pinnedHeight(QQuickItem& page) const;
    void revealFocus();

    QQuickView& window_;
    QSize pageSize_;
    QPoint scroll_;
};

} // namespace qst
