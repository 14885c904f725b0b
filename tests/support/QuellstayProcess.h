#pragma once

// The real quellstay binary in a process of its own, on the test's X server and session bus,
// pointed at a fake service, with data and settings folders of its own. Reads what the X server
// says of it (its windows by title, its tray icon docked in the tray host) and what /proc says
// (processor time, resident memory). For the end-to-end tests and the start-up benchmark.
//
// Header-only, so that QSTTestSupport does not depend on xcb.

#include "Async.h"
#include "FakeService.h"
#include "X11Probe.h"

#include "QSTNetwork/KeychainRepository.h"
#include "QSTNetwork/SecretServiceItemStore.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>

namespace qst::test {

// Scripts `service` as the service answers a signed-in user who has finished onboarding and has
// blocking on; every other route answers "{}".
inline void serveHomeUser(FakeService& service)
{
    service.respondToOthers({ 200, "{}" });
    service.respond("GET", "/user/info",
        { 200, R"({"__v":1,"_id":"u-home","created":"2024-03-05T10:20:30.123Z","email":"jane@example.org",
            "emotions":[],"firstName":"Jane","isOnBoardingDone":"OnboardingProgress.home","journey":"j",
            "knownTriggers2":[],"lastName":"Doe","monitoringStatus":"active","otherTriggers":[],
            "rapidUninstalled":false,"timeZone":"Europe/Berlin","why":"family"})" });
    service.respond("GET", "/trigger-blocker/configs",
        { 200, R"({"user":"u-home","defaultBlockers":{"words":{"blocking":"","monitoring":"x"}},
            "safeWall":{"_id":"sw-1","unlockRule":"timePassed","waitTime":60}})" });
    service.respond("GET", "/trigger-blocks/user-trigger-blocks", { 200, "[]" });
    service.respond("GET", "/partner-notification", { 200, "[]" });
}

class QuellstayProcess {
public:
    // `cacheHome`: the cache folder (Qt keeps its QML and font caches there); one of its own when empty,
    // so that each process starts cold.
    explicit QuellstayProcess(QString binary, QString cacheHome = {})
        : binary_(std::move(binary)), cacheHome_(std::move(cacheHome))
    {
        // What the process prints on its error output goes on to ours, and is kept.
        QObject::connect(&process_, &QProcess::readyReadStandardError, [this] { takeErrorOutput(); });
    }

    ~QuellstayProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    QuellstayProcess(const QuellstayProcess&) = delete;
    QuellstayProcess& operator=(const QuellstayProcess&) = delete;

    // Starts the binary against the service at `baseUrl`; false when it does not start.
    bool start(const std::string& baseUrl)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUELLSTAY_API_BASE_URL"), QString::fromStdString(baseUrl));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"),
            cacheHome_.isEmpty() ? folder_.filePath(QStringLiteral("cache")) : cacheHome_);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
        for (auto it = extraEnvironment_.cbegin(); it != extraEnvironment_.cend(); ++it) {
            environment.insert(it.key(), it.value());
        }
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.setStandardOutputFile(QProcess::nullDevice());
        started_.start();
        if (launcher_.isEmpty()) {
            process_.start(binary_, {});
        } else {
            process_.start(launcher_.first(), launcher_.mid(1) + QStringList { binary_ });
        }
        return process_.waitForStarted(10000);
    }

    // Starts the binary through `launcher` (a program and its first arguments, such as a tracer's,
    // that runs the binary named after them as its child): pid() is then the binary's process.
    void setLauncher(QStringList launcher) { launcher_ = std::move(launcher); }

    // Everything the process (each start of it) has printed on its error output so far.
    QString errorOutput()
    {
        takeErrorOutput();
        return QString::fromUtf8(errorOutput_);
    }

    // A variable the next start() gives the process beside the usual ones.
    void setEnvironmentValue(const QString& name, const QString& value) { extraEnvironment_.insert(name, value); }

    // The process's own data folder (XDG_DATA_HOME): desktop entries go to its "applications".
    QString dataHome() const { return folder_.filePath(QStringLiteral("data")); }
    // The keyring's items as the process keeps them: the session of its data folder
    // (dataHome()/Quellstay), the device identifier of the machine. The test's own reads and
    // writes wait for a busy keyring as long as the bus does (kKeyringBound): the application's
    // bound on a keyring call is its own promise, not the test's.
    KeychainRepository keychain() const
    {
        return KeychainRepository(
            std::make_shared<SecretServiceItemStore>(std::string(SecretServiceItemStore::kDefaultService),
                std::string(), std::nullopt, std::nullopt, kKeyringBound),
            std::string(KeychainRepository::kSharedAccessGroup), KeychainRepository::defaultDeviceIdFile(),
            dataHome() + QStringLiteral("/Quellstay"));
    }

    // The binary's process (under a launcher, the child of it that runs the binary: none until
    // the launcher has started it).
    qint64 pid() const
    {
        if (launcher_.isEmpty()) {
            return process_.processId();
        }
        const qint64 launcher = process_.processId();
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(launcher));
        if (launcher <= 0 || !children.open(QIODevice::ReadOnly)) {
            return 0;
        }
        const QString binary = QFileInfo(binary_).canonicalFilePath();
        for (const QByteArray& child : children.readAll().trimmed().split(' ')) {
            if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(QString::fromLatin1(child))).canonicalFilePath()
                == binary) {
                return child.toLongLong();
            }
        }
        return 0;
    }
    bool isRunning() const { return process_.state() == QProcess::Running; }
    // Milliseconds since start().
    qint64 elapsed() const { return started_.elapsed(); }
    QProcess& process() { return process_; }

    // A viewable top-level window of the process titled `title`.
    std::optional<xcb_window_t> windowTitled(const X11Probe& probe, const QString& title) const
    {
        for (const uint32_t window : probe.values(probe.root(), "_NET_CLIENT_LIST")) {
            if (isOurs(probe, window) && probe.isViewable(window) && probe.title(window) == title) {
                return window;
            }
        }
        return std::nullopt;
    }

    // A viewable top-level window of the process lying exactly on `frame`: a shield over another
    // application's window.
    std::optional<xcb_window_t> windowCovering(const X11Probe& probe, const QRect& frame) const
    {
        for (const uint32_t window : probe.values(probe.root(), "_NET_CLIENT_LIST")) {
            if (isOurs(probe, window) && probe.isViewable(window) && probe.outerFrame(window) == frame) {
                return window;
            }
        }
        return std::nullopt;
    }

    // Whether a window of the process sits, viewable, inside another client's window: its tray
    // icon embedded by the tray host (XEmbed). Its own windows are managed clients or children of
    // the root; menus are children of the root.
    bool isTrayIconDocked(const X11Probe& probe) const { return trayIcon(probe).has_value(); }

    // The process's tray icon docked in the tray host: the window of its own, viewable, inside
    // another client's window.
    std::optional<xcb_window_t> trayIcon(const X11Probe& probe) const
    {
        return embeddedWindowIn(probe, probe.root(), 0);
    }

    // The time that LeakSanitizer may take after the process has quit, on top of a bound.
    static constexpr int kLeakCheckAllowanceMs = 15'000;
    // The longest the test's own keyring calls wait: the session bus's time-out.
    static constexpr std::chrono::milliseconds kKeyringBound { 25'000 };

    // Sends SIGTERM and waits up to `bound` ms for the end; the time it took, or none.
    std::optional<qint64> terminate(int bound)
    {
        QElapsedTimer timer;
        timer.start();
        // Never 0, which would be this process's whole group.
        const qint64 target = pid();
        if (target <= 0) {
            return std::nullopt;
        }
        ::kill(pid_t(target), SIGTERM);
        // Under LeakSanitizer the process scans its whole heap once it has quit, which takes
        // seconds on a busy machine: that time is the sanitizer's, not the application's.
        const bool leakCheck = qEnvironmentVariable("ASAN_OPTIONS").contains(QLatin1String("detect_leaks=1"));
        if (!process_.waitForFinished(bound + (leakCheck ? kLeakCheckAllowanceMs : 0))) {
            return std::nullopt;
        }
        return timer.elapsed();
    }

    // Sends SIGTERM and waits for the end as long as it takes to tell a hang from a slow machine:
    // for tests in which the quit is a step. The quit's promise of time has a test of its own.
    std::optional<qint64> terminate() { return terminate(int(std::chrono::milliseconds(kHangBound).count())); }

    // The quit as the process itself took it, from a termination signal's arrival (its record
    // "Signal N received: quitting (it arrived at ...)") to the last record of `said` (the process's
    // log and error output), which is "Quellstay has quit" once the application and everything it
    // waited for have gone: the runtime's own exit after it (the sanitizers' leak check) is left
    // out. Both times are the log's, to the millisecond. `sent`, when given, is when the signal
    // was sent, by the same clock: the start instead of the arrival, for a signal that the process
    // held until it could take it. None when the process did not say either.
    static std::optional<qint64> quitTime(const QString& said, std::optional<QDateTime> sent = std::nullopt)
    {
        static const QRegularExpression arrivalRecord(
            QStringLiteral(R"(\] Signal \d+ received: quitting \(it arrived at ([-0-9]+ [0-9:.]+)\)$)"),
            QRegularExpression::MultilineOption);
        static const QRegularExpression record(
            QStringLiteral(R"(^\[([-0-9]+ [0-9:.]+)\] \[[a-z]+\] )"), QRegularExpression::MultilineOption);
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
        const QRegularExpressionMatch arrival = arrivalRecord.match(said);
        if (!said.contains(QStringLiteral("] Quellstay has quit")) || (!arrival.hasMatch() && !sent)) {
            return std::nullopt;
        }
        const QDateTime start = sent ? *sent : QDateTime::fromString(arrival.captured(1), format);
        std::optional<QDateTime> last;
        for (auto it = record.globalMatch(said); it.hasNext();) {
            const QDateTime time = QDateTime::fromString(it.next().captured(1), format);
            if (time.isValid() && (!last || time > *last)) {
                last = time;
            }
        }
        if (!start.isValid() || !last) {
            return std::nullopt;
        }
        return start.msecsTo(*last);
    }

    // Everything the process has written to its log files so far.
    QString logText() const
    {
        QString text;
        const QDir logs(folder_.filePath(QStringLiteral("data/Quellstay/Logs")));
        for (const QString& name : logs.entryList({ QStringLiteral("*.log") }, QDir::Files, QDir::Name)) {
            QFile file(logs.filePath(name));
            if (file.open(QIODevice::ReadOnly)) {
                text += QString::fromUtf8(file.readAll());
            }
        }
        return text;
    }

    // The process's processor time (user and system) in clock ticks, from /proc.
    std::optional<long long> cpuTicks() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid()));
        if (!stat.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        const QByteArray line = stat.readAll();
        // Fields after the command name, which ends at the last ')'.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13) {
            return std::nullopt;
        }
        return fields[11].toLongLong() + fields[12].toLongLong();
    }

    // The inotify watches the process holds, from its open files' information in /proc.
    int inotifyWatches() const
    {
        int watches = 0;
        const QDir descriptors(QStringLiteral("/proc/%1/fdinfo").arg(pid()));
        for (const QString& descriptor : descriptors.entryList(QDir::Files)) {
            QFile info(descriptors.filePath(descriptor));
            if (info.open(QIODevice::ReadOnly)) {
                watches += int(info.readAll().count("inotify wd:"));
            }
        }
        return watches;
    }

    // The resident set size in KiB, from /proc.
    std::optional<long long> residentKiB() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
        if (!status.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) {
                return line.mid(6).trimmed().split(' ').front().toLongLong();
            }
        }
        return std::nullopt;
    }

private:
    void takeErrorOutput()
    {
        if (!process_.isOpen()) {
            return;
        }
        const QByteArray text = process_.readAllStandardError();
        if (!text.isEmpty()) {
            std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
            std::fflush(stderr);
            errorOutput_ += text;
        }
    }

    bool isOurs(const X11Probe& probe, xcb_window_t window) const
    {
        const auto pids = probe.values(window, "_NET_WM_PID");
        return !pids.empty() && qint64(pids.front()) == pid();
    }

    std::optional<xcb_window_t> embeddedWindowIn(const X11Probe& probe, xcb_window_t window, int depth) const
    {
        if (depth > 8) {
            return std::nullopt;
        }
        auto* reply = xcb_query_tree_reply(probe.connection(), xcb_query_tree(probe.connection(), window), nullptr);
        if (!reply) {
            return std::nullopt;
        }
        const xcb_window_t* children = xcb_query_tree_children(reply);
        const std::vector<xcb_window_t> list(children, children + xcb_query_tree_children_length(reply));
        std::free(reply);
        for (const xcb_window_t child : list) {
            if (window != probe.root() && isOurs(probe, child) && probe.isViewable(child) && !probe.isClient(child)) {
                return child;
            }
            if (!isOurs(probe, child)) {
                if (const auto found = embeddedWindowIn(probe, child, depth + 1)) {
                    return found;
                }
            }
        }
        return std::nullopt;
    }

    QString binary_;
    QStringList launcher_;
    QString cacheHome_;
    QMap<QString, QString> extraEnvironment_;
    QTemporaryDir folder_;
    // Before the process, which may still hand over output while it goes.
    QByteArray errorOutput_;
    QProcess process_;
    QElapsedTimer started_;
};

} // namespace qst::test
