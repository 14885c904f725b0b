#pragma once

// The switches of the accessibility bus on the session bus ("IsEnabled" and "ScreenReaderEnabled"
// of "org.a11y.Status" that the launcher "org.a11y.Bus" offers), turned as the desktop's settings
// or a screen reader turn them. For tests and benchmarks that run in a session bus of their own.

#include "Async.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <optional>

namespace qst::test {

class AccessibilityBusSwitch {
public:
    // "IsEnabled": the bus is on (an application's "Grant permission", the desktop's settings).
    // "ScreenReaderEnabled": a screen reader runs (the launcher then turns "IsEnabled" on too).
    enum class Switch { enabled, screenReader };

    // The switch; none when no launcher answers.
    static std::optional<bool> get(Switch which = Switch::enabled)
    {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(request("Get", which), QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return std::nullopt;
        }
        return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
    }

    // Turns the switch and waits until the launcher reads it back.
    static bool set(bool enabled, Switch which = Switch::enabled)
    {
        QDBusMessage call = request("Set", which);
        call << QVariant::fromValue(QDBusVariant(enabled));
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
        return reply.type() == QDBusMessage::ReplyMessage
            && waitUntil([&] { return get(which) == enabled; }, kHangBound);
    }

    // Turns the switch on while it lives, and back as it was when it goes: for a program that
    // needs the bus on throughout. isOn() is false when no launcher answers.
    class TurnedOn {
    public:
        TurnedOn() : before_(get()), on_(before_ && set(true)) { }
        ~TurnedOn()
        {
            if (before_) {
                set(*before_);
            }
        }
        TurnedOn(const TurnedOn&) = delete;
        TurnedOn& operator=(const TurnedOn&) = delete;

        bool isOn() const { return on_; }

    private:
        std::optional<bool> before_;
        bool on_;
    };

private:
    static QDBusMessage request(const char* method, Switch which)
    {
        QDBusMessage call
            = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.freedesktop.DBus.Properties"), QString::fromLatin1(method));
        call << QStringLiteral("org.a11y.Status")
             << (which == Switch::enabled ? QStringLiteral("IsEnabled") : QStringLiteral("ScreenReaderEnabled"));
        return call;
    }
};

} // namespace qst::test
