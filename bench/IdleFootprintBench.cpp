// What the running application costs while it idles in the tray: signed in, observation on, no
// window of its own open, one shield up over another application's window. Starts each binary
// given in turn against the fake service and reports, side by side, its resident memory (RSS), its
// proportional share of it (PSS, which splits each shared page between the processes that map it),
// its private memory (pages no other process maps, clean or dirty: what ending it would give back),
// its anonymous memory (heap, stacks and other memory backed by no file), its threads and the
// processor time it used over the idle period as a share of one core. PSS and private memory are
// what an always-running process costs the machine; RSS also counts library pages that every other
// Qt program shares.
//
//   bench_IdleFootprintBench [--seconds N] [--settle N] [--breakdown] [--locked-keyring] BINARY...
//
// Runs in the session that scripts/test makes (private session bus, keyring, Xvfb, openbox,
// trayer), for instance:
//   bench/idle-footprint build/rel/bench/bench_IdleFootprintBench --seconds 300
//       /path/to/baseline/quellstay build/rel/quellstay
// or inside any session of that kind. --seconds is the idle period (300 by default), --settle the
// time left after the shield is up before the period starts (20 s by default), --breakdown lists
// every mapping that holds 64 KiB or more (resident, PSS, private clean and private dirty) and the
// threads by name for each binary.
//
// --locked-keyring measures the splash instead, waiting for a keyring that stays locked (a signed-in
// session stored in it, a keyring of its own on a session bus of its own, its unlock prompt left
// unanswered): --settle counts from the first word of the wait in the log, which comes once the
// clip has started; the clip ends within the settling time, and the spinner shows from then on.
//
// The other application is this program started again with --pad: a plain window whose class the
// rule of the fake service names through a desktop entry in the application's data folder.

#include "FakeService.h"
#include "ObservedDesktop.h"
#include "PrivateKeyring.h"
#include "ProcessFigures.h"
#include "QuellstayProcess.h"
#include "X11Probe.h"

#include "QSTNetwork/KeychainRepository.h"
#include "QSTNetwork/SecretServiceItemStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace qst;
using qst::bench::kibFields;
using namespace std::chrono_literals;

// The pad: a plain window that quits when its standard input closes.
class PadWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(), size()), QColor(40, 120, 200));
    }
};

int runPad(int argc, char** argv)
{
    qputenv("RESOURCE_NAME", "qstBenchPad");
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("QstBenchPad"));
    PadWindow window;
    window.setTitle(QStringLiteral("Bench Pad"));
    window.setGeometry(180, 140, 520, 420);
    window.show();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            QGuiApplication::quit();
        }
    });
    QTimer::singleShot(0, [&] {
        std::printf("window %llu\n", static_cast<unsigned long long>(window.winId()));
        std::fflush(stdout);
    });
    return QGuiApplication::exec();
}

const QByteArray kPadEntry = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Bench Pad\n"
                             "StartupWMClass=QstBenchPad\n"
                             "Exec=/opt/qst-bench/pad\n";

constexpr const char* kPadRules = R"([{"_id":"pad-rule","trigger":{"_id":"w-1","trigger":{"_id":"t-1",
    "name":"Pad","appNames":["Bench Pad"],"siteUrls":[],"siteUrlAliases":[],"appNameAliases":[]},
    "blocking":"blocking"},"triggerBlockId":"tb-1","howLong":0,"situation":"openApps","timeframe":"anytime"}])";

bool pollUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = 30s)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Asks the window manager to close `window`, as its title bar's close button does.
void requestClose(const test::X11Probe& probe, xcb_window_t window)
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = probe.atom("_NET_CLOSE_WINDOW");
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = 2; // from a pager or a person's tool
    xcb_send_event(probe.connection(), 0, probe.root(),
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&event));
    xcb_flush(probe.connection());
}

// The threads of `pid` by name, with their count.
std::map<std::string, int> threadNames(qint64 pid)
{
    std::map<std::string, int> names;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly)) {
            ++names[comm.readAll().trimmed().toStdString()];
        }
    }
    return names;
}

// What one mapping name (the file, or [heap], [stack], [anon]...) holds of `pid`, in KiB.
struct MappingFigures {
    std::string name;
    long long rss = 0;
    long long pss = 0;
    long long privateClean = 0;
    long long privateDirty = 0;
};

// The mappings of `pid` by name, the largest private share first.
std::vector<MappingFigures> figuresByMapping(qint64 pid)
{
    std::map<std::string, MappingFigures> byName;
    QFile file(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    MappingFigures* current = nullptr;
    const auto kib
        = [](const QByteArray& line, int from) { return line.mid(from).trimmed().split(' ').front().toLongLong(); };
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty()) {
            continue;
        }
        if (!std::isupper(static_cast<unsigned char>(line.front()))) {
            // A mapping's header: address range, perms, offset, device, inode, then the name.
            const QList<QByteArray> parts = line.simplified().split(' ');
            const std::string name = parts.size() >= 6 ? parts.mid(5).join(' ').toStdString() : std::string("[anon]");
            current = &byName[name];
            current->name = name;
        } else if (current == nullptr) {
            continue;
        } else if (line.startsWith("Rss:")) {
            current->rss += kib(line, 4);
        } else if (line.startsWith("Pss:")) {
            current->pss += kib(line, 4);
        } else if (line.startsWith("Private_Clean:")) {
            current->privateClean += kib(line, 14);
        } else if (line.startsWith("Private_Dirty:")) {
            current->privateDirty += kib(line, 14);
        }
    }
    std::vector<MappingFigures> sorted;
    for (auto& [name, figures] : byName) {
        sorted.push_back(figures);
    }
    std::sort(sorted.begin(), sorted.end(),
        [](const auto& a, const auto& b) { return a.privateClean + a.privateDirty > b.privateClean + b.privateDirty; });
    return sorted;
}

struct Figures {
    double rssMiB = 0;
    double pssMiB = 0;
    double privateMiB = 0;
    double anonymousMiB = 0;
    int threads = 0;
    double cpuPercent = 0;
    double idleSeconds = 0;
    std::string error;
};

struct Options {
    int seconds = 300;
    int settle = 20;
    bool breakdown = false;
    bool lockedKeyring = false;
    std::vector<QString> binaries;
};

// Sleeps `seconds`, answering the prompter of a private keyring meanwhile.
void idleWithEvents(std::chrono::milliseconds period)
{
    const auto end = std::chrono::steady_clock::now() + period;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::this_thread::sleep_for(50ms);
    }
}

// The splash of a launch whose keyring stays locked: what it costs while it waits.
Figures measureLockedSplash(const QString& binary, const Options& options, const QString& cacheHome)
{
    Figures figures;
    test::X11Probe probe;
    test::FakeService service;
    test::serveHomeUser(service);
    test::PrivateSessionBus bus;
    if (const QString error = bus.start(); !error.isEmpty()) {
        figures.error = error.toStdString();
        return figures;
    }
    test::PrivateKeyringDaemon daemon(bus);
    if (const QString error = daemon.start(); !error.isEmpty()) {
        figures.error = error.toStdString();
        return figures;
    }
    // The person does not answer the desktop's unlock prompt.
    test::DismissingPrompter prompter(bus);
    prompter.setHolding(true);
    const QString collection = daemon.defaultCollection();
    const auto item = [](const char* account) {
        return QMap<QString, QString> {
            { QStringLiteral("xdg:schema"), QString::fromUtf8(SecretServiceItemStore::kSchemaName) },
            { QStringLiteral("service"), QString::fromUtf8(SecretServiceItemStore::kDefaultService) },
            { QStringLiteral("account"), QString::fromLatin1(account) },
        };
    };
    if (!prompter.start()
        || !test::keyring::storeItem(
            collection, item("deviceId"), "3f9d2c71-5b8e-4a06-9c1d-7e2f4a8b6d05", bus.connection())
        || !test::keyring::storeItem(collection, item("accessToken"), "bench-token", bus.connection())
        || !daemon.lock(collection)) {
        figures.error = "could not make a locked keyring";
        return figures;
    }

    test::QuellstayProcess app(binary, cacheHome);
    app.setEnvironmentValue(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    const QString splashTitle = QStringLiteral("Quellstay is starting");
    const auto waiting = [&] {
        QCoreApplication::processEvents();
        return app.logText().contains(QStringLiteral("The keyring is locked"))
            && app.windowTitled(probe, splashTitle).has_value();
    };
    if (!app.start(service.baseUrl()) || !pollUntil(waiting)) {
        figures.error = "the splash did not wait for the keyring";
        return figures;
    }
    idleWithEvents(std::chrono::seconds(options.settle));
    const long long ticksBefore = app.cpuTicks().value_or(0);
    const auto idleStart = std::chrono::steady_clock::now();
    idleWithEvents(std::chrono::seconds(options.seconds));
    figures.idleSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - idleStart).count();
    const long long ticks = app.cpuTicks().value_or(ticksBefore) - ticksBefore;
    figures.cpuPercent = 100.0 * double(ticks) / double(::sysconf(_SC_CLK_TCK)) / figures.idleSeconds;
    const auto rollup = kibFields(QStringLiteral("/proc/%1/smaps_rollup").arg(app.pid()));
    const auto rollupMiB = [&](const char* name) { return double(rollup.count(name) ? rollup.at(name) : 0) / 1024.0; };
    figures.rssMiB = rollupMiB("Rss");
    figures.pssMiB = rollupMiB("Pss");
    figures.privateMiB = rollupMiB("Private_Clean") + rollupMiB("Private_Dirty");
    figures.anonymousMiB = rollupMiB("Anonymous");
    for (const auto& [name, count] : threadNames(app.pid())) {
        figures.threads += count;
    }
    if (!app.windowTitled(probe, splashTitle)) {
        figures.error = "the splash went during the wait";
    }
    for (const auto& request : service.requests()) {
        if (request.path == "/user/info") {
            figures.error = "the session went on: the keyring was read";
        }
    }
    app.terminate(5000);
    return figures;
}

Figures measure(const QString& binary, const Options& options, const QString& cacheHome, const QString& self)
{
    Figures figures;
    test::X11Probe probe;
    test::FakeService service;
    test::serveHomeUser(service);
    service.respond("GET", "/trigger-blocks/user-trigger-blocks", { 200, kPadRules });
    test::QuellstayProcess app(binary, cacheHome);
    KeychainRepository session = app.keychain();
    session.saveAccessToken("bench-token");
    const auto signOut = qScopeGuard([&session] { session.deleteAccessToken(); });
    QDir().mkpath(app.dataHome() + QStringLiteral("/applications"));
    QFile entry(app.dataHome() + QStringLiteral("/applications/qst-bench-pad.desktop"));
    if (!entry.open(QIODevice::WriteOnly) || entry.write(kPadEntry) != kPadEntry.size()) {
        figures.error = "cannot write the desktop entry";
        return figures;
    }
    entry.close();

    const QString mainTitle = QStringLiteral("Quellstay");
    if (!app.start(service.baseUrl()) || !pollUntil([&] { return app.windowTitled(probe, mainTitle).has_value(); })) {
        figures.error = "the main window did not map";
        return figures;
    }
    requestClose(probe, *app.windowTitled(probe, mainTitle));
    if (!pollUntil([&] { return !app.windowTitled(probe, mainTitle).has_value(); })) {
        figures.error = "the main window did not close";
        return figures;
    }

    QProcess pad;
    pad.start(self, { QStringLiteral("--pad") });
    std::optional<xcb_window_t> padWindow;
    if (pad.waitForStarted(10000) && pad.waitForReadyRead(30000)) {
        const QByteArray line = pad.readLine().trimmed();
        if (line.startsWith("window ")) {
            padWindow = xcb_window_t(line.mid(7).toULongLong());
        }
    }
    std::optional<QRect> frame;
    if (!padWindow || !pollUntil([&] { return (frame = probe.outerFrame(*padWindow)).has_value(); })
        || !pollUntil([&] { return app.windowCovering(probe, *frame).has_value(); })) {
        figures.error = "no shield over the pad";
        return figures;
    }

    std::this_thread::sleep_for(std::chrono::seconds(options.settle));
    const qint64 pid = app.pid();
    const long long ticksBefore = app.cpuTicks().value_or(0);
    const auto idleStart = std::chrono::steady_clock::now();
    // Every minute, how the resident memory moves while the application idles.
    for (int elapsed = 0; elapsed < options.seconds;) {
        const int step = std::min(60, options.seconds - elapsed);
        std::this_thread::sleep_for(std::chrono::seconds(step));
        elapsed += step;
        if (options.breakdown) {
            const auto status = kibFields(QStringLiteral("/proc/%1/status").arg(pid));
            const auto field = [&](const char* name) { return status.count(name) ? status.at(name) : 0; };
            std::printf("  %s at %3d s: RssAnon %lld KiB, RssFile %lld KiB, RssShmem %lld KiB\n",
                qPrintable(QFileInfo(binary).absolutePath()), elapsed, field("RssAnon"), field("RssFile"),
                field("RssShmem"));
            std::fflush(stdout);
        }
    }
    figures.idleSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - idleStart).count();
    const long long ticks = app.cpuTicks().value_or(ticksBefore) - ticksBefore;
    figures.cpuPercent = 100.0 * double(ticks) / double(::sysconf(_SC_CLK_TCK)) / figures.idleSeconds;
    const auto rollup = kibFields(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    const auto rollupMiB = [&](const char* name) { return double(rollup.count(name) ? rollup.at(name) : 0) / 1024.0; };
    figures.rssMiB = rollupMiB("Rss");
    figures.pssMiB = rollupMiB("Pss");
    figures.privateMiB = rollupMiB("Private_Clean") + rollupMiB("Private_Dirty");
    figures.anonymousMiB = rollupMiB("Anonymous");
    const auto threads = threadNames(pid);
    for (const auto& [name, count] : threads) {
        figures.threads += count;
    }
    if (!app.windowCovering(probe, *frame)) {
        figures.error = "the shield went during the idle period";
    }
    if (options.breakdown) {
        std::printf("\n%s\n  mappings holding 64 KiB or more (KiB):\n  %8s %8s %8s %8s  %s\n", qPrintable(binary),
            "resident", "PSS", "p.clean", "p.dirty", "mapping");
        MappingFigures files { "files" };
        MappingFigures anonymous { "anonymous" };
        for (const MappingFigures& mapping : figuresByMapping(pid)) {
            const bool file = mapping.name.front() == '/' && mapping.name.find("(deleted)") == std::string::npos;
            MappingFigures& sum = file ? files : anonymous;
            sum.rss += mapping.rss;
            sum.pss += mapping.pss;
            sum.privateClean += mapping.privateClean;
            sum.privateDirty += mapping.privateDirty;
            if (mapping.rss >= 64) {
                std::printf("  %8lld %8lld %8lld %8lld  %s\n", mapping.rss, mapping.pss, mapping.privateClean,
                    mapping.privateDirty, mapping.name.c_str());
            }
        }
        for (const MappingFigures& sum : { files, anonymous }) {
            std::printf("  %8lld %8lld %8lld %8lld  (%s in all)\n", sum.rss, sum.pss, sum.privateClean,
                sum.privateDirty, sum.name.c_str());
        }
        std::printf("  threads:");
        for (const auto& [name, count] : threads) {
            std::printf(" %s%s", name.c_str(), count > 1 ? qPrintable(QStringLiteral("×%1").arg(count)) : "");
        }
        std::printf("\n");
        std::fflush(stdout);
    }

    pad.closeWriteChannel();
    pad.waitForFinished(5000);
    app.terminate(5000);
    if (figures.error.empty() && !app.logText().contains(QStringLiteral("👀 Observation started"))) {
        figures.error = "observation did not start";
    }
    return figures;
}

std::string loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toStdString() : std::string("?");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--pad") {
        return runPad(argc, argv);
    }
    QCoreApplication application(argc, argv);
    Options options;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if ((argument == QLatin1String("--seconds") || argument == QLatin1String("--settle"))
            && i + 1 < arguments.size()) {
            (argument == QLatin1String("--seconds") ? options.seconds : options.settle) = arguments[++i].toInt();
        } else if (argument == QLatin1String("--breakdown")) {
            options.breakdown = true;
        } else if (argument == QLatin1String("--locked-keyring")) {
            options.lockedKeyring = true;
        } else if (!argument.startsWith(QLatin1String("--"))) {
            options.binaries.push_back(argument);
        } else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(argument));
            return 2;
        }
    }
    if (options.binaries.empty()) {
        std::fprintf(
            stderr, "usage: %s [--seconds N] [--settle N] [--breakdown] [--locked-keyring] BINARY...\n", argv[0]);
        return 2;
    }
    const test::ObservedDesktop desktop;
    if (!desktop.ready()) {
        return 1;
    }
    // Signed in as an earlier version keeps the session, for every data folder: a baseline binary
    // of that version reads it (measure() keeps one for the data folder of each start too).
    KeychainRepository keychain(std::make_shared<SecretServiceItemStore>(),
        std::string(KeychainRepository::kSharedAccessGroup), KeychainRepository::defaultDeviceIdFile(), QString());
    keychain.saveAccessToken("bench-token");
    // One cache folder for every run: its caches are filled once, as on a machine where the
    // application has run before.
    QTemporaryDir cache;
    const QString self = QCoreApplication::applicationFilePath();

    std::vector<Figures> results;
    for (const QString& binary : options.binaries) {
        results.push_back(options.lockedKeyring ? measureLockedSplash(binary, options, cache.path())
                                                : measure(binary, options, cache.path(), self));
    }
    keychain.deleteAccessToken();

    std::printf("\n%s %d s after %d s settling; load average %s; %ld cores\n",
        options.lockedKeyring ? "splash waiting for a locked keyring" : "idle", options.seconds, options.settle,
        loadAverage().c_str(), ::sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("%-60s %9s %9s %12s %10s %8s %8s\n", "binary", "RSS MiB", "PSS MiB", "private MiB", "anon MiB",
        "threads", "CPU %");
    int status = 0;
    for (size_t i = 0; i < results.size(); ++i) {
        const Figures& figures = results[i];
        if (!figures.error.empty()) {
            std::printf("%-60s %s\n", qPrintable(options.binaries[i]), figures.error.c_str());
            status = 1;
            continue;
        }
        std::printf("%-60s %9.1f %9.1f %12.1f %10.1f %8d %8.3f\n", qPrintable(options.binaries[i]), figures.rssMiB,
            figures.pssMiB, figures.privateMiB, figures.anonymousMiB, figures.threads, figures.cpuPercent);
    }
    return status;
}
