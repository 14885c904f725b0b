// A quit while the keyring does not answer: Quellstay quits within 2 s all the same, giving up
// its wait for the keyring, right after a sign-in (for the save of the session that the person
// has just signed in with) as at the start (for its read). What the keyring was sent it keeps
// whole once it answers again: the next start goes on with the session signed in with.

#include "QuitPromise.h"
#include "ScenarioFixture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <algorithm>
#include <csignal>
#include <sys/types.h>

namespace qst::test {
namespace {

// The secret service of the test's desktop (its keyring daemon), stopped while this lives: the
// bus takes every call for it, and none is answered.
class StoppedKeyring {
public:
    StoppedKeyring()
    {
        const QDBusReply<uint> owner
            = QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("org.freedesktop.secrets"));
        if (owner.isValid() && owner.value() > 0 && ::kill(pid_t(owner.value()), SIGSTOP) == 0) {
            pid_ = pid_t(owner.value());
        }
    }
    ~StoppedKeyring() { resume(); }

    StoppedKeyring(const StoppedKeyring&) = delete;
    StoppedKeyring& operator=(const StoppedKeyring&) = delete;

    bool stopped() const { return pid_ > 0; }

    // It answers again, the calls that waited first.
    void resume()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGCONT);
            pid_ = 0;
        }
    }

private:
    pid_t pid_ = 0;
};

// The calls made to the secret service on the session bus, as the bus routes them (a monitor of
// the bus): a call that the stopped keyring does not take yet is seen all the same.
class SecretServiceCalls {
public:
    ~SecretServiceCalls()
    {
        monitor_.kill();
        monitor_.waitForFinished(5000);
    }

    // True once the monitor watches.
    bool start()
    {
        monitor_.start(QStringLiteral("dbus-monitor"),
            { QStringLiteral("--session"),
                QStringLiteral("type='method_call',path_namespace='/org/freedesktop/secrets'") });
        // The bus takes its name from the monitor as it becomes one.
        return monitor_.waitForStarted(10'000)
            && waitUntil([this] { return said().contains(QStringLiteral("member=NameLost")); }, kHangBound,
                [this] { return monitor_.state() == QProcess::Running; });
    }

    // Whether a call of `member` (any call, when empty) went to the secret service since start().
    bool seen(const QString& member = {})
    {
        return member.isEmpty() ? said().contains(QStringLiteral("method call "))
                                : said().contains(QStringLiteral("member=") + member);
    }

    // What the monitor has printed.
    QString said()
    {
        output_ += QString::fromUtf8(monitor_.readAllStandardOutput());
        return output_;
    }

private:
    QProcess monitor_;
    QString output_;
};

class KeyringQuit : public Scenario {
protected:
    // The application, sent SIGTERM while its call to `action` ("save", "read") the item `item`
    // waited for the stopped keyring, ended cleanly within 2 s by its own log: the call was given up
    // as it quit, not waited for until its bound.
    void expectQuitGaveUpTheCall(const QString& action, const QString& item)
    {
        const QString said = app.errorOutput() + app.logText();
        EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit) << said.right(6000).toStdString();
        EXPECT_EQ(app.process().exitCode(), 0) << said.right(6000).toStdString();
        expectQuitWithinThePromise(said);
        EXPECT_TRUE(said.contains(QStringLiteral("could not %1 the item \"%2\" of \"Quellstay\" in the Secret Service: "
                                                 "Quellstay quits before the secret service answered")
                                      .arg(action, item)))
            << "the call was not given up at the quit" << failureContext();
        EXPECT_FALSE(said.contains(QStringLiteral("no answer within")))
            << "the quit waited for the keyring's bound" << failureContext();
    }
};

// Signed out, the person signs in while the keyring daemon is stopped: the service answers, the
// application asks the keyring to keep the session, and the keyring says nothing. SIGTERM then.
TEST_F(KeyringQuit, ASignInsSaveThatTheKeyringDoesNotAnswerHoldsUpNoQuit)
{
    ASSERT_TRUE(AccessibilityBusSwitch::set(true));
    launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(kWelcomeTitle); }, kWindowBound, appRunning)) << failureContext();
    press(kButton, QStringLiteral("Sign in"));
    ASSERT_NO_FATAL_FAILURE(fillInTheSignInForm(QString::fromLatin1(dev::DevServiceOptions::kDefaultPassword.data())));

    StoppedKeyring keyring;
    ASSERT_TRUE(keyring.stopped()) << "the keyring daemon could not be stopped";
    SecretServiceCalls calls;
    ASSERT_TRUE(calls.start()) << "no monitor of the session bus";
    press(kButton, QStringLiteral("Login"));
    // Right after the service's answer, the application asks the keyring to keep the session, and
    // waits for it: the item, with its secret, is on its way to the keyring.
    ASSERT_TRUE(waitUntil([&] { return calls.seen(QStringLiteral("CreateItem")); }, kHangBound, appRunning))
        << "the application did not ask the keyring to keep the session\n"
        << calls.said().toStdString() << failureContext();
    ASSERT_TRUE(app.terminate().has_value()) << failureContext();
    expectQuitGaveUpTheCall(QStringLiteral("save"), QStringLiteral("accessToken"));
    // The log says what holds: the keyring may still keep the session, as it does below.
    const QString said = app.logText();
    EXPECT_TRUE(said.contains(QStringLiteral("the session is restored at the next launch if the keychain keeps it "
                                             "once it answers")))
        << failureContext();
    EXPECT_FALSE(said.contains(QStringLiteral("the session will not be restored"))) << failureContext();

    // The keyring, answering again, takes the item it was sent, whole: the next start goes on with
    // the session that the person signed in with, and asks nobody to sign in.
    keyring.resume();
    const auto kept = keychain.readAccessToken();
    EXPECT_EQ(kept.status, KeychainRepositoryProtocol::AccessTokenRead::Status::found);
    launch();
    ASSERT_TRUE(
        waitUntil([&] { return windowShown(kWelcomeTitle) || windowShown(kMainTitle); }, kWindowBound, appRunning))
        << failureContext();
    EXPECT_TRUE(windowShown(kMainTitle)) << "the next start does not go on with the session" << failureContext();
    EXPECT_FALSE(windowShown(kWelcomeTitle));
    const auto withTheToken = [&] {
        const auto asked = requestsTo("GET", "/user/info");
        return kept.token && std::any_of(asked.begin(), asked.end(), [&](const dev::LoopbackService::Request& request) {
            return request.header("authorization") == "Bearer " + *kept.token;
        });
    };
    EXPECT_TRUE(withTheToken()) << "the next start did not go on with the kept session";
    ASSERT_TRUE(app.terminate().has_value()) << failureContext();
}

// The keyring daemon stopped before the start: the start's read of the keyring (this device's
// identifier first) waits for it behind the splash, and SIGTERM comes meanwhile.
TEST_F(KeyringQuit, AStartsReadThatTheKeyringDoesNotAnswerHoldsUpNoQuit)
{
    storeDemoSession();
    StoppedKeyring keyring;
    ASSERT_TRUE(keyring.stopped()) << "the keyring daemon could not be stopped";
    SecretServiceCalls calls;
    ASSERT_TRUE(calls.start()) << "no monitor of the session bus";
    launch();
    ASSERT_TRUE(waitUntil([&] { return calls.seen(); }, kHangBound, appRunning))
        << "the start did not ask the keyring\n"
        << calls.said().toStdString() << failureContext();
    ASSERT_TRUE(app.terminate().has_value()) << failureContext();
    expectQuitGaveUpTheCall(QStringLiteral("read"), QStringLiteral("deviceId"));
}

} // namespace
} // namespace qst::test
