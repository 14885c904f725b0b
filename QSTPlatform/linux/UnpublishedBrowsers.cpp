#include "QSTPlatform/linux/UnpublishedBrowsers.h"

#include "QSTShared/Log.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>

namespace qst {

namespace {

// "A", "A and B", "A, B and C".
QString spokenList(const QStringList& names)
{
    if (names.size() < 2) {
        return names.value(0);
    }
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

} // namespace

UnpublishedBrowsers::Notify UnpublishedBrowsers::desktopNotices(QDBusConnection bus)
{
    // Said once for the life of the process: the notices are the desktop's, not ours to retry.
    auto warned = std::make_shared<bool>(false);
    return [bus, warned](const QString& summary, const QString& body) {
        QDBusMessage request = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("Notify"));
        // Application, replaced notice, icon, title, text, actions, hints, time shown (-1: the
        // desktop's choice).
        request << QStringLiteral("Quellstay") << uint(0) << QString() << summary << body << QStringList()
                << QVariantMap() << qint32(-1);
        QDBusConnection connection = bus;
        auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(request, 5000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [warned, summary](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            if (done->isError() && !*warned) {
                *warned = true;
                QST_LOG_WARNING(
                    "The desktop shows no notices ({}): \"{}\" was not shown", done->error().name(), summary);
            }
        });
    };
}

bool UnpublishedBrowsers::processIsRunning(qint64 process)
{
    return process > 0 && (::kill(pid_t(process), 0) == 0 || errno == EPERM);
}

UnpublishedBrowsers::UnpublishedBrowsers(Notify notify, IsRunning isRunning, QObject* parent)
    : QObject(parent), notify_(std::move(notify)), isRunning_(std::move(isRunning))
{
    refresh_.setInterval(kRefreshIntervalMs);
    refresh_.setTimerType(Qt::CoarseTimer);
    connect(&refresh_, &QTimer::timeout, this, &UnpublishedBrowsers::refresh);
}

void UnpublishedBrowsers::add(const RunningApplication& browser)
{
    // A process is told of once while it runs. Once it has ended it is forgotten: the system
    // may give its number to a browser started later, which is told of in its turn.
    const bool listed = std::any_of(browsers_.cbegin(), browsers_.cend(),
        [&](const RunningApplication& known) { return known.processIdentifier == browser.processIdentifier; });
    if (browser.processIdentifier <= 0 || listed) {
        return;
    }
    browsers_.append(browser);
    refresh_.start();
    if (notify_) {
        const QStringList name { browser.localizedName.value_or(
            browser.bundleIdentifier.value_or(QStringLiteral("A browser"))) };
        notify_(noticeTitle(name), noticeText(name));
    }
    emit changed();
}

void UnpublishedBrowsers::refresh()
{
    const qsizetype before = browsers_.size();
    browsers_.removeIf([this](const RunningApplication& browser) { return !isRunning_(browser.processIdentifier); });
    if (browsers_.isEmpty()) {
        refresh_.stop();
    }
    if (browsers_.size() != before) {
        emit changed();
    }
}

QStringList UnpublishedBrowsers::names() const
{
    QStringList names;
    for (const RunningApplication& browser : browsers_) {
        const QString name
            = browser.localizedName.value_or(browser.bundleIdentifier.value_or(QStringLiteral("A browser")));
        if (!names.contains(name)) {
            names.append(name);
        }
    }
    return names;
}

QString UnpublishedBrowsers::noticeTitle(const QStringList& names)
{
    if (names.isEmpty()) {
        return {};
    }
    return QStringLiteral("Restart %1 once").arg(spokenList(names));
}

QString UnpublishedBrowsers::noticeText(const QStringList& names)
{
    if (names.isEmpty()) {
        return {};
    }
    if (names.size() == 1) {
        return QStringLiteral("%1 was started before accessibility was switched on, so Quellstay cannot read its tabs "
                              "and website rules do not hold in it. Quit %1 and start it again once.")
            .arg(names.constFirst());
    }
    return QStringLiteral("%1 were started before accessibility was switched on, so Quellstay cannot read their "
                          "tabs and website rules do not hold in them. Quit them and start them again once.")
        .arg(spokenList(names));
}

} // namespace qst
