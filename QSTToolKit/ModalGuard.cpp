#include "QSTToolKit/ModalGuard.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <utility>

namespace qst {

namespace {

constexpr const char* kGuardName = "qst_modalGuard";

bool isModalPopupShowing(const QQuickItem* item)
{
    // A popup's item is a child of the window's overlay; its QObject parent is the popup.
    if (!item->isVisible() || !item->inherits("QQuickPopupItem") || !item->parent()) {
        return false;
    }
    // A popup that closes is no longer visible as a popup, while its item still shows its exit
    // transition: what lies behind it is in reach again at once.
    const QObject* popup = item->parent();
    return popup->property("modal").toBool() && popup->property("visible").toBool();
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
                // Sent as the popup starts to close, before its exit transition.
                connect(popup, SIGNAL(aboutToHide()), this, SLOT(update()), Qt::QueuedConnection);
            }
        }
    }
    update();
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
    if (top == topmost_) {
        return;
    }
    restore();
    topmost_ = top;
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
