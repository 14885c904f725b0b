// Start-up and idle cost of the real quellstay binary on an X server with a window manager and a
// tray host, against the fake service:
//
//   Xvfb :5 -screen 0 1280x1024x24 & DISPLAY=:5 openbox &
//   DISPLAY=:5 trayer --edge top --align right --widthtype request --height 24 --SetDockType true &
//   DISPLAY=:5 dbus-run-session sh -c 'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null;
//     build/release/bench/bench_StartupBench'
//
// BM_StartToTray: from exec to the tray icon docked in the tray host (the Time column) and to the
// first window of the flow mapped (firstWindow_ms), without a stored session, so that the welcome
// window is the first one after the splash; firstStart_ms is the very first start, with an
// empty cache folder. BM_IdleWithObservation: signed in, observation on
// (the accessibility bus is turned on for the run and set back afterwards), then 60 s of idling:
// the processor time the process used in that minute, as a share of one core (cpu_percent), and
// its resident memory at the end (rss_MiB).

#include "AccessibilityBusSwitch.h"
#include "FakeService.h"
#include "QuellstayProcess.h"
#include "X11Probe.h"

#include "QSTNetwork/KeychainRepository.h"
#include "QSTNetwork/SecretServiceItemStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

using namespace qst;
using namespace std::chrono_literals;

// Polls `condition` every 2 ms for up to `bound`; false when it never held.
bool pollUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = 30s)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// One start without a session: the time to the tray icon docked and to the welcome window mapped,
// in ms; none when either does not come within the bound.
std::optional<std::pair<qint64, qint64>> startToWelcome(const test::X11Probe& probe, const QString& cacheHome)
{
    test::FakeService service;
    service.respondToOthers({ 200, "{}" });
    test::QuellstayProcess app(QStringLiteral(QST_APP_BINARY), cacheHome);
    if (!app.start(service.baseUrl()) || !pollUntil([&] { return app.isTrayIconDocked(probe); })) {
        return std::nullopt;
    }
    const qint64 docked = app.elapsed();
    if (!pollUntil([&] { return app.windowTitled(probe, QStringLiteral("Welcome to Quellstay")).has_value(); })) {
        return std::nullopt;
    }
    const qint64 firstWindow = app.elapsed();
    if (!app.terminate(2000)) {
        return std::nullopt;
    }
    return std::make_pair(docked, firstWindow);
}

void BM_StartToTray(benchmark::State& state)
{
    test::X11Probe probe;
    // Each start has a data folder of its own, which holds no session; nor is there one that an
    // earlier version kept for every folder.
    KeychainRepository keychain(std::make_shared<SecretServiceItemStore>(),
        std::string(KeychainRepository::kSharedAccessGroup), KeychainRepository::defaultDeviceIdFile(), QString());
    keychain.deleteAccessToken();
    // The first start on a machine fills the cache folder (Qt's QML and font caches); it is
    // timed on its own (firstStart_ms), the others start with that cache as later starts do.
    QTemporaryDir cache;
    const auto first = startToWelcome(probe, cache.path());
    if (!first) {
        state.SkipWithError("the first start did not reach the welcome window");
        return;
    }
    double firstWindowTotal = 0;
    for (auto _ : state) {
        const auto times = startToWelcome(probe, cache.path());
        if (!times) {
            state.SkipWithError("the tray icon did not dock or the welcome window did not map");
            return;
        }
        state.SetIterationTime(double(times->first) / 1000.0);
        firstWindowTotal += double(times->second);
    }
    state.counters["firstWindow_ms"] = benchmark::Counter(firstWindowTotal, benchmark::Counter::kAvgIterations);
    state.counters["firstStart_ms"] = double(first->first);
}
BENCHMARK(BM_StartToTray)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_IdleWithObservation(benchmark::State& state)
{
    test::X11Probe probe;
    const std::optional<bool> accessibility = test::AccessibilityBusSwitch::get();
    if (!accessibility || !test::AccessibilityBusSwitch::set(true)) {
        state.SkipWithError("no accessibility bus launcher on the session bus");
        return;
    }
    // As on a machine where the application has run before: its caches are filled.
    QTemporaryDir cache;
    startToWelcome(probe, cache.path());
    for (auto _ : state) {
        test::FakeService service;
        test::serveHomeUser(service);
        test::QuellstayProcess app(QStringLiteral(QST_APP_BINARY), cache.path());
        // Signed in: a session of its data folder.
        app.keychain().saveAccessToken("bench-token");
        // Showing the main window restarts observation.
        if (!app.start(service.baseUrl())
            || !pollUntil([&] { return app.windowTitled(probe, QStringLiteral("Quellstay")).has_value(); })) {
            state.SkipWithError("the main window did not map");
            break;
        }
        const long long ticksBefore = app.cpuTicks().value_or(0);
        const auto idleStart = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(60s);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - idleStart).count();
        const long long ticks = app.cpuTicks().value_or(ticksBefore) - ticksBefore;
        const double cpuSeconds = double(ticks) / double(::sysconf(_SC_CLK_TCK));
        state.SetIterationTime(seconds);
        state.counters["cpu_percent"] = 100.0 * cpuSeconds / seconds;
        state.counters["rss_MiB"] = double(app.residentKiB().value_or(0)) / 1024.0;
        app.terminate(2000);
        app.keychain().deleteAccessToken();
        // The log is written out at the end: it says whether observation ran.
        if (!app.logText().contains(QStringLiteral("👀 Observation started"))) {
            state.SkipWithError("observation did not start");
        }
    }
    test::AccessibilityBusSwitch::set(*accessibility);
}
BENCHMARK(BM_IdleWithObservation)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs an X server with a window manager and a tray host (DISPLAY is unset)\n");
        return 1;
    }
    // The session bus (the accessibility switch) wants an application object.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
