#include "QSTToolKit/PersonInput.h"

#include <QCoreApplication>
#include <QEvent>

namespace qst {

PersonInput::PersonInput(QObject* parent) : QObject(parent)
{
}

void PersonInput::watch()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (instance_ || !application) {
        return;
    }
    instance_ = new PersonInput(application);
    application->installEventFilter(instance_);
    QObject::connect(instance_, &QObject::destroyed, [] { instance_ = nullptr; });
}

bool PersonInput::isBeingAnswered()
{
    return requests_ > 0 || (instance_ && instance_->handling_);
}

PersonInput::Request::Request()
{
    ++requests_;
}

PersonInput::Request::~Request()
{
    --requests_;
}

bool PersonInput::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
        // Only what the window system delivers: the application's own events are no one's input.
        if (event->spontaneous() && !handling_) {
            handling_ = true;
            // What the event leads to runs while it is handled; the mark ends after that.
            QMetaObject::invokeMethod(
                this, [this] { handling_ = false; }, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qst
