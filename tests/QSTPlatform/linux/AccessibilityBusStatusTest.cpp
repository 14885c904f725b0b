#include "QSTPlatform/linux/AccessibilityBusStatus.h"

#include "Async.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace qst {
namespace {

// The bus launcher's status object, served from a thread of its own so that the test's blocking
// calls can be answered.
class StatusObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Status")
    Q_PROPERTY(bool IsEnabled READ isEnabled)
public:
    bool enabled = false;
    bool isEnabled() const { return enabled; }
};

// A private session bus with nothing activatable on it: the real launcher never starts.
class PrivateBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QFile config(folder.path() + QStringLiteral("/bus.conf"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                     "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:dir="
            + folder.path().toUtf8()
            + "</listen><auth>EXTERNAL</auth>"
              "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1") });
        if (!daemon.waitForStarted()) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
        QByteArray address;
        ASSERT_TRUE(test::waitUntil([&] {
            address += daemon.readAllStandardOutput();
            return address.contains('\n');
        }));
        address = address.trimmed();
        client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("qst-a11y-client")));
        service = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("qst-a11y-service")));
        ASSERT_TRUE(client->isConnected());
        ASSERT_TRUE(service->isConnected());
        thread.start();
        status.moveToThread(&thread);
    }

    void TearDown() override
    {
        if (service) {
            service->unregisterObject(QStringLiteral("/org/a11y/bus"));
            service->unregisterService(QStringLiteral("org.a11y.Bus"));
        }
        client.reset();
        service.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("qst-a11y-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("qst-a11y-service"));
        thread.quit();
        thread.wait();
        daemon.kill();
        daemon.waitForFinished();
    }

    void offerStatus(bool enabled)
    {
        status.enabled = enabled;
        ASSERT_TRUE(
            service->registerObject(QStringLiteral("/org/a11y/bus"), &status, QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(service->registerService(QStringLiteral("org.a11y.Bus")));
    }

    QTemporaryDir folder;
    QProcess daemon;
    std::unique_ptr<QDBusConnection> client;
    std::unique_ptr<QDBusConnection> service;
    QThread thread;
    StatusObject status;
};

TEST_F(PrivateBus, ReportsWhatTheBusLauncherSays)
{
    EXPECT_FALSE(AccessibilityBusStatus(*client).isEnabled()) << "no launcher on the bus";

    offerStatus(true);
    EXPECT_TRUE(AccessibilityBusStatus(*client).isEnabled());
    status.enabled = false;
    EXPECT_FALSE(AccessibilityBusStatus(*client).isEnabled());
}

TEST_F(PrivateBus, AHungLauncherCountsAsOffAfterTheTimeOut)
{
    offerStatus(true);
    QSemaphore release;
    QMetaObject::invokeMethod(&status, [&] { release.acquire(); });

    EXPECT_FALSE(AccessibilityBusStatus(*client, std::chrono::milliseconds(200)).isEnabled());
    release.release();
    EXPECT_TRUE(AccessibilityBusStatus(*client).isEnabled());
}

TEST_F(PrivateBus, EveryTurnOfTheSwitchIsHeard)
{
    offerStatus(true);
    AccessibilityBusWatch watch { AccessibilityBusStatus(*client) };
    ASSERT_TRUE(watch.isWatching());
    QSignalSpy switched(&watch, &AccessibilityBusWatch::switched);
    const auto announce = [&](const QString& interface, const QVariantMap& changed, const QStringList& invalidated) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
        signal << interface << changed << invalidated;
        ASSERT_TRUE(service->send(signal));
    };

    // Another interface's properties, then the switch turned off.
    announce(QStringLiteral("org.a11y.Other"), { { QStringLiteral("IsEnabled"), true } }, {});
    announce(QStringLiteral("org.a11y.Status"), { { QStringLiteral("IsEnabled"), false } }, {});
    ASSERT_TRUE(test::waitUntil([&] { return switched.count() >= 1; }));
    EXPECT_FALSE(switched.at(0).at(0).toBool());

    // Only said to be stale: the switch is asked again.
    status.enabled = true;
    announce(QStringLiteral("org.a11y.Status"), {}, { QStringLiteral("IsEnabled") });
    ASSERT_TRUE(test::waitUntil([&] { return switched.count() >= 2; }));
    EXPECT_TRUE(switched.at(1).at(0).toBool());
    EXPECT_EQ(switched.count(), 2) << "the other interface's announcement counted";
}

TEST(AccessibilityBusWithoutBus, IsOffAndNotWatched)
{
    EXPECT_FALSE(AccessibilityBusWatch(AccessibilityBusStatus(QDBusConnection(QStringLiteral("qst-not-connected"))))
                     .isWatching());
}

TEST(AccessibilityBusWithoutBus, IsOff)
{
    EXPECT_FALSE(AccessibilityBusStatus(QDBusConnection(QStringLiteral("qst-not-connected"))).isEnabled());
}

} // namespace
} // namespace qst

#include "AccessibilityBusStatusTest.moc"
