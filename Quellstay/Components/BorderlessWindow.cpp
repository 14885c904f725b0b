#include "Quellstay/Components/BorderlessWindow.h"

#include "QSTPlatform/linux/X11Compositing.h"
#include "QSTShared/Log.h"
#include "QSTToolKit/TKColor.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSurfaceFormat>

namespace qst {

BorderlessWindow::BorderlessWindow(QQuickItem* parent) : QQuickItem(parent), child_(std::make_unique<QQuickWindow>())
{
    child_->setFlags(Qt::Tool | Qt::FramelessWindowHint);
    // Clear where the desktop blends windows, opaque where it does not, as a TKWindow.
    QSurfaceFormat surface = child_->format();
    if (desktopBlendsTranslucentWindows()) {
        surface.setAlphaBufferSize(8);
        child_->setColor(Qt::transparent);
    } else {
        surface.setAlphaBufferSize(0);
        child_->setColor(TKColor::gray1());
    }
    child_->setFormat(surface);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &BorderlessWindow::applicationStateChanged);
    QCoreApplication::instance()->installEventFilter(this);
}

BorderlessWindow::~BorderlessWindow()
{
    QCoreApplication::instance()->removeEventFilter(this);
    if (fadeOut_) {
        fadeOut_->stop();
    }
    delete contentItem_.data();
}

void BorderlessWindow::setWantsWindow(bool value)
{
    if (wantsWindow_ == value) {
        return;
    }
    wantsWindow_ = value;
    emit isVisibleChanged();
    updateWindow();
}

void BorderlessWindow::setBehavior(Behavior value)
{
    if (behavior_ == value) {
        return;
    }
    behavior_ = value;
    emit behaviorChanged();
}

void BorderlessWindow::setAnchor(QPointF value)
{
    if (anchor_ == value) {
        return;
    }
    anchor_ = value;
    emit anchorChanged();
    updateWindow();
}

void BorderlessWindow::setWindowAnchor(QPointF value)
{
    if (windowAnchor_ == value) {
        return;
    }
    windowAnchor_ = value;
    emit windowAnchorChanged();
    updateWindow();
}

void BorderlessWindow::setWindowOffset(QPointF value)
{
    if (windowOffset_ == value) {
        return;
    }
    windowOffset_ = value;
    emit windowOffsetChanged();
    updateWindow();
}

void BorderlessWindow::setContent(QQmlComponent* value)
{
    if (content_ == value) {
        return;
    }
    content_ = value;
    emit contentChanged();
    if (complete_) {
        buildContent();
        updateWindow();
    }
}

void BorderlessWindow::componentComplete()
{
    QQuickItem::componentComplete();
    complete_ = true;
    buildContent();
    updateWindow();
}

void BorderlessWindow::buildContent()
{
    delete contentItem_.data();
    contentItem_ = nullptr;
    if (!content_) {
        return;
    }
    // In the context where the content was written, so that it sees the ids around it.
    QQmlContext* context = content_->creationContext() ? content_->creationContext() : qmlContext(this);
    QObject* created = content_->create(context);
    auto* item = qobject_cast<QQuickItem*>(created);
    if (!item) {
        QST_LOG_ERROR("Borderless window content is not an item: {}", content_->errorString());
        delete created;
        return;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParentItem(child_->contentItem());
    contentItem_ = item;
    connect(item, &QQuickItem::widthChanged, this, &BorderlessWindow::fitToContent);
    connect(item, &QQuickItem::heightChanged, this, &BorderlessWindow::fitToContent);
    fitToContent();
}

void BorderlessWindow::fitToContent()
{
    if (!contentItem_) {
        return;
    }
    const QSize size = QSizeF(contentItem_->width(), contentItem_->height()).toSize();
    if (size.isValid() && size != child_->size()) {
        child_->resize(size);
        place();
    }
}

void BorderlessWindow::updateWindow()
{
    if (!complete_) {
        return;
    }
    syncVisibility();
    place();
}

void BorderlessWindow::syncVisibility()
{
    const bool shown = child_->isVisible() || hiddenWhileInactive_;
    if (wantsWindow_ && fadeOut_) {
        // Wanted again while fading out: stay.
        QPropertyAnimation* animation = fadeOut_;
        fadeOut_ = nullptr;
        animation->stop();
        child_->setOpacity(1.0);
        return;
    }
    if (wantsWindow_ == shown) {
        return;
    }
    if (wantsWindow_) {
        if (QQuickWindow* host = window()) {
            child_->setTransientParent(host);
        }
        child_->setOpacity(1.0);
        child_->show();
        child_->raise();
        child_->requestActivate();
        return;
    }
    if (hiddenWhileInactive_) {
        hiddenWhileInactive_ = false;
        child_->setTransientParent(nullptr);
        return;
    }
    if (fadeOut_) {
        return;
    }
    auto* animation = new QPropertyAnimation(child_.get(), "opacity", this);
    animation->setDuration(100);
    animation->setEasingCurve(QEasingCurve::InQuad);
    animation->setEndValue(0.0);
    connect(animation, &QPropertyAnimation::finished, this, [this] {
        fadeOut_ = nullptr;
        child_->hide();
        child_->setTransientParent(nullptr);
    });
    fadeOut_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void BorderlessWindow::place()
{
    QQuickWindow* host = window();
    if (!complete_ || !host) {
        return;
    }
    // All in global coordinates, y growing downwards.
    const QPointF topLeft = mapToGlobal(QPointF(0, 0));
    const QRectF anchorRect(topLeft, QSizeF(width(), height()));
    const QPointF anchorPoint(
        anchorRect.x() + anchor_.x() * anchorRect.width(), anchorRect.y() + anchor_.y() * anchorRect.height());
    const QRectF frame = child_->geometry();
    const QPointF pinned(frame.x() + windowAnchor_.x() * frame.width(), frame.y() + windowAnchor_.y() * frame.height());
    const QPointF target = anchorPoint + windowOffset_;
    const QPoint displacement = (target - pinned).toPoint();
    if (!displacement.isNull()) {
        child_->setPosition(child_->position() + displacement);
    }
}

void BorderlessWindow::itemChange(ItemChange change, const ItemChangeData& data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange) {
        watchHostWindow(data.window);
        updateWindow();
    }
}

void BorderlessWindow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    place();
}

void BorderlessWindow::watchHostWindow(QQuickWindow* host)
{
    for (const QMetaObject::Connection& connection : hostConnections_) {
        disconnect(connection);
    }
    hostConnections_.clear();
    if (!host) {
        return;
    }
    hostConnections_.append(connect(host, &QWindow::xChanged, this, &BorderlessWindow::place));
    hostConnections_.append(connect(host, &QWindow::yChanged, this, &BorderlessWindow::place));
    // Ancestors of the anchor item may move without telling it; every frame catches that.
    hostConnections_.append(connect(host, &QQuickWindow::afterAnimating, this, &BorderlessWindow::place));
}

void BorderlessWindow::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive) {
        if (hiddenWhileInactive_) {
            hiddenWhileInactive_ = false;
            if (wantsWindow_) {
                child_->show();
                child_->raise();
                place();
            }
        }
        return;
    }
    if (child_->isVisible() && !fadeOut_) {
        hiddenWhileInactive_ = true;
        child_->hide();
    }
}

bool BorderlessWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress || !watched->isWindowType()) {
        return false;
    }
    if (behavior_ == Behavior::ApplicationDefined || !child_->isVisible() || !wantsWindow_) {
        return false;
    }
    auto* eventWindow = static_cast<QWindow*>(watched);
    if (eventWindow == child_.get()) {
        return false;
    }
    if (behavior_ == Behavior::Semitransient && eventWindow == child_->transientParent()) {
        return false;
    }
    setWantsWindow(false);
    return true;
}

} // namespace qst
