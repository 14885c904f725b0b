#include "QSTPlatform/linux/AccessibilityBusStatus.h"

#include "QSTShared/Log.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>

namespace qst {

namespace {

const QString kA11yBusService = QStringLiteral("org.a11y.Bus");
const QString kA11yBusPath = QStringLiteral("/org/a11y/bus");
const QString kA11yStatusInterface = QStringLiteral("org.a11y.Status");
const QString kA11yEnabledProperty = QStringLiteral("IsEnabled");

} // namespace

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
    QDBusMessage call = QDBusMessage::createMethodCall(
        kA11yBusService, kA11yBusPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << kA11yStatusInterface << kA11yEnabledProperty;
    const QDBusMessage reply = bus_.call(call, QDBus::Block, int(timeout_.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        QST_LOG_DEBUG("The accessibility bus did not answer: {}", reply.errorMessage());
        return false;
    }
    const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    return value.typeId() == QMetaType::Bool && value.toBool();
}

AccessibilityBusWatch::AccessibilityBusWatch(AccessibilityBusStatus status, QObject* parent)
    : QObject(parent), status_(std::move(status))
{
    QDBusConnection bus = status_.bus();
    if (!bus.isConnected()) {
        return;
    }
    // By the launcher's well-known name: a launcher that starts (or starts again) later is heard too.
    watching_ = bus.connect(kA11yBusService, kA11yBusPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"), this, SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    if (!watching_) {
        QST_LOG_WARNING("The accessibility bus's switch can't be watched: {}", bus.lastError().message());
    }
}

std::optional<bool> AccessibilityBusWatch::switchIn(
    const QString& interface, const QVariantMap& changed, const QStringList& invalidated) const
{
    if (interface != kA11yStatusInterface) {
        return std::nullopt;
    }
    if (const auto found = changed.constFind(kA11yEnabledProperty); found != changed.constEnd()) {
        QVariant value = *found;
        if (value.canConvert<QDBusVariant>()) {
            value = value.value<QDBusVariant>().variant();
        }
        return value.typeId() == QMetaType::Bool && value.toBool();
    }
    if (invalidated.contains(kA11yEnabledProperty)) {
        return status_.isEnabled();
    }
    return std::nullopt;
}

void AccessibilityBusWatch::propertiesChanged(
    const QString& interface, const QVariantMap& changed, const QStringList& invalidated)
{
    if (const std::optional<bool> enabled = switchIn(interface, changed, invalidated)) {
        QST_LOG_INFO("The accessibility bus was switched {}", *enabled ? "on" : "off");
        emit switched(*enabled);
    }
}

} // namespace qst
