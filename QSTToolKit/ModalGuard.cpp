#include "QSTToolKit/ModalGuard.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <utility>

namespace qst {

namespace {

constexpr const char* kGuardName = "qst_modalGuard";

// A popup's item is a child of the window's overlay; its QObject parent is the popup.
const QObject* popupOf(const QQuickItem* item)
{
    return item->inherits("QQuickPopupItem") ? item->parent() : nullptr;
}

} // namespace

ModalGuard* ModalGuard::install(QQuickWindow* window)
{
    if (!window) {
        return nullptr;
    }
    if (auto* existing = window->findChild<ModalGuard*>(QLatin1String(kGuardName), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new ModalGuard(window);
}

ModalGuard::ModalGuard(QQuickWindow* window) : QObject(window), window_(window)
{
    setObjectName(QLatin1String(kGuardName));
    // The overlay is made with the first popup: look for it whenever the window's content changes.
    // Every change is looked at once the event loop comes back (queued): the window's items also
    // change while the window goes, when they may no longer be asked anything.
    connect(
        window_->contentItem(), &QQuickItem::childrenChanged, this, &ModalGuard::watchContent, Qt::QueuedConnection);
    watchContent();
}

void ModalGuard::watchContent()
{
    // None while the window goes.
    QQuickItem* content = window_->contentItem();
    if (!content) {
        return;
    }
    for (QQuickItem* child : content->childItems()) {
        if (child->inherits("QQuickOverlay")) {
            if (child != overlay_) {
                watchOverlay(child);
            }
            break;
        }
    }
    update();
}

void ModalGuard::watchOverlay(QQuickItem* overlay)
{
    for (const auto& connection : overlayConnections_) {
        disconnect(connection);
    }
    overlayConnections_.clear();
    overlay_ = overlay;
    overlayConnections_.append(
        connect(overlay, &QQuickItem::childrenChanged, this, &ModalGuard::watchPopups, Qt::QueuedConnection));
    watchPopups();
}

void ModalGuard::watchPopups()
{
    if (!window_->contentItem() || !overlay_) {
        return;
    }
    // A popup's item joins the overlay when the popup opens: follow its showing and hiding.
    for (QQuickItem* child : overlay_->childItems()) {
        if (child->inherits("QQuickPopupItem") && !watched_.contains(child)) {
            watched_.insert(child);
            connect(child, &QQuickItem::visibleChanged, this, &ModalGuard::update, Qt::QueuedConnection);
            connect(child, &QQuickItem::zChanged, this, &ModalGuard::update, Qt::QueuedConnection);
            connect(child, &QObject::destroyed, this, [this, child] { watched_.remove(child); });
            if (QObject* popup = child->parent()) {
                connect(popup, SIGNAL(modalChanged()), this, SLOT(update()), Qt::QueuedConnection);
                // Sent as the popup starts to open or to close, before its transition: a popup
                // stays visible through its exit transition, and is known to close from then on.
                connect(popup, SIGNAL(aboutToShow()), this, SLOT(popupOpens()));
                connect(popup, SIGNAL(aboutToHide()), this, SLOT(popupCloses()));
                connect(popup, &QObject::destroyed, this, [this, popup] { closing_.remove(popup); });
            }
        }
    }
    update();
}

void ModalGuard::popupOpens()
{
    closing_.remove(sender());
    QMetaObject::invokeMethod(this, &ModalGuard::update, Qt::QueuedConnection);
}

void ModalGuard::popupCloses()
{
    closing_.insert(sender());
    QMetaObject::invokeMethod(this, &ModalGuard::update, Qt::QueuedConnection);
}

bool ModalGuard::isModalPopupShowing(const QQuickItem* item) const
{
    const QObject* popup = item->isVisible() ? popupOf(item) : nullptr;
    // A popup that closes is out of the way at once, while its item still shows its exit
    // transition.
    return popup && popup->property("modal").toBool() && !closing_.contains(popup);
}

void ModalGuard::update()
{
    if (!window_->contentItem()) {
        return;
    }
    QQuickItem* top = nullptr;
    if (overlay_) {
        for (QQuickItem* child : overlay_->childItems()) {
            if (isModalPopupShowing(child) && (!top || child->z() >= top->z())) {
                top = child;
            }
        }
    }
    // The popup on top may have gone without a word (destroyed with the page or the loader that
    // made it, which also clears `topmost_`): with none on top, whatever is still disabled is
    // given back. The same popup on top keeps what it took, and takes what came since (a page
    // made while it shows).
    if (!top || top != topmost_) {
        restore();
        topmost_ = top;
    }
    if (!top) {
        return;
    }
    const auto disable = [this](QQuickItem* item) {
        if (item->isEnabled()) {
            item->setEnabled(false);
            disabled_.append(item);
        }
    };
    // A popup that completes what is typed into a field (its "usableBehind" item) leaves that
    // field usable: along the way up from it, everything beside it is disabled instead.
    auto* usable = top->parent() ? top->parent()->property("usableBehind").value<QQuickItem*>() : nullptr;
    if (usable && usable->window() == window_) {
        for (QQuickItem* kept = usable; kept && kept->parentItem(); kept = kept->parentItem()) {
            for (QQuickItem* sibling : kept->parentItem()->childItems()) {
                if (sibling != kept && sibling != overlay_) {
                    disable(sibling);
                }
            }
        }
    } else {
        for (QQuickItem* child : window_->contentItem()->childItems()) {
            if (child != overlay_) {
                disable(child);
            }
        }
    }
    for (QQuickItem* child : overlay_->childItems()) {
        if (child != top && child->inherits("QQuickPopupItem")) {
            disable(child);
        }
    }
}

void ModalGuard::restore()
{
    for (const QPointer<QQuickItem>& item : std::as_const(disabled_)) {
        if (item) {
            item->setEnabled(true);
        }
    }
    disabled_.clear();
}

} // namespace qst
