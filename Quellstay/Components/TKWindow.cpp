#include "Quellstay/Components/TKWindow.h"

#include "QSTToolKit/ModalGuard.h"
#include "QSTToolKit/QmlModuleImportPath.h"
#include "QSTToolKit/TKWindowHeader/WindowControls.h"

#include <QMouseEvent>
#include <QScreen>
#include <QSurfaceFormat>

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
    case QEvent::MouseButtonPress: {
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
    default:
        break;
    }
    return QQuickView::event(event);
}

} // namespace qst
