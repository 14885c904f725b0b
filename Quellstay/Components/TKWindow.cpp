#include "Quellstay/Components/TKWindow.h"

#include "QSTPlatform/linux/X11Compositing.h"
#include "QSTToolKit/ModalGuard.h"
#include "QSTToolKit/PersonInput.h"
#include "QSTToolKit/QmlModuleImportPath.h"
#include "QSTToolKit/TKColor.h"
#include "QSTToolKit/TKWindowHeader/WindowControls.h"

#include <QCoreApplication>
#include <QExposeEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSurfaceFormat>
#include <QWheelEvent>

namespace qst {

TKWindow::TKWindow() : drag_(WindowControls::application())
{
    setUp();
}

TKWindow::TKWindow(QQmlEngine* engine) : QQuickView(engine, nullptr), drag_(WindowControls::application())
{
    setUp();
}

void TKWindow::setUp()
{
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    // Where the desktop blends windows, a clear ground: rounded pages show rounded corners. Where it
    // does not (X11 without a compositing manager), an opaque window: the X server puts its frames
    // on the screen itself, so that the screen and every picture of it (screenshots, screen
    // sharing) show the same; its pages draw square corners on the window's colour. Decided once,
    // as the window is made: its visual cannot change while it exists.
    QSurfaceFormat surface = format();
    if (desktopBlendsTranslucentWindows()) {
        surface.setAlphaBufferSize(8);
        setColor(Qt::transparent);
    } else {
        surface.setAlphaBufferSize(0);
        setColor(TKColor::gray1());
    }
    setFormat(surface);
    setResizeMode(QQuickView::SizeRootObjectToView);
    pageScroll_ = new PageScroll(*this);
    // Each new page is laid out at the page size and shown from its top left corner.
    connect(this, &QQuickView::statusChanged, this, [this](QQuickView::Status status) {
        if (status == QQuickView::Ready) {
            pageScroll_->scrollTo(QPoint());
            pageScroll_->layOut();
        }
    });
    resize(720, 480);
    if (QScreen* display = screen()) {
        const QRect available = display->availableGeometry();
        setPosition(
            available.x() + (available.width() - width()) / 2, available.y() + (available.height() - height()) / 2);
    }
    addQmlModuleImportPath(*engine());
    // Nothing behind an open sheet, dialog or list takes a press, from any input.
    ModalGuard::install(this);
    // A window that becomes active has been brought to the front: it draws a frame, so that the
    // screen shows its picture there. Without a compositing manager the X server shows a window
    // with an alpha channel from the frames it draws; one drawn while it lay under another window
    // and raised since would show what lay over it until its next frame.
    connect(this, &QWindow::activeChanged, this, [this] {
        if (isActive()) {
            QMetaObject::invokeMethod(this, &TKWindow::redrawWhole, Qt::QueuedConnection);
        }
    });
}

void TKWindow::redrawWhole()
{
    if (!isExposed()) {
        return;
    }
    // As for an expose of all of it: a frame drawn whole, and all of it put on the screen (a frame
    // asked by update() puts only what changed there).
    QExposeEvent expose(QRegion(QRect(QPoint(), size())));
    QCoreApplication::sendEvent(this, &expose);
}

TKWindow::~TKWindow() = default;

namespace {

bool liesWithin(const QQuickItem* outer, const QQuickItem* item)
{
    for (const QQuickItem* above = item; above; above = above->parentItem()) {
        if (above == outer) {
            return true;
        }
    }
    return false;
}

// Draws the ring of a control that holds the focus without it (a Qt Quick control shows it for
// the keyboard's focus reasons); false when `item` draws none of its own.
bool drawFocusRing(QQuickItem& item)
{
    const QMetaObject* meta = item.metaObject();
    if (meta->indexOfProperty("visualFocus") < 0 || meta->indexOfProperty("focusReason") < 0
        || item.property("visualFocus").toBool()) {
        return false;
    }
    item.setProperty("focusReason", QVariant::fromValue(Qt::TabFocusReason));
    return item.property("visualFocus").toBool();
}

// Whether `item` is one of the window's own controls (its header's minimise and close), which a
// new page does not start its focus on.
bool isWindowControl(const QQuickItem* item)
{
    for (const QQuickItem* above = item; above; above = above->parentItem()) {
        if (above->property("holdsWindowControls").toBool()) {
            return true;
        }
    }
    return false;
}

bool isModifier(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
        || key == Qt::Key_AltGr;
}

} // namespace

void TKWindow::focusFirstControl(const QVariantMap& kept)
{
    undrawnFocus_.clear();
    QQuickItem* page = rootObject();
    if (!page) {
        return;
    }
    // The control the person left in the last window of this page, where it is found again (never
    // the window's own controls: a click on Close window leaves the focus there).
    const ModalGuard* guard = ModalGuard::of(this);
    if (QQuickItem* left = guard ? guard->findKept(kept) : nullptr; left && !isWindowControl(left)) {
        left->forceActiveFocus(Qt::ActiveWindowFocusReason);
        undrawnFocus_ = left;
        return;
    }
    // What the page focused itself (while it was made, before it was in the window, or since).
    QQuickItem* focused = contentItem()->scopedFocusItem();
    if (focused && focused != page && liesWithin(page, focused)) {
        return;
    }
    // The page's first control in the Tab chain, after the window's own controls when they come
    // first; those only when the page has none.
    QQuickItem* first = nullptr;
    QQuickItem* windowControl = nullptr;
    for (QQuickItem* next = page->nextItemInFocusChain(true);
         next && next != page && next != windowControl && liesWithin(page, next);
         next = next->nextItemInFocusChain(true)) {
        if (!isWindowControl(next)) {
            first = next;
            break;
        }
        if (!windowControl) {
            windowControl = next;
        }
    }
    if (!first) {
        first = windowControl;
    }
    if (!first) {
        return;
    }
    first->forceActiveFocus(Qt::ActiveWindowFocusReason);
    undrawnFocus_ = first;
}

QVariantMap TKWindow::keptFocus() const
{
    const ModalGuard* guard = ModalGuard::of(this);
    return guard ? guard->keptFocus() : QVariantMap();
}

void TKWindow::resizeEvent(QResizeEvent* event)
{
    // The page's size is the page scroll's to set, not the view's.
    QQuickWindow::resizeEvent(event);
    pageScroll_->layOut();
}

bool TKWindow::event(QEvent* event)
{
    // What the person's key, click or touch leads to, while the window handles it, answers them.
    const PersonInput::Delivery delivery(*event);
    switch (event->type()) {
    case QEvent::MouseMove:
        if (drag_.isActive()) {
            auto* move = static_cast<QMouseEvent*>(event);
            if (drag_.move(move->globalPosition(), move->buttons())) {
                return true;
            }
        }
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && drag_.release()) {
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (undrawnFocus_ && !isModifier(static_cast<QKeyEvent*>(event)->key())) {
            QQuickItem* first = undrawnFocus_;
            undrawnFocus_.clear();
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (activeFocusItem() == first && drawFocusRing(*first) && (key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
                return true;
            }
        }
        break;
    case QEvent::MouseButtonPress: {
        undrawnFocus_.clear();
        const bool delivered = QQuickView::event(event);
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton && !press->points().isEmpty()) {
            const QEventPoint& point = press->points().constFirst();
            if (!press->exclusiveGrabber(point) && press->passiveGrabbers(point).isEmpty()) {
                // No control took the press: a drag from here moves the window.
                press->accept();
                drag_.press(*this, press->globalPosition());
                return true;
            }
        }
        return delivered;
    }
    case QEvent::Wheel: {
        // What no control of the page takes scrolls the page.
        const bool delivered = QQuickView::event(event);
        if (!event->isAccepted() && pageScroll_->scrollByWheel(*static_cast<QWheelEvent*>(event))) {
            event->accept();
            return true;
        }
        return delivered;
    }
    default:
        break;
    }
    return QQuickView::event(event);
}

} // namespace qst
