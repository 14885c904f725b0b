#include "Quellstay/Main/LogOutWaitNotice.h"

#include "Quellstay/Engine/QSTActivityService.h"

namespace qst {

LogOutWaitNotice::LogOutWaitNotice(const QSTActivityService& reports, QObject* parent)
    : QObject(parent), reports_(reports)
{
    connect(&reports_, &QSTActivityService::logOutWaitChanged, this, &LogOutWaitNotice::changed);
}

bool LogOutWaitNotice::isShown() const
{
    return reports_.isLogOutWaiting() && !reports_.queue().empty();
}

QString LogOutWaitNotice::text() const
{
    return isShown() ? textFor(reports_.queue().size()) : QString();
}

QString LogOutWaitNotice::textFor(std::size_t reports)
{
    if (reports == 1) {
        return QStringLiteral("Logging out: 1 activity report waits to reach Quellstay\u2019s service. You\u2019re "
                              "logged out as soon as it has.");
    }
    return QStringLiteral("Logging out: %1 activity reports wait to reach Quellstay\u2019s service. You\u2019re "
                          "logged out as soon as they have.")
        .arg(reports);
}

} // namespace qst
