#pragma once

// The switch of the accessibility bus on the session bus ("IsEnabled" of "org.a11y.Status" that
// the launcher "org.a11y.Bus" offers), turned as a screen reader turns it. For tests and
// benchmarks that run in a session bus of their own.

#include "Async.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <optional>

namespace qst::test {

class AccessibilityBusSwitch {
public:
    // The switch; none when no launcher answers.
    static std::optional<bool> get()
    {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(request("Get"), QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return std::nullopt;
        }
        return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
    }

    // Turns the switch and waits until the launcher reads it back.
    static bool set(bool enabled)
    {
        QDBusMessage call = request("Set");
        call << QVariant::fromValue(QDBusVariant(enabled));
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
        return reply.type() == QDBusMessage::ReplyMessage && waitUntil([&] { return get() == enabled; });
    }

private:
    static QDBusMessage request(const char* method)
    {
        QDBusMessage call
            = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.freedesktop.DBus.Properties"), QString::fromLatin1(method));
        call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
        return call;
    }
};

} // namespace qst::test
