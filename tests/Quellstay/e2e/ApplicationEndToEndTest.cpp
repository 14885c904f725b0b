// The real quellstay binary on the X server that scripts/test starts (openbox, trayer), against
// the fake service and the session's keyring.

#include "AccessibilityBusSwitch.h"
#include "AppProcessFixture.h"
#include "Async.h"
#include "FakeService.h"
#include "OffscreenByDefault.h"
#include "QuellstayProcess.h"
#include "X11Probe.h"

#include "QSTNetwork/KeychainRepository.h"
#include "QSTNetwork/SecretServiceItemStore.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace qst::test {
namespace {

class ApplicationEndToEnd : public AppProcessFixture {
protected:
    static constexpr std::chrono::seconds kWindowBound { 120 };
    // Whether the application still runs: a wait for what it shows ends as soon as it has ended.
    const std::function<bool()> appRunning = [this] { return app.isRunning(); };

    // Ends the application with SIGTERM: it must quit cleanly within 2 s, its log written out.
    // Returns the log.
    QString terminateWithin2s()
    {
        const std::optional<qint64> took = app.terminate(2000);
        EXPECT_TRUE(took.has_value()) << "still running 2 s after SIGTERM";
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
    const QString log = terminateWithin2s();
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
    const QString log = terminateWithin2s();
    EXPECT_TRUE(log.contains(QStringLiteral("👀 Observation started"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("e2e-token"))) << "the token reached the log";
}

} // namespace
} // namespace qst::test
