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

void UserUnauthorizedNotifier::post()
{
    QMetaObject::invokeMethod(
        this, [this] { emit userUnauthorized(); }, Qt::QueuedConnection);
}

} // namespace qst
