#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace qst {

// Puts this application's own interface on the accessibility bus as soon as the bus is switched on
// ("IsEnabled" or "ScreenReaderEnabled" of "org.a11y.Status" on the session bus), and takes it off
// when both are switched off, whoever turns them: the permissions page's "Grant permission", a
// screen reader that starts, the desktop's settings. Qt 6.4's bridge to the bus reads the switch
// only when the bus launcher appears on the session bus, and loses the news that the bus's address
// was found on the X server's root window at its start, so an application started while the switch
// was off stayed off the bus until it was started again; here the bridge reads the switch again at
// each announced change and joins the bus when it is on, as later Qt releases do by themselves.
// Main thread only; made after the application object.
class AccessibilityBusJoin : public QObject {
    Q_OBJECT
public:
    explicit AccessibilityBusJoin(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

private slots:
    void statusChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
};

} // namespace qst
