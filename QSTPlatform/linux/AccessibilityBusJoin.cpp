#include "QSTPlatform/linux/AccessibilityBusJoin.h"

#include "QSTShared/Log.h"

#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
#include <QtGui/private/dbusconnection_p.h>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qspiaccessiblebridge_p.h>
#include <QtGui/qpa/qplatformintegration.h>
#define QST_BRIDGE_READS_THE_SWITCH_ONCE 1
#endif

#include <QDBusError>
#include <QGuiApplication>
#include <QMetaObject>

namespace qst {

namespace {

const QString kStatusInterfaceName = QStringLiteral("org.a11y.Status");

#ifdef QST_BRIDGE_READS_THE_SWITCH_ONCE
// Qt 6.4's bridge keeps its connection to the bus launcher in a private member; the connection's
// slot that reads the switch (and joins or leaves the bus by it) is reached by name. An explicit
// instantiation may name a private member: it hands the member's pointer out here.
using BridgeConnection = DBusConnection* QSpiAccessibleBridge::*;
BridgeConnection bridgeConnection();

template <BridgeConnection member> struct BridgeConnectionOf {
    friend BridgeConnection bridgeConnection() { return member; }
};
template struct BridgeConnectionOf<&QSpiAccessibleBridge::dbusConnection>;

// The bridge's connection to the bus launcher; none on a platform without Qt's AT-SPI bridge.
QObject* launcherConnection()
{
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    auto* bridge = integration ? dynamic_cast<QSpiAccessibleBridge*>(integration->accessibility()) : nullptr;
    return bridge ? bridge->*bridgeConnection() : nullptr;
}

// Has the bridge read the switch again; false when it cannot be told.
bool readTheSwitchAgain()
{
    QObject* connection = launcherConnection();
    return connection && QMetaObject::invokeMethod(connection, "serviceRegistered", Qt::DirectConnection);
}
#else
bool readTheSwitchAgain()
{
    return false;
}
#endif

} // namespace

AccessibilityBusJoin::AccessibilityBusJoin(QDBusConnection bus, QObject* parent) : QObject(parent)
{
    if (!bus.isConnected()) {
        return;
    }
    // By the launcher's well-known name: a launcher that starts (or starts again) later is heard too.
    // Qt's bridge is looked for only once the switch turns.
    if (!bus.connect(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), this,
            SLOT(statusChanged(QString, QVariantMap, QStringList)))) {
        QST_LOG_WARNING("The accessibility bus's switch can't be followed: {}", bus.lastError().message());
    }
}

void AccessibilityBusJoin::statusChanged(const QString& interface, const QVariantMap&, const QStringList&)
{
    if (interface != kStatusInterfaceName) {
        return;
    }
    if (!readTheSwitchAgain()) {
        QST_LOG_INFO("The accessibility bus was switched; this platform's interface does not follow it");
    }
}

} // namespace qst
