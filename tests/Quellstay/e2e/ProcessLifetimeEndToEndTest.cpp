// The real quellstay binary's life as a process: one per data folder, a later start of that folder
// handing over to the first, and a clean, quick end on the termination signals.

#include "AccessibilityBusSwitch.h"
#include "AppProcessFixture.h"
#include "Async.h"
#include "FakeService.h"
#include "OffscreenByDefault.h"
#include "QuellstayProcess.h"
#include "QuitPromise.h"
#include "X11Probe.h"

#include "QSTNetwork/KeychainRepository.h"
#include "QSTNetwork/SecretServiceItemStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <unistd.h>

namespace qst::test {
namespace {

using namespace std::chrono_literals;

const QString kWelcomeTitle = QStringLiteral("Welcome to Quellstay");
const QString kMainTitle = QStringLiteral("Quellstay");
const QString kBanner = QStringLiteral("🚀 Quellstay started");

class ProcessLifetime : public AppProcessFixture {
protected:
    // A second process of the same user: same data folder (log, usage history), same session.
    void shareFolders(QuellstayProcess& second, const QuellstayProcess& first)
    {
        second.setEnvironmentValue(QStringLiteral("XDG_DATA_HOME"), first.dataHome());
    }

    bool waitForWindow(QuellstayProcess& process, const QString& title)
    {
        return waitUntil(
            [&] { return process.windowTitled(probe, title).has_value(); }, 120s, [&] { return process.isRunning(); });
    }

    static qsizetype bannersIn(const QString& log) { return log.count(kBanner); }
};

TEST_F(ProcessLifetime, TwoStartedTogetherEndAsOne)
{
    QuellstayProcess first { QStringLiteral(QST_APP_BINARY) };
    QuellstayProcess second { QStringLiteral(QST_APP_BINARY) };
    shareFolders(second, first);
    ASSERT_TRUE(first.start(service.baseUrl()));
    ASSERT_TRUE(second.start(service.baseUrl()));

    // Whichever took the lock runs on; the other hands over and ends, successfully.
    ASSERT_TRUE(waitUntil([&] { return !first.isRunning() || !second.isRunning(); }, 60s)) << "both are still running";
    QuellstayProcess& ended = first.isRunning() ? second : first;
    QuellstayProcess& running = first.isRunning() ? first : second;
    EXPECT_EQ(ended.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ended.process().exitCode(), 0);
    ASSERT_TRUE(waitForWindow(running, kWelcomeTitle)) << "no welcome window; log:\n"
                                                       << running.logText().toStdString();
    EXPECT_TRUE(running.isRunning());

    // Only the running one wrote to the log: one start banner.
    EXPECT_TRUE(running.terminate().has_value()) << "the quit did not end";
    EXPECT_EQ(bannersIn(first.logText()), 1) << first.logText().toStdString();
}

TEST_F(ProcessLifetime, ASecondStartShowsTheFirstOnesWindowAndEnds)
{
    QuellstayProcess first { QStringLiteral(QST_APP_BINARY) };
    ASSERT_TRUE(first.start(service.baseUrl()));
    ASSERT_TRUE(waitForWindow(first, kWelcomeTitle)) << "no welcome window; log:\n" << first.logText().toStdString();
    ASSERT_TRUE(waitUntil([&] { return first.isTrayIconDocked(probe); }, 120s)) << "the tray icon did not dock";

    // The person closes the window: the application stays in the tray.
    probe.close(*first.windowTitled(probe, kWelcomeTitle));
    ASSERT_TRUE(waitUntil([&] { return !first.windowTitled(probe, kWelcomeTitle).has_value(); }, kHangBound))
        << "the welcome window did not close";
    ASSERT_TRUE(first.isRunning());

    // Started again, the application shows the first one's window and ends at once.
    QuellstayProcess second { QStringLiteral(QST_APP_BINARY) };
    shareFolders(second, first);
    ASSERT_TRUE(second.start(service.baseUrl()));
    ASSERT_TRUE(second.process().waitForFinished(30'000 + QuellstayProcess::kLeakCheckAllowanceMs))
        << "the second start is still running";
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_TRUE(waitForWindow(first, kWelcomeTitle)) << "the first one's window did not come back; log:\n"
                                                     << first.logText().toStdString();

    EXPECT_TRUE(first.terminate().has_value()) << "the quit did not end";
    const QString log = first.logText();
    EXPECT_EQ(bannersIn(log), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Another start of Quellstay asked for the window"))) << log.toStdString();
}

// Two data folders of one user (another HOME, another XDG_DATA_HOME) in one desktop session: each
// runs an application of its own, and a second start of either brings that one's window, never
// the other's.
TEST_F(ProcessLifetime, TwoDataFoldersRunSideBySideAndASecondStartShowsItsOwnFoldersWindow)
{
    QuellstayProcess first { QStringLiteral(QST_APP_BINARY) };
    QuellstayProcess other { QStringLiteral(QST_APP_BINARY) };
    ASSERT_TRUE(first.start(service.baseUrl()));
    ASSERT_TRUE(other.start(service.baseUrl()));
    ASSERT_TRUE(waitForWindow(first, kWelcomeTitle)) << "no welcome window; log:\n" << first.logText().toStdString();
    ASSERT_TRUE(waitForWindow(other, kWelcomeTitle))
        << "the other data folder's start did not run beside the first (exit code " << other.process().exitCode()
        << "); the first one's log:\n"
        << first.logText().toStdString();

    // The person closes the first one's window; a second start of its data folder brings it back.
    probe.close(*first.windowTitled(probe, kWelcomeTitle));
    ASSERT_TRUE(waitUntil([&] { return !first.windowTitled(probe, kWelcomeTitle).has_value(); }, kHangBound))
        << "the welcome window did not close";
    QuellstayProcess again { QStringLiteral(QST_APP_BINARY) };
    shareFolders(again, first);
    ASSERT_TRUE(again.start(service.baseUrl()));
    ASSERT_TRUE(again.process().waitForFinished(30'000 + QuellstayProcess::kLeakCheckAllowanceMs))
        << "the second start is still running";
    EXPECT_EQ(again.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(again.process().exitCode(), 0);
    EXPECT_TRUE(waitForWindow(first, kWelcomeTitle)) << "the first one's window did not come back; log:\n"
                                                     << first.logText().toStdString();

    EXPECT_TRUE(first.isRunning());
    EXPECT_TRUE(other.isRunning());
    EXPECT_TRUE(first.terminate().has_value()) << "the quit did not end";
    EXPECT_TRUE(other.terminate().has_value()) << "the quit did not end";
    const QString handOver = QStringLiteral("Another start of Quellstay asked for the window");
    EXPECT_EQ(first.logText().count(handOver), 1) << first.logText().toStdString();
    EXPECT_FALSE(other.logText().contains(handOver)) << other.logText().toStdString();
    EXPECT_EQ(bannersIn(first.logText()), 1) << first.logText().toStdString();
    EXPECT_EQ(bannersIn(other.logText()), 1) << other.logText().toStdString();
}

TEST_F(ProcessLifetime, EachTerminationSignalEndsTheMainWindowCleanlyWithin2s)
{
    ASSERT_NO_FATAL_FAILURE(serveSignedInUser());
    if (IsSkipped()) {
        return;
    }
    for (const int signalNumber : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(signalNumber);
        QuellstayProcess app { QStringLiteral(QST_APP_BINARY) };
        // Three starts and ends in a row: LeakSanitizer's own tracer sometimes crashes while it
        // stops the threads of a process that is ending ("Tracer caught signal 11"), which is no
        // fault of the application. The leak check at the end is the other end-to-end tests'.
        QString sanitizerOptions = qEnvironmentVariable("ASAN_OPTIONS");
        if (!sanitizerOptions.isEmpty()) {
            sanitizerOptions.replace(QStringLiteral("detect_leaks=1"), QStringLiteral("detect_leaks=0"));
            app.setEnvironmentValue(QStringLiteral("ASAN_OPTIONS"), sanitizerOptions);
        }
        // Each start has a data folder of its own, and so a session of its own.
        ASSERT_TRUE(app.keychain().saveAccessToken("e2e-token"));
        ASSERT_TRUE(app.start(service.baseUrl()));
        ASSERT_TRUE(waitForWindow(app, kMainTitle)) << "no main window; log:\n" << app.logText().toStdString();

        // It ends within 2 s, by its own log; the bound on the whole process is generous for a
        // busy machine.
        ::kill(pid_t(app.pid()), signalNumber);
        ASSERT_TRUE(app.process().waitForFinished(10'000)) << "still running 10 s after the signal";
        const QString stderrText = app.errorOutput();
        EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit) << stderrText.right(6000).toStdString();
        EXPECT_EQ(app.process().exitCode(), 0);

        const QString log = app.logText();
        EXPECT_TRUE(log.contains(QStringLiteral("Signal %1 received: quitting").arg(signalNumber)))
            << log.toStdString();
        expectQuitWithinThePromise(log);
        for (const QString& text : { stderrText, log }) {
            EXPECT_FALSE(text.contains(QStringLiteral("Cannot read property"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("TypeError"))) << text.toStdString();
        }
    }
}

// What a process that ended on SIGTERM said, on its error output and in its log: each quit
// checks that it ends cleanly, without a QML warning.
void expectCleanQuit(QuellstayProcess& app, const QString& said)
{
    EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit) << said.right(6000).toStdString();
    EXPECT_EQ(app.process().exitCode(), 0) << said.right(6000).toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Signal 15 received: quitting"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("] Quellstay quits"))) << said.toStdString();
    for (const char* warning : { ".qml:", "QML ", "TypeError", "Cannot read property" }) {
        EXPECT_FALSE(said.contains(QLatin1String(warning))) << warning << " in:\n" << said.toStdString();
    }
}

// Whether the process takes SIGTERM in hand: holds it (blocked in its main thread) or catches it.
bool takesTerminationInHand(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    const quint64 bit = quint64(1) << (SIGTERM - 1);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigBlk:") || line.startsWith("SigCgt:")) {
            bool ok = false;
            const quint64 mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            if (ok && (mask & bit)) {
                return true;
            }
        }
    }
    return false;
}

// A quit asked for as soon as the process can hear it (long before its X connection, its log or
// any window) ends it as cleanly as any other, soon: the signal is neither lost to its default
// action nor left waiting, and what the start has not done yet is not done first.
TEST_F(ProcessLifetime, AQuitAsSoonAsTheProcessRunsEndsItCleanly)
{
    QuellstayProcess app { QStringLiteral(QST_APP_BINARY) };
    ASSERT_TRUE(app.start(service.baseUrl()));
    ASSERT_TRUE(waitUntil([&] { return takesTerminationInHand(app.pid()); }, 120s, [&] { return app.isRunning(); }))
        << app.errorOutput().right(6000).toStdString();

    // The promise is 2 s, from the signal to the process's last record; the whole process, with
    // the sanitizers' exit, has a margin on top of it. The signal waits until the process can take
    // it: its time is when it was sent.
    const QDateTime sent = QDateTime::currentDateTime();
    ASSERT_TRUE(app.terminate(5000).has_value()) << "still running 5 s after SIGTERM";
    // Before the launch has set up the log, its records go to the error output.
    const QString said = app.errorOutput() + app.logText();
    expectCleanQuit(app, said);
    expectQuitWithinThePromise(said, sent);
}

// A quit while the start waits (here for the service to name the signed-in user, behind the
// splash) stops the start where it is.
TEST_F(ProcessLifetime, AQuitWhileTheStartWaitsStopsTheStart)
{
    keychain.saveAccessToken("e2e-token");
    ASSERT_EQ(keychain.getAccessToken(), "e2e-token") << "the keyring does not keep items";
    serveHomeUser(service);
    // An answer that all but stalls.
    FakeService::Response stalling { .status = 200, .body = std::string(200, ' ') + "{}" };
    stalling.trickle = 1s;
    service.respond("GET", "/user/info", stalling);

    QuellstayProcess app { QStringLiteral(QST_APP_BINARY) };
    ASSERT_TRUE(app.start(service.baseUrl()));
    const auto asked = [&] {
        const auto requests = service.requests();
        return std::any_of(requests.begin(), requests.end(),
            [](const FakeService::Request& request) { return request.path == "/user/info"; });
    };
    ASSERT_TRUE(waitUntil(asked, 120s, [&] { return app.isRunning(); })) << app.errorOutput().right(6000).toStdString();

    ASSERT_TRUE(app.terminate(5000).has_value()) << "still running 5 s after SIGTERM";
    const QString log = app.logText();
    expectCleanQuit(app, app.errorOutput() + log);
    expectQuitWithinThePromise(log);
    const qsizetype received = log.indexOf(QStringLiteral("Signal 15 received: quitting"));
    const qsizetype stopped = log.indexOf(QStringLiteral("The start stops where it is: Quellstay quits"));
    EXPECT_GE(received, 0) << log.toStdString();
    EXPECT_GT(stopped, received) << "the quit did not stop the start; log:\n" << log.toStdString();
}

// A large desktop in `data`: many entries, in many folders, each naming an icon of a theme.
void writeLargeDesktop(const QDir& data)
{
    const QString icons = data.filePath(QStringLiteral("icons/hicolor"));
    ASSERT_TRUE(QDir().mkpath(icons + QStringLiteral("/64x64/apps")));
    QFile theme(icons + QStringLiteral("/index.theme"));
    ASSERT_TRUE(theme.open(QIODevice::WriteOnly));
    theme.write("[Icon Theme]\nName=Hicolor\nDirectories=64x64/apps\n\n[64x64/apps]\nSize=64\nType=Fixed\n");
    theme.close();
    QImage icon(64, 64, QImage::Format_RGB32);
    icon.fill(Qt::darkCyan);
    ASSERT_TRUE(icon.save(icons + QStringLiteral("/64x64/apps/qst-icon.png"), "PNG"));
    for (int i = 0; i < 2000; ++i) {
        const QString folder = QStringLiteral("applications/vendor-%1").arg(i % 20);
        ASSERT_TRUE(data.mkpath(folder));
        QFile entry(data.filePath(folder + QStringLiteral("/qst-app-%1.desktop").arg(i)));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=App %1\nExec=true\nIcon=qst-icon\n")
                        .arg(i)
                        .toUtf8());
    }
}

// Starts `app`, whose desktop is written, until its welcome window shows, with LeakSanitizer's
// check left out: the end is timed, and the check's time is the sanitizer's and grows with the heap
// that the scan has filled (seconds to tens of seconds on a busy machine).
void startUntilWelcome(
    QuellstayProcess& app, const FakeService& service, const std::function<bool(QuellstayProcess&)>& welcomeShown)
{
    QString sanitizerOptions = qEnvironmentVariable("ASAN_OPTIONS");
    if (!sanitizerOptions.isEmpty()) {
        sanitizerOptions.replace(QStringLiteral("detect_leaks=1"), QStringLiteral("detect_leaks=0"));
        app.setEnvironmentValue(QStringLiteral("ASAN_OPTIONS"), sanitizerOptions);
    }
    ASSERT_TRUE(app.start(service.baseUrl()));
    ASSERT_TRUE(welcomeShown(app)) << "no welcome window; log:\n" << app.logText().toStdString();
}

// SIGTERM ends `app` cleanly within the promise, by its own log; the whole process, with the
// sanitizers' exit on a loaded machine, has a margin on top of it.
void expectQuitWithinThePromiseNow(QuellstayProcess& app)
{
    const std::optional<qint64> took = app.terminate(5000);
    ASSERT_TRUE(took.has_value()) << "still running 5 s after SIGTERM";
    const QString log = app.logText();
    expectCleanQuit(app, app.errorOutput() + log);
    expectQuitWithinThePromise(log);
}

// The installed applications are gathered at every start, for the rule wizard's list, on a worker
// that reads the desktop entries (shared with the naming of running applications) and finds their
// icons' files: the quit stops both where they are and waits for neither. Here a large desktop:
// many entries, in many folders, each naming an icon of a theme.
TEST_F(ProcessLifetime, AQuitDoesNotWaitForTheScanOfInstalledApplications)
{
    QuellstayProcess app { QStringLiteral(QST_APP_BINARY) };
    ASSERT_NO_FATAL_FAILURE(writeLargeDesktop(QDir(app.dataHome())));
    ASSERT_NO_FATAL_FAILURE(startUntilWelcome(
        app, service, [&](QuellstayProcess& process) { return waitForWindow(process, kWelcomeTitle); }));
    expectQuitWithinThePromiseNow(app);
}

// The processor time of a process when it was last measured, and when.
using CpuMeasure = std::optional<std::pair<long long, QDateTime>>;

// Whether `app` has used under half a core over the second or more since `last` (the first call
// only takes a first measure).
bool settled(const QuellstayProcess& app, CpuMeasure& last)
{
    const std::optional<long long> ticks = app.cpuTicks();
    const QDateTime now = QDateTime::currentDateTime();
    if (!ticks) {
        return false;
    }
    if (!last || *ticks < last->first) {
        last = std::pair(*ticks, now);
        return false;
    }
    const qint64 elapsedMs = last->second.msecsTo(now);
    if (elapsedMs < 1000) {
        return false;
    }
    const double usedMs = double(*ticks - last->first) * 1000.0 / double(::sysconf(_SC_CLK_TCK));
    last = std::pair(*ticks, now);
    return usedMs < double(elapsedMs) / 2;
}

// Links in the applications folder that lead back into it (two to the folder itself, one to the
// folder above, two vendor folders to each other) are read once: the reading ends, and a quit
// keeps the promise, asked while the entries are read or once they have been. (That each entry is
// read once, and what is kept, the index's own tests show; that windows are named, the
// workspace's.)
TEST_F(ProcessLifetime, AnApplicationsFolderWithLinkCyclesIsReadOnceAndAQuitKeepsThePromise)
{
    for (const bool whileReading : { true, false }) {
        SCOPED_TRACE(whileReading ? "a quit while the entries are read" : "a quit once they have been read");
        QuellstayProcess app { QStringLiteral(QST_APP_BINARY) };
        const QDir data(app.dataHome());
        ASSERT_NO_FATAL_FAILURE(writeLargeDesktop(data));
        const QDir applications(data.filePath(QStringLiteral("applications")));
        for (const auto& [link, target] : std::vector<std::pair<QString, QByteArray>> { { "a", "." }, { "b", "." },
                 { "up", ".." }, { "vendor-0/to-1", "../vendor-1" }, { "vendor-1/to-0", "../vendor-0" } }) {
            ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(applications.filePath(link)).constData()), 0);
        }
        ASSERT_NO_FATAL_FAILURE(startUntilWelcome(
            app, service, [&](QuellstayProcess& process) { return waitForWindow(process, kWelcomeTitle); }));
        if (!whileReading) {
            // The reading ends: the process settles, where a reading without end keeps a core busy.
            CpuMeasure last;
            EXPECT_TRUE(waitUntil([&] { return settled(app, last); }, kHangBound, [&] { return app.isRunning(); }))
                << "the process never settles: the reading does not end";
        }
        expectQuitWithinThePromiseNow(app);
    }
}

} // namespace
} // namespace qst::test
