// What links in the person's applications folder to the root and to the home folder cost (a
// mistake anyone can make, or a tool's): starts the binary given, signed in and observing, on this
// machine's own applications folders, once without the links and once with them, and prints the
// two runs side by side:
//
// - processor time in the first 40 s, and in the 30 s after;
// - proportional (PSS) and private dirty memory at 40 s and at the end, from smaps_rollup;
// - the inotify watches the process holds at 40 s and at the end, from its fdinfo;
// - the longest stall of the main thread (the longest time between two of its polls, from
//   strace's record of its polls, traced through seccomp) over the whole run;
// - the time to the main window.
//
//   bench/startup-cost build/plain-release/bench/bench_ApplicationsFolderLinksBench BINARY [SECONDS_AFTER]
//
// Runs in the session that bench/startup-cost makes (private session bus, keyring, Xvfb, openbox,
// trayer), in about three minutes. Both runs are traced alike (only their polls), which costs them
// a little processor time each.

#include "FakeService.h"
#include "ObservedDesktop.h"
#include "ProcessFigures.h"
#include "QuellstayProcess.h"
#include "X11Probe.h"

#include "QSTNetwork/KeychainRepository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

namespace {

using namespace qst;
using namespace qst::bench;
using namespace std::chrono_literals;

constexpr auto kFirst = 40s;

using Figures = std::map<std::string, double>;

const std::vector<std::pair<std::string, std::string>> kRows {
    { "window", "main window mapped, s" },
    { "cpuFirst", "processor s, first 40 s" },
    { "cpuAfter", "processor s, the 30 s after" },
    { "pssFirst", "PSS MiB at 40 s" },
    { "pssEnd", "PSS MiB at the end" },
    { "dirtyFirst", "private dirty MiB at 40 s" },
    { "dirtyEnd", "private dirty MiB at the end" },
    { "watchesFirst", "inotify watches at 40 s" },
    { "watchesEnd", "inotify watches at the end" },
    { "stall", "longest main-thread stall, ms" },
};

// One run: signed in, the links in the applications folder when `linked`; false (said on stderr)
// when it failed.
bool run(const QString& binary, const QString& cacheHome, const QString& strace, bool linked,
    std::chrono::seconds after, Figures& figures)
{
    const test::X11Probe probe;
    test::FakeService service;
    test::serveHomeUser(service);
    test::QuellstayProcess app(binary, cacheHome);
    KeychainRepository keychain = app.keychain();
    keychain.saveAccessToken("bench-token");
    const QString applications = app.dataHome() + QStringLiteral("/applications");
    QDir().mkpath(applications);
    if (linked
        && (!QFile::link(QStringLiteral("/"), applications + QStringLiteral("/root"))
            || !QFile::link(QDir::homePath(), applications + QStringLiteral("/home")))) {
        std::fprintf(stderr, "cannot make the links\n");
        return false;
    }
    QTemporaryDir traces;
    const QString trace = traces.filePath(QStringLiteral("polls.trace"));
    app.setLauncher({ strace, QStringLiteral("--seccomp-bpf"), QStringLiteral("-f"), QStringLiteral("-qq"),
        QStringLiteral("-ttt"), QStringLiteral("-T"), QStringLiteral("-e"), QStringLiteral("trace=poll,ppoll"),
        QStringLiteral("-o"), trace });
    const double startedAt = nowSeconds();
    if (!app.start(service.baseUrl())
        || !pollUntil(
            [&] { return app.pid() > 0 && app.windowTitled(probe, QStringLiteral("Quellstay")).has_value(); }, 120s)) {
        std::fprintf(stderr, "the main window did not map\n");
        keychain.deleteAccessToken();
        return false;
    }
    figures["window"] = double(app.elapsed()) / 1000.0;
    const qint64 pid = app.pid();
    const auto cpu = [&] { return double(app.cpuTicks().value_or(-1)) / double(::sysconf(_SC_CLK_TCK)); };
    const auto measureMemory = [&](const char* pss, const char* dirty, const char* watches) {
        figures[pss] = rollupMiB(pid, "Pss");
        figures[dirty] = rollupMiB(pid, "Private_Dirty");
        figures[watches] = double(app.inotifyWatches());
    };
    const auto until = [&](std::chrono::milliseconds at) {
        pause(std::chrono::milliseconds(std::max<qint64>(0, at.count() - app.elapsed())));
    };
    until(kFirst);
    figures["cpuFirst"] = cpu();
    measureMemory("pssFirst", "dirtyFirst", "watchesFirst");
    until(kFirst + after);
    figures["cpuAfter"] = cpu() - figures["cpuFirst"];
    measureMemory("pssEnd", "dirtyEnd", "watchesEnd");
    const double endedAt = nowSeconds();
    app.terminate(10000);
    keychain.deleteAccessToken();
    figures["stall"] = longestStall(pollsOf(trace, pid), startedAt, endedAt);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty() || arguments.size() > 2) {
        std::fprintf(stderr, "usage: %s BINARY [SECONDS_AFTER]\n", argv[0]);
        return 2;
    }
    const QString binary = QFileInfo(arguments[0]).absoluteFilePath();
    const auto after = std::chrono::seconds(arguments.size() > 1 ? arguments[1].toInt() : 30);
    // Signed in, the application observes, which takes the accessibility bus.
    const QString strace = straceProgram();
    const test::ObservedDesktop desktop;
    if (strace.isEmpty() || !desktop.ready()) {
        return 1;
    }
    QTemporaryDir work;
    const QString cacheHome = work.filePath(QStringLiteral("cache"));
    // A first start fills the cache folder, so that both measured runs start as later starts do.
    Figures warmUp;
    if (!run(binary, cacheHome, strace, false, 0s, warmUp)) {
        return 1;
    }
    Figures without;
    Figures with;
    std::fprintf(stderr, "without the links\n");
    if (!run(binary, cacheHome, strace, false, after, without)) {
        return 1;
    }
    std::fprintf(stderr, "with applications/root -> / and applications/home -> %s\n", qPrintable(QDir::homePath()));
    if (!run(binary, cacheHome, strace, true, after, with)) {
        return 1;
    }

    std::printf("\nlinks to the root and the home folder in the applications folder; %ld cores; %s\n",
        ::sysconf(_SC_NPROCESSORS_ONLN), qPrintable(binary));
    std::printf("%-36s %14s %14s %10s\n", "", "without links", "with links", "with/without");
    int over = 0;
    for (const auto& [key, label] : kRows) {
        const double ratio = without[key] > 0 ? with[key] / without[key] : 0;
        const bool within = with[key] <= without[key] * 1.1;
        over += within || key == "window" ? 0 : 1;
        std::printf("%-36s %14.2f %14.2f %9.2f%s\n", label.c_str(), without[key], with[key], ratio,
            within ? "" : " (over 10%)");
    }
    std::printf("\n%s\n",
        over == 0 ? "every figure with the links is within 10% of the run without them"
                  : "some figures with the links are over 10% above the run without them");
    return 0;
}
