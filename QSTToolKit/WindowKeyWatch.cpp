#include "QSTToolKit/WindowKeyWatch.h"

#include <QEvent>

namespace qst {

void WindowKeyWatch::watch(QQuickWindow* window)
{
    if (window_ == window) {
        return;
    }
    if (window_) {
        window_->removeEventFilter(filter_);
    }
    window_ = window;
    if (window_) {
        window_->installEventFilter(filter_);
    }
}

bool WindowKeyWatch::isKeyOf(const QObject* watched, const QEvent* event) const
{
    return window_ && watched == window_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease);
}

} // namespace qst
