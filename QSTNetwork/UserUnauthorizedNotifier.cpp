#include "QSTNetwork/UserUnauthorizedNotifier.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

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

void UserUnauthorizedNotifier::postTaken(quint64 session, quint64 request)
{
    if (QThread::currentThread() == thread()) {
        emit sessionTaken(session, request);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, session, request] { emit sessionTaken(session, request); }, Qt::QueuedConnection);
}

namespace {
std::atomic<quint64> lastRequest { 0 };
}

quint64 UserUnauthorizedNotifier::numberRequest()
{
    return ++lastRequest;
}

quint64 UserUnauthorizedNotifier::lastRequestNumber()
{
    return lastRequest.load();
}

} // namespace qst
