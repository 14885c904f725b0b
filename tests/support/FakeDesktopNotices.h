#pragma once

// The desktop's notice service ("org.freedesktop.Notifications" on the session bus) as a test
// plays it: it takes every "Notify" and keeps its title and text. It has a connection of its own,
// so that a notice sent from this process travels over the bus as any other. For tests that run
// in a session bus of their own, one at a time.

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>

namespace qst::test {

class FakeDesktopNotices : public QDBusVirtualObject {
public:
    struct Notice {
        QString application;
        QString summary;
        QString body;

        bool operator==(const Notice&) const = default;
    };

    FakeDesktopNotices() : connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName()))
    {
        ok_ = connection_.isConnected() && connection_.registerService(service())
            && connection_.registerVirtualObject(path(), this);
    }

    ~FakeDesktopNotices() override
    {
        connection_.unregisterObject(path());
        connection_.unregisterService(service());
        QDBusConnection::disconnectFromBus(connectionName());
    }

    FakeDesktopNotices(const FakeDesktopNotices&) = delete;
    FakeDesktopNotices& operator=(const FakeDesktopNotices&) = delete;

    // Whether it took the service's name on the bus.
    bool ok() const { return ok_; }

    QList<Notice> notices() const
    {
        const QMutexLocker lock(&mutex_);
        return notices_;
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != service() || message.member() != QLatin1String("Notify")) {
            return false;
        }
        const QList<QVariant> arguments = message.arguments();
        if (message.signature() != QLatin1String("susssasa{sv}i")) {
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("wrong signature")));
            return true;
        }
        uint id = 0;
        {
            const QMutexLocker lock(&mutex_);
            notices_.append({ arguments[0].toString(), arguments[3].toString(), arguments[4].toString() });
            id = uint(notices_.size());
        }
        connection.send(message.createReply(QVariant::fromValue(id)));
        return true;
    }

private:
    static QString connectionName() { return QStringLiteral("qst-fake-desktop-notices"); }
    static QString service() { return QStringLiteral("org.freedesktop.Notifications"); }
    static QString path() { return QStringLiteral("/org/freedesktop/Notifications"); }

    QDBusConnection connection_;
    bool ok_ = false;
    mutable QMutex mutex_;
    QList<Notice> notices_;
};

} // namespace qst::test
