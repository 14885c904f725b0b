#include "QSTPlatform/linux/AccessibilityBusStatus.h"

#include "QSTShared/Log.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace qst {

AccessibilityBusStatus::AccessibilityBusStatus(QDBusConnection bus, std::chrono::milliseconds timeout)
    : bus_(std::move(bus)), timeout_(timeout)
{
}

bool AccessibilityBusStatus::isEnabled() const
{
    if (!bus_.isConnected()) {
        QST_LOG_DEBUG("No session bus: the accessibility bus is off");
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const QDBusMessage reply = bus_.call(call, QDBus::Block, int(timeout_.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        QST_LOG_DEBUG("The accessibility bus did not answer: {}", reply.errorMessage());
        return false;
    }
    const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    return value.typeId() == QMetaType::Bool && value.toBool();
}

} // namespace qst
