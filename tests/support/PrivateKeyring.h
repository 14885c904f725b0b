#pragma once

// A keyring of a test's own: gnome-keyring's secret service on a session bus that no other test
// shares, which the test may lock and unlock at will without touching the keyring of the test
// session.
//
// The keyring library keeps the first session bus it talks to for the life of the process, so the
// tests that use a private keyring run in a child test program: runInPrivateSession() starts this
// program again on a bus of its own (nothing activatable on it, no display, a throw-away home),
// and there PrivateKeyringDaemon starts the daemon and DismissingPrompter stands in for the
// desktop's unlock prompt.
//
// Header-only, so that QSTTestSupport does not depend on Qt D-Bus.

#include "Async.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>

namespace qst::test {

// How a child test program ended.
struct ChildTestRun {
    bool finished = false;
    int exitCode = -1;
    QString output;
};

// Runs the tests of this program that match `filter` in a child program on a private session bus,
// with `marker`=1 in its environment, a home and runtime folder of its own and no display. Waits
// at most `bound`.
inline ChildTestRun runInPrivateSession(const QString& filter, const QString& marker, int boundMs = 100'000)
{
    ChildTestRun run;
    const QString runner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    if (runner.isEmpty()) {
        run.output = QStringLiteral("no dbus-run-session to start a session bus with");
        return run;
    }
    QTemporaryDir home;
    const QString runtime = home.filePath(QStringLiteral("run"));
    const QString services = home.filePath(QStringLiteral("services"));
    if (!home.isValid() || !QDir().mkpath(runtime) || !QDir().mkpath(services)
        || !QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        run.output = QStringLiteral("could not make a home for the child");
        return run;
    }
    // A session bus that starts nothing on demand: neither the desktop's keyring nor its prompter.
    QFile config(home.filePath(QStringLiteral("session.conf")));
    if (!config.open(QIODevice::WriteOnly)) {
        run.output = QStringLiteral("could not write the bus configuration");
        return run;
    }
    config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=%1</listen>
  <auth>EXTERNAL</auth>
  <servicedir>%2</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                     .arg(runtime, services)
                     .toUtf8());
    config.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS" }) {
        environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(marker, QStringLiteral("1"));

    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(runner,
        { QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--"),
            QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + filter });
    run.finished = child.waitForFinished(boundMs);
    if (!run.finished) {
        child.kill();
        child.waitForFinished(5000);
    }
    run.output = QString::fromUtf8(child.readAll());
    run.exitCode = child.exitCode();
    return run;
}

// gnome-keyring's secret service on this process's session bus (a private one: see above), with a
// login keyring made and unlocked with kPassword as the default collection. Stopped when this goes.
class PrivateKeyringDaemon {
public:
    static constexpr const char* kPassword = "private-keyring-test";

    ~PrivateKeyringDaemon()
    {
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            if (!daemon_.waitForFinished(10'000)) {
                daemon_.kill();
                daemon_.waitForFinished(5000);
            }
        }
    }

    // Empty when it answers on the bus, else why not.
    QString start()
    {
        daemon_.setProcessChannelMode(QProcess::ForwardedChannels);
        daemon_.start(QStringLiteral("gnome-keyring-daemon"),
            { QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets") });
        if (!daemon_.waitForStarted(10'000)) {
            return QStringLiteral("gnome-keyring-daemon did not start: ") + daemon_.errorString();
        }
        daemon_.write(kPassword);
        daemon_.closeWriteChannel();
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        const bool answers = waitUntil(
            [&] {
                return bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))
                    || daemon_.state() == QProcess::NotRunning;
            },
            std::chrono::seconds(30));
        if (!answers || daemon_.state() == QProcess::NotRunning) {
            return QStringLiteral("gnome-keyring-daemon did not take the secret service's name");
        }
        return defaultCollection().isEmpty() ? QStringLiteral("the keyring has no default collection") : QString();
    }

    // The object path of the default collection; empty when there is none.
    QString defaultCollection() const
    {
        const QDBusMessage reply
            = call(QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
                QStringLiteral("ReadAlias"), { QStringLiteral("default") });
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return {};
        }
        const QString path = reply.arguments().at(0).value<QDBusObjectPath>().path();
        return path == QStringLiteral("/") ? QString() : path;
    }

    // Locks the collection at `path`, as the desktop does on a screen lock or after a time-out.
    bool lock(const QString& path) const
    {
        const QDBusMessage reply
            = call(QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
                QStringLiteral("Lock"), { QVariant::fromValue(QList<QDBusObjectPath> { QDBusObjectPath(path) }) });
        return reply.type() == QDBusMessage::ReplyMessage && isLocked(path);
    }

    // Unlocks the collection at `path` with the password, without a prompt: the daemon's own
    // interface for keyring managers, over a plain session (the password travels this private
    // bus only).
    bool unlock(const QString& path) const
    {
        const QDBusMessage session = call(QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("OpenSession"),
            { QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString())) });
        if (session.type() != QDBusMessage::ReplyMessage || session.arguments().size() < 2) {
            return false;
        }
        QDBusMessage unlock = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
            QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
            QStringLiteral("UnlockWithMasterPassword"));
        QDBusArgument secret;
        secret.beginStructure();
        secret << session.arguments().at(1).value<QDBusObjectPath>() << QByteArray() << QByteArray(kPassword)
               << QStringLiteral("text/plain");
        secret.endStructure();
        unlock << QVariant::fromValue(QDBusObjectPath(path)) << QVariant::fromValue(secret);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(unlock, QDBus::Block, 10'000);
        return reply.type() == QDBusMessage::ReplyMessage && !isLocked(path);
    }

    bool isLocked(const QString& path) const
    {
        const QDBusMessage reply = call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
            { QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked") });
        return reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()
            || reply.arguments().at(0).value<QDBusVariant>().variant().toBool();
    }

private:
    static QDBusMessage call(
        const QString& path, const QString& interface, const QString& method, const QVariantList& arguments)
    {
        QDBusMessage message
            = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), path, interface, method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message, QDBus::Block, 10'000);
    }

    QProcess daemon_;
};

// The desktop's system prompter as the keyring daemon reaches it on the session bus, standing in
// for a person who dismisses every prompt: each prompt is answered "no", as the Cancel button
// does. Answers on the thread that made it, so that thread must run its event loop while a prompt
// is open.
class DismissingPrompter final : public QDBusVirtualObject {
public:
    static constexpr const char* kName = "org.gnome.keyring.SystemPrompter";
    static constexpr const char* kPath = "/org/gnome/keyring/Prompter";

    ~DismissingPrompter() override { stop(); }

    bool start()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        registered_ = bus.registerVirtualObject(QString::fromLatin1(kPath), this)
            && bus.registerService(QString::fromLatin1(kName));
        return registered_;
    }

    // Without a prompter, the daemon cannot ask the user at all.
    void stop()
    {
        if (!registered_) {
            return;
        }
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QString::fromLatin1(kName));
        bus.unregisterObject(QString::fromLatin1(kPath));
        registered_ = false;
    }

    // How many prompts were shown (and dismissed).
    int dismissed() const { return dismissed_.load(); }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QStringLiteral("org.gnome.keyring.internal.Prompter")
            || message.arguments().isEmpty()) {
            return false;
        }
        QDBusConnection bus(connection);
        bus.send(message.createReply());
        const QString callback = message.arguments().at(0).value<QDBusObjectPath>().path();
        // The prompter tells the prompt's owner on the prompt's callback object: ready to prompt
        // (no reply yet), the person's answer, and the end of prompting.
        if (message.member() == QStringLiteral("BeginPrompting")) {
            bus.send(ready(message.service(), callback, QString()));
        } else if (message.member() == QStringLiteral("PerformPrompt")) {
            ++dismissed_;
            bus.send(ready(message.service(), callback, QStringLiteral("no")));
        } else if (message.member() == QStringLiteral("StopPrompting")) {
            bus.send(QDBusMessage::createMethodCall(message.service(), callback,
                QStringLiteral("org.gnome.keyring.internal.Prompter.Callback"), QStringLiteral("PromptDone")));
        }
        return true;
    }

private:
    static QDBusMessage ready(const QString& owner, const QString& callback, const QString& reply)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(owner, callback,
            QStringLiteral("org.gnome.keyring.internal.Prompter.Callback"), QStringLiteral("PromptReady"));
        message << reply << QVariantMap() << QString();
        return message;
    }

    bool registered_ = false;
    std::atomic<int> dismissed_ { 0 };
};

} // namespace qst::test
