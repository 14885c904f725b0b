// The real quellstay binary on the X server that scripts/test starts (openbox, trayer), against
// the fake service and the session's keyring.

#include "AccessibilityBusSwitch.h"
#include "AppProcessFixture.h"
#include "Async.h"
#include "FakeService.h"
#include "OffscreenByDefault.h"
#include "PrivateKeyring.h"
#include "QuellstayProcess.h"
#include "X11Probe.h"

#include "QSTNetwork/KeychainRepository.h"
#include "QSTNetwork/SecretServiceItemStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <iostream>

namespace qst::test {
namespace {

class ApplicationEndToEnd : public AppProcessFixture {
protected:
    static constexpr std::chrono::seconds kWindowBound { 120 };
    // Whether the application still runs: a wait for what it shows ends as soon as it has ended.
    const std::function<bool()> appRunning = [this] { return app.isRunning(); };

    // Ends the application with SIGTERM: it must quit cleanly, its log written out. Returns the log.
    QString terminateCleanly()
    {
        EXPECT_TRUE(app.terminate().has_value()) << "the quit did not end";
        EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.process().exitCode(), 0);
        const QString log = app.logText();
        EXPECT_TRUE(log.contains(QStringLiteral("Signal 15 received: quitting")));
        return log;
    }

    QuellstayProcess app { QStringLiteral(QST_APP_BINARY) };
};

TEST_F(ApplicationEndToEnd, WithoutASessionTheWelcomeWindowMapsAndTheTrayIconDocks)
{
    ASSERT_TRUE(app.start(service.baseUrl()));
    ASSERT_TRUE(waitUntil([&] { return app.windowTitled(probe, QStringLiteral("Welcome to Quellstay")).has_value(); },
        kWindowBound, appRunning))
        << "no welcome window; log:\n"
        << app.logText().toStdString();
    ASSERT_TRUE(waitUntil([&] { return app.isTrayIconDocked(probe); }, kWindowBound, appRunning))
        << "the tray icon did not dock";
    // The splash has gone, and the user was never asked for.
    EXPECT_FALSE(app.windowTitled(probe, QStringLiteral("Quellstay is starting")).has_value());
    for (const auto& request : service.requests()) {
        EXPECT_NE(request.path, "/user/info");
    }
    const QString log = terminateCleanly();
    EXPECT_TRUE(log.contains(QStringLiteral("🚀 Quellstay started")));
    EXPECT_TRUE(log.contains(QStringLiteral("API env: prod")));
}

TEST_F(ApplicationEndToEnd, WithASessionTheMainWindowMapsAndObservationStarts)
{
    ASSERT_NO_FATAL_FAILURE(serveSignedInUser());
    if (IsSkipped()) {
        return;
    }

    ASSERT_TRUE(app.start(service.baseUrl()));
    ASSERT_TRUE(waitUntil(
        [&] { return app.windowTitled(probe, QStringLiteral("Quellstay")).has_value(); }, kWindowBound, appRunning))
        << "no main window; log:\n"
        << app.logText().toStdString();
    ASSERT_TRUE(waitUntil([&] { return app.isTrayIconDocked(probe); }, kWindowBound, appRunning));
    // The protection data follows the open window; observation starts on it.
    ASSERT_TRUE(waitUntil(
        [&] { return app.logText().contains(QStringLiteral("👀 Observation started")); }, kWindowBound, appRunning))
        << app.logText().toStdString();

    bool authorised = false;
    for (const auto& request : service.requests()) {
        if (request.path == "/user/info") {
            authorised = request.header("authorization") == "Bearer e2e-token";
        }
    }
    EXPECT_TRUE(authorised);
    // The main window restarted observation; the log says so once it is written out.
    const QString log = terminateCleanly();
    EXPECT_TRUE(log.contains(QStringLiteral("👀 Observation started"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("e2e-token"))) << "the token reached the log";
}

// The application on a keyring of its own (a session bus of its own, beside the test session's,
// whose keyring other tests use meanwhile), locked at launch while the desktop's unlock prompt
// waits for the person, who unlocks the keyring in the keyring manager after a while.
TEST_F(ApplicationEndToEnd, ALockedKeyringIsAWaitWithOneDeviceIdThatEndsAsSoonAsItIsUnlocked)
{
    PrivateSessionBus bus;
    ASSERT_EQ(bus.start().toStdString(), "");
    PrivateKeyringDaemon daemon(bus);
    ASSERT_EQ(daemon.start().toStdString(), "");
    DismissingPrompter prompter(bus);
    prompter.setHolding(true);
    ASSERT_TRUE(prompter.start());
    const QDBusConnection connection = bus.connection();
    const QString collection = daemon.defaultCollection();
    const auto item = [](const QString& account) {
        return QMap<QString, QString> {
            { QStringLiteral("xdg:schema"), QString::fromUtf8(SecretServiceItemStore::kSchemaName) },
            { QStringLiteral("service"), QString::fromUtf8(SecretServiceItemStore::kDefaultService) },
            { QStringLiteral("account"), account },
        };
    };
    const QByteArray deviceId = "3f9d2c71-5b8e-4a06-9c1d-7e2f4a8b6d05";
    ASSERT_TRUE(keyring::storeItem(collection, item(QStringLiteral("deviceId")), deviceId, connection));
    ASSERT_TRUE(keyring::storeItem(collection, item(QStringLiteral("accessToken")), "e2e-token", connection));
    ASSERT_TRUE(daemon.lock(collection));
    serveHomeUser(service);
    const auto userRequested = [&] {
        for (const auto& request : service.requests()) {
            if (request.path == "/user/info") {
                return true;
            }
        }
        return false;
    };

    app.setEnvironmentValue(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    ASSERT_TRUE(app.start(service.baseUrl()));

    // It waits, behind the splash, until the keyring can be read; the wait reads it again with a
    // growing backoff. Once the next of those reads is at least 16 s away:
    const QRegularExpression nextRead(QStringLiteral(R"(The keyring [^\n]* in (\d+) s)"));
    ASSERT_TRUE(waitUntil(
        [&] {
            QRegularExpressionMatchIterator matches = nextRead.globalMatch(app.logText());
            while (matches.hasNext()) {
                if (matches.next().captured(1).toInt() >= 16) {
                    return true;
                }
            }
            return false;
        },
        kWindowBound, appRunning))
        << "no wait for the keyring; log:\n"
        << app.logText().toStdString();
    EXPECT_GE(prompter.shown(), 1);
    EXPECT_TRUE(app.windowTitled(probe, QStringLiteral("Quellstay is starting")).has_value());
    EXPECT_FALSE(userRequested());

    // The person unlocks the keyring: the session goes on well before that next read.
    ASSERT_TRUE(daemon.unlock(collection));
    QElapsedTimer sinceUnlock;
    sinceUnlock.start();
    EXPECT_TRUE(waitUntil(userRequested, std::chrono::seconds(10), appRunning))
        << "the session did not go on within 10 s of the unlock; log:\n"
        << app.logText().toStdString();
    RecordProperty("msFromUnlockToSession", static_cast<int>(sinceUnlock.elapsed()));
    std::cout << "The session went on " << sinceUnlock.elapsed() << " ms after the unlock\n";
    EXPECT_TRUE(waitUntil([&] { return !app.windowTitled(probe, QStringLiteral("Quellstay is starting")).has_value(); },
        kWindowBound, appRunning));

    // One device id throughout: the keyring's, kept in the keyring alone and sent with every
    // request that carries one.
    EXPECT_EQ(keyring::secretsOf(item(QStringLiteral("deviceId")), connection), QList<QByteArray> { deviceId });
    EXPECT_FALSE(QFile::exists(app.dataHome() + QStringLiteral("/Quellstay/deviceId")));
    // The window opens before the protection data, whose requests carry the id: waited for.
    const auto carried = [&] {
        int count = 0;
        for (const auto& request : service.requests()) {
            count += request.header("device-id").has_value() ? 1 : 0;
        }
        return count;
    };
    EXPECT_TRUE(waitUntil([&] { return carried() > 0; }, kWindowBound, appRunning));
    for (const auto& request : service.requests()) {
        if (const auto header = request.header("device-id")) {
            EXPECT_EQ(*header, deviceId.toStdString()) << request.path;
        }
    }
    const QString log = terminateCleanly();
    EXPECT_FALSE(log.contains(QStringLiteral("e2e-token"))) << "the token reached the log";
    EXPECT_FALSE(log.contains(QString::fromLatin1(deviceId))) << "the device id reached the log";
}

} // namespace
} // namespace qst::test
