#include "QSTNetwork/UserUnauthorizedNotifier.h"

#include <QCoreApplication>
#include <QThread>

namespace qst {

UserUnauthorizedNotifier& UserUnauthorizedNotifier::instance()
{
    static UserUnauthorizedNotifier* notifier = [] {
        auto* created = new UserUnauthorizedNotifier;
        if (auto* app = QCoreApplication::instance(); app && created->thread() != app->thread()) {
            created->moveToThread(app->thread());
        }
        return created;
    }();
    return *notifier;
}

void UserUnauthorizedNotifier::post(quint64 session)
{
    if (QThread::currentThread() == thread()) {
        emit userUnauthorized(session);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, session] { emit userUnauthorized(session); }, Qt::QueuedConnection);
}

void UserUnauthorizedNotifier::postTaken(quint64 session)
{
    if (QThread::currentThread() == thread()) {
        emit sessionTaken(session);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, session] { emit sessionTaken(session); }, Qt::QueuedConnection);
}

} // namespace qst
