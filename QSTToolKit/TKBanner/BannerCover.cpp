#include "QSTToolKit/TKBanner/BannerCover.h"

#include "QSTToolKit/PopupItems.h"
#include "QSTToolKit/TKBusyPart/BusyPart.h"

#include <QKeyEvent>
#include <QList>
#include <QQuickWindow>

#include <algorithm>

namespace qst {

namespace {

// The banners that exist, each while it lives.
QList<BannerCover*>& allCovers()
{
    static QList<BannerCover*> covers;
    return covers;
}

QRectF sceneBox(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

} // namespace

BannerCover::BannerCover(QQuickItem* parent) : QQuickItem(parent)
{
    allCovers().append(this);
}

BannerCover::~BannerCover()
{
    watchKeys(nullptr);
    allCovers().removeAll(this);
}

void BannerCover::setPage(QQuickItem* page)
{
    if (page_ != page) {
        page_ = page;
        emit pageChanged();
    }
}

void BannerCover::setCovering(bool covering)
{
    if (covering_ == covering) {
        return;
    }
    covering_ = covering;
    watchKeys(window());
    emit coveringChanged();
}

bool BannerCover::covers(const QQuickItem* item)
{
    const QList<BannerCover*>& covers = allCovers();
    return std::any_of(
        covers.cbegin(), covers.cend(), [item](const BannerCover* cover) { return cover->coversItem(item); });
}

bool BannerCover::coversItem(const QQuickItem* item) const
{
    if (!item || !covering_ || !page_ || !isVisible() || item->window() != window() || !liesWithin(item, page_)
        || liesWithin(item, this)) {
        return false;
    }
    // What shows of the item: a part clipped away (scrolled out of its view) is covered by nothing.
    QRectF shown = sceneBox(item);
    for (const QQuickItem* above = item->parentItem(); above; above = above->parentItem()) {
        if (above->clip()) {
            shown &= sceneBox(above);
        }
    }
    const QRectF overlap = sceneBox(this) & shown;
    return overlap.width() > 0 && overlap.height() > 0;
}

void BannerCover::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        watchKeys(value.window);
    }
}

void BannerCover::watchKeys(QQuickWindow* window)
{
    keys_.watch(covering_ ? window : nullptr);
}

bool BannerCover::eventFilter(QObject* watched, QEvent* event)
{
    if (!keys_.isKeyOf(watched, event)) {
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        return false;
    }
    QQuickItem* focused = keys_.window()->activeFocusItem();
    if (!focused) {
        return false;
    }
    const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
    // Qt Quick's own move, unless it would end under the banner.
    QQuickItem* const first = focused->nextItemInFocusChain(forward);
    if (!first || !coversItem(first)) {
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        BusyPart::tabOn(focused, forward);
    }
    return true;
}

} // namespace qst
