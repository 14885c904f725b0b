#include "Quellstay/Components/TKWindow.h"

#include "QSTToolKit/ModalGuard.h"
#include "QSTToolKit/QmlModuleImportPath.h"

#include <QMouseEvent>
#include <QScreen>
#include <QSurfaceFormat>

namespace qst {

TKWindow::TKWindow()
{
    setUp();
}

TKWindow::TKWindow(QQmlEngine* engine) : QQuickView(engine, nullptr)
{
    setUp();
}

void TKWindow::setUp()
{
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    // A clear ground, so that rounded pages show rounded corners where a compositor blends them.
    QSurfaceFormat surface = format();
    surface.setAlphaBufferSize(8);
    setFormat(surface);
    setColor(Qt::transparent);
    setResizeMode(QQuickView::SizeRootObjectToView);
    resize(720, 480);
    if (QScreen* display = screen()) {
        const QRect available = display->availableGeometry();
        setPosition(
            available.x() + (available.width() - width()) / 2, available.y() + (available.height() - height()) / 2);
    }
    addQmlModuleImportPath(*engine());
    // Nothing behind an open sheet, dialog or list takes a press, from any input.
    ModalGuard::install(this);
}

TKWindow::~TKWindow() = default;

bool TKWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        if (dragStart_) {
            auto* move = static_cast<QMouseEvent*>(event);
            setPosition(dragWindowStart_ + (move->globalPosition() - *dragStart_).toPoint());
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (dragStart_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            dragStart_.reset();
            return true;
        }
        break;
    case QEvent::MouseButtonPress: {
        const bool delivered = QQuickView::event(event);
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton && !press->points().isEmpty()) {
            const QEventPoint& point = press->points().constFirst();
            if (!press->exclusiveGrabber(point) && press->passiveGrabbers(point).isEmpty()) {
                // No control took the press: the background drags the window, through the
                // window system when it can.
                press->accept();
                if (!startSystemMove()) {
                    dragStart_ = press->globalPosition();
                    dragWindowStart_ = position();
                }
                return true;
            }
        }
        return delivered;
    }
    default:
        break;
    }
    return QQuickView::event(event);
}

} // namespace qst
