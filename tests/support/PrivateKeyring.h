#pragma once

// A keyring of a test's own: gnome-keyring's secret service on a session bus that no other test
// shares, which the test may lock and unlock at will without touching the keyring of the test
// session.
//
// The keyring library keeps the first session bus it talks to for the life of the process, so the
// tests that use a private keyring through it run in a child test program: runInPrivateSession()
// starts this program again on a bus of its own (nothing activatable on it, no display, a
// throw-away home), and there PrivateKeyringDaemon starts the daemon and DismissingPrompter
// stands in for the desktop's unlock prompt. A test that starts another program (the
// application) on a keyring of its own starts a PrivateSessionBus instead, and the daemon and
// the prompter on it; it reaches them over Qt D-Bus only.
//
// Header-only, so that QSTTestSupport does not depend on Qt D-Bus.

#include "Async.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QMap>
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

// Writes the configuration of a session bus that starts nothing on demand (neither the desktop's
// keyring nor its prompter) into `folder`, with its socket in `folder`/run; the file's path, or
// empty when it could not be written.
inline QString writeSessionBusConfig(const QString& folder)
{
    const QString runtime = folder + QStringLiteral("/run");
    const QString services = folder + QStringLiteral("/services");
    if (!QDir().mkpath(runtime) || !QDir().mkpath(services)) {
        return {};
    }
    QFile config(folder + QStringLiteral("/session.conf"));
    if (!config.open(QIODevice::WriteOnly)) {
        return {};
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
    return config.fileName();
}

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
    if (!home.isValid() || !QDir().mkpath(runtime)
        || !QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        run.output = QStringLiteral("could not make a home for the child");
        return run;
    }
    const QString config = writeSessionBusConfig(home.path());
    if (config.isEmpty()) {
        run.output = QStringLiteral("could not write the bus configuration");
        return run;
    }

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
        { QStringLiteral("--config-file=") + config, QStringLiteral("--"), QCoreApplication::applicationFilePath(),
            QStringLiteral("--gtest_filter=") + filter });
    run.finished = child.waitForFinished(boundMs);
    if (!run.finished) {
        child.kill();
        child.waitForFinished(5000);
    }
    run.output = QString::fromUtf8(child.readAll());
    run.exitCode = child.exitCode();
    return run;
}

// A session bus of a test's own, beside the test session's: for a program that the test starts
// on it. The test reaches it through connection(). Stopped when this goes.
class PrivateSessionBus {
public:
    ~PrivateSessionBus()
    {
        if (connected_) {
            QDBusConnection::disconnectFromBus(kConnectionName);
        }
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            if (!daemon_.waitForFinished(10'000)) {
                daemon_.kill();
                daemon_.waitForFinished(5000);
            }
        }
    }

    // Empty when the bus runs and this process is connected to it, else why not.
    QString start()
    {
        const QString config = writeSessionBusConfig(folder_.path());
        if (!folder_.isValid() || config.isEmpty()) {
            return QStringLiteral("could not write the bus configuration");
        }
        daemon_.setProcessChannelMode(QProcess::SeparateChannels);
        daemon_.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                QStringLiteral("--print-address") });
        if (!daemon_.waitForStarted(10'000)) {
            return QStringLiteral("dbus-daemon did not start: ") + daemon_.errorString();
        }
        waitUntil([this] { return daemon_.canReadLine() || daemon_.state() == QProcess::NotRunning; },
            std::chrono::seconds(30));
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        if (address_.isEmpty()) {
            return QStringLiteral("dbus-daemon gave no address");
        }
        connected_ = true;
        if (!connection().isConnected()) {
            return QStringLiteral("could not connect to the private bus: ") + connection().lastError().message();
        }
        return {};
    }

    // DBUS_SESSION_BUS_ADDRESS for the programs on this bus.
    const QString& address() const { return address_; }
    QDBusConnection connection() const { return QDBusConnection::connectToBus(address_, kConnectionName); }

private:
    inline static const QString kConnectionName = QStringLiteral("qst-private-session-bus");
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    bool connected_ = false;
};

// The secret service of a session bus (this process's, unless given), as a keyring manager or
// the desktop reaches it.
namespace keyring {

inline QDBusMessage call(const QString& path, const QString& interface, const QString& method,
    const QVariantList& arguments, QDBusConnection bus = QDBusConnection::sessionBus())
{
    QDBusMessage message
        = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, 10'000);
}

// The object path of the default collection; empty when there is none.
inline QString defaultCollection(QDBusConnection bus = QDBusConnection::sessionBus())
{
    const QDBusMessage reply
        = call(QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
            QStringLiteral("ReadAlias"), { QStringLiteral("default") }, bus);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    const QString path = reply.arguments().at(0).value<QDBusObjectPath>().path();
    return path == QStringLiteral("/") ? QString() : path;
}

inline bool isLocked(const QString& path, QDBusConnection bus = QDBusConnection::sessionBus())
{
    const QDBusMessage reply = call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
        { QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked") }, bus);
    return reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()
        || reply.arguments().at(0).value<QDBusVariant>().variant().toBool();
}

// Locks the collection at `path`, as the desktop does on a screen lock or after a time-out.
inline bool lock(const QString& path, QDBusConnection bus = QDBusConnection::sessionBus())
{
    const QDBusMessage reply
        = call(QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
            QStringLiteral("Lock"), { QVariant::fromValue(QList<QDBusObjectPath> { QDBusObjectPath(path) }) }, bus);
    return reply.type() == QDBusMessage::ReplyMessage && isLocked(path, bus);
}

// A plain (unencrypted) session of the secret service for this connection: the secrets travel the
// test's own bus only. Empty when none could be opened.
inline QDBusObjectPath plainSession(QDBusConnection bus)
{
    const QDBusMessage session = call(QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("OpenSession"),
        { QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString())) }, bus);
    if (session.type() != QDBusMessage::ReplyMessage || session.arguments().size() < 2) {
        return {};
    }
    return session.arguments().at(1).value<QDBusObjectPath>();
}

inline QDBusArgument secretStruct(const QDBusObjectPath& session, const QByteArray& value)
{
    QDBusArgument secret;
    secret.beginStructure();
    secret << session << QByteArray() << value << QStringLiteral("text/plain");
    secret.endStructure();
    return secret;
}

// Unlocks the collection at `path` with its password, without a prompt, as a keyring manager
// does: gnome-keyring's own interface for them.
inline bool unlock(const QString& path, const QByteArray& password, QDBusConnection bus = QDBusConnection::sessionBus())
{
    const QDBusObjectPath session = plainSession(bus);
    if (session.path().isEmpty()) {
        return false;
    }
    QDBusMessage unlock = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
        QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
        QStringLiteral("UnlockWithMasterPassword"));
    unlock << QVariant::fromValue(QDBusObjectPath(path)) << QVariant::fromValue(secretStruct(session, password));
    const QDBusMessage reply = bus.call(unlock, QDBus::Block, 10'000);
    return reply.type() == QDBusMessage::ReplyMessage && !isLocked(path, bus);
}

// Lookup attributes travel as a{ss}.
inline void registerAttributesType()
{
    static const QMetaType type = qDBusRegisterMetaType<QMap<QString, QString>>();
    Q_UNUSED(type);
}

// Stores `value` in the unlocked collection at `path` under these lookup attributes, replacing an
// item with the same ones.
inline bool storeItem(const QString& path, const QMap<QString, QString>& attributes, const QByteArray& value,
    QDBusConnection bus = QDBusConnection::sessionBus())
{
    const QDBusObjectPath session = plainSession(bus);
    if (session.path().isEmpty()) {
        return false;
    }
    registerAttributesType();
    const QVariantMap properties {
        { QStringLiteral("org.freedesktop.Secret.Item.Label"), attributes.value(QStringLiteral("account")) },
        { QStringLiteral("org.freedesktop.Secret.Item.Attributes"), QVariant::fromValue(attributes) },
    };
    QDBusMessage create = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), path,
        QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("CreateItem"));
    create << properties << QVariant::fromValue(secretStruct(session, value)) << true;
    const QDBusMessage reply = bus.call(create, QDBus::Block, 10'000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

// The secrets of the items with these lookup attributes (the keyring unlocked).
inline QList<QByteArray> secretsOf(
    const QMap<QString, QString>& attributes, QDBusConnection bus = QDBusConnection::sessionBus())
{
    registerAttributesType();
    const QDBusMessage found
        = call(QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
            QStringLiteral("SearchItems"), { QVariant::fromValue(attributes) }, bus);
    const QDBusObjectPath session = plainSession(bus);
    QList<QByteArray> secrets;
    if (found.type() != QDBusMessage::ReplyMessage || found.arguments().isEmpty() || session.path().isEmpty()) {
        return secrets;
    }
    for (const QDBusObjectPath& item : qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(0))) {
        const QDBusMessage secret = call(item.path(), QStringLiteral("org.freedesktop.Secret.Item"),
            QStringLiteral("GetSecret"), { QVariant::fromValue(session) }, bus);
        if (secret.type() != QDBusMessage::ReplyMessage || secret.arguments().isEmpty()) {
            continue;
        }
        const QDBusArgument value = secret.arguments().at(0).value<QDBusArgument>();
        QDBusObjectPath ignoredSession;
        QByteArray parameters;
        QByteArray bytes;
        QString contentType;
        value.beginStructure();
        value >> ignoredSession >> parameters >> bytes >> contentType;
        value.endStructure();
        secrets.push_back(bytes);
    }
    return secrets;
}

} // namespace keyring

// gnome-keyring's secret service on this process's session bus (a private one: see above), or on
// a PrivateSessionBus with a home of its own, with a login keyring made and unlocked with
// kPassword as the default collection. Stopped when this goes.
class PrivateKeyringDaemon {
public:
    static constexpr const char* kPassword = "private-keyring-test";

    PrivateKeyringDaemon() = default;
    explicit PrivateKeyringDaemon(const PrivateSessionBus& bus) : bus_(bus.connection()), busAddress_(bus.address()) { }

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
        if (!busAddress_.isEmpty()) {
            // Its keyrings and its control socket apart from those of the test session's daemon.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            const QString runtime = home_.filePath(QStringLiteral("run"));
            if (!home_.isValid() || !QDir().mkpath(runtime)
                || !QFile::setPermissions(
                    runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
                return QStringLiteral("could not make a home for gnome-keyring-daemon");
            }
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
            environment.insert(QStringLiteral("HOME"), home_.path());
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
            environment.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
            environment.remove(QStringLiteral("DISPLAY"));
            daemon_.setProcessEnvironment(environment);
        }
        daemon_.start(QStringLiteral("gnome-keyring-daemon"),
            { QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets") });
        if (!daemon_.waitForStarted(10'000)) {
            return QStringLiteral("gnome-keyring-daemon did not start: ") + daemon_.errorString();
        }
        daemon_.write(kPassword);
        daemon_.closeWriteChannel();
        QDBusConnectionInterface* bus = bus_.interface();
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

    QString defaultCollection() const { return keyring::defaultCollection(bus_); }
    bool lock(const QString& path) const { return keyring::lock(path, bus_); }
    bool unlock(const QString& path) const { return keyring::unlock(path, QByteArray(kPassword), bus_); }
    bool isLocked(const QString& path) const { return keyring::isLocked(path, bus_); }

private:
    QDBusConnection bus_ = QDBusConnection::sessionBus();
    QString busAddress_;
    QTemporaryDir home_;
    QProcess daemon_;
};

// The desktop's system prompter as the keyring daemon reaches it on the session bus, standing in
// for a person who dismisses every prompt: each prompt is answered "no", as the Cancel button
// does. Or, while holding, for a person who has not answered yet: the prompt stays open until the
// daemon stops it. Answers on the thread that made it, so that thread must run its event loop
// while a prompt is open.
class DismissingPrompter final : public QDBusVirtualObject {
public:
    static constexpr const char* kName = "org.gnome.keyring.SystemPrompter";
    static constexpr const char* kPath = "/org/gnome/keyring/Prompter";

    DismissingPrompter() = default;
    explicit DismissingPrompter(const PrivateSessionBus& bus) : bus_(bus.connection()) { }
    ~DismissingPrompter() override { stop(); }

    bool start()
    {
        registered_ = bus_.registerVirtualObject(QString::fromLatin1(kPath), this)
            && bus_.registerService(QString::fromLatin1(kName));
        return registered_;
    }

    // Without a prompter, the daemon cannot ask the user at all.
    void stop()
    {
        if (!registered_) {
            return;
        }
        bus_.unregisterService(QString::fromLatin1(kName));
        bus_.unregisterObject(QString::fromLatin1(kPath));
        registered_ = false;
    }

    // How many prompts were shown, and how many of them were dismissed (those not held).
    int shown() const { return shown_.load(); }
    int dismissed() const { return dismissed_.load(); }
    void setHolding(bool holding) { holding_ = holding; }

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
            ++shown_;
            if (!holding_) {
                ++dismissed_;
                bus.send(ready(message.service(), callback, QStringLiteral("no")));
            }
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

    QDBusConnection bus_ = QDBusConnection::sessionBus();
    bool registered_ = false;
    std::atomic<bool> holding_ { false };
    std::atomic<int> shown_ { 0 };
    std::atomic<int> dismissed_ { 0 };
};

} // namespace qst::test
