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

// Has the bridge read the switch again, and joined the bus if the switch is on; false when it
// cannot be told (a platform without Qt's AT-SPI bridge).
bool readTheSwitchAgain()
{
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    auto* bridge = integration ? dynamic_cast<QSpiAccessibleBridge*>(integration->accessibility()) : nullptr;
    DBusConnection* connection = bridge ? bridge->*bridgeConnection() : nullptr;
    if (!connection || !QMetaObject::invokeMethod(connection, "serviceRegistered", Qt::DirectConnection)) {
        return false;
    }
    // The connection now counts itself on exactly when the switch is on. Where the bus launcher
    // publishes the bus's address on the X root window (AT_SPI_BUS, as on most X11 desktops), the
    // connection took it at its start, counted itself on whatever the switch said, and told the
    // bridge so before the bridge listened: the bridge stayed off the bus, and no later read of the
    // switch changed the connection's count. Here the bridge is told, once the connection is on and
    // connected to the bus.
    if (connection->isEnabled() && !bridge->isActive() && bridge->dBusConnection().isConnected()) {
        bridge->enabledChanged(true);
    }
    return true;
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
