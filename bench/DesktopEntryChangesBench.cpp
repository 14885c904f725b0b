// What changes of single desktop entries cost on a large desktop: starts each binary given, signed
// in and observing, with 20,000 desktop entries (10,000 in the person's own applications folder,
// 10,000 in a system one), lets it settle, then replaces one entry of the person's folder at a time
// by a file renamed over it (as a package tool or an editor saves), a change every few seconds, and
// prints side by side:
//
// - the memory the process has written (private dirty) and its proportional share (PSS), from
//   smaps_rollup, before the changes, after each change and at the end;
// - the processor time the changes took (from before the first to the end).
//
//   bench/startup-cost build/plain-release/bench/bench_DesktopEntryChangesBench [--changes N]
//       [--without-changes] BINARY...
//
// --without-changes keeps the same times but changes nothing: what the memory does meanwhile on its
// own (the engine's ticks, the log), to hold the figures with changes against.
//
// Runs in the session that bench/startup-cost makes (private session bus, keyring, Xvfb, openbox,
// trayer), in about two minutes per binary. A change is renamed over its entry, so that every
// binary sees it (an entry rewritten in place is read again only by binaries that watch files).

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
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace qst;
using namespace qst::bench;
using namespace std::chrono_literals;

constexpr int kEntriesPerFolder = 10'000;
// Time for the first read of every entry and for the start to calm down.
constexpr auto kSettle = 40s;
// Time for one change to be read and taken in.
constexpr auto kPerChange = 4s;
// Time after the last change.
constexpr auto kAfter = 10s;

QByteArray entryText(int i, int version)
{
    QByteArray text = "[Desktop Entry]\nType=Application\n";
    text += "Name=Bench App " + QByteArray::number(i) + (version > 0 ? " v" + QByteArray::number(version) : "") + "\n";
    text += "GenericName=Generated Application\nComment=An application of a generated desktop\n";
    text += "Exec=/opt/bench/bin/bench-app-" + QByteArray::number(i) + " %U\n";
    text += "Icon=bench-icon-" + QByteArray::number(i) + "\n";
    text += "StartupWMClass=BenchApp" + QByteArray::number(i) + "\nCategories=Utility;\n";
    return text;
}

bool writeEntries(const QString& folder, const QString& prefix, int offset)
{
    if (!QDir().mkpath(folder)) {
        return false;
    }
    for (int i = 0; i < kEntriesPerFolder; ++i) {
        QFile file(folder + u'/' + prefix + QString::number(i) + QStringLiteral(".desktop"));
        const QByteArray text = entryText(offset + i, 0);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return false;
        }
    }
    return true;
}

struct Memory {
    double dirty = 0;
    double pss = 0;
};

Memory memoryOf(qint64 pid)
{
    return { rollupMiB(pid, "Private_Dirty"), rollupMiB(pid, "Pss") };
}

struct Run {
    Memory before;
    std::vector<Memory> afterEach;
    Memory end;
    double cpuSeconds = 0;
};

// One binary's run; false (said on stderr) when it failed.
bool run(const QString& binary, const QString& cacheHome, int changes, bool changing, Run& figures)
{
    const test::X11Probe probe;
    test::FakeService service;
    test::serveHomeUser(service);
    test::QuellstayProcess app(binary, cacheHome);
    KeychainRepository session = app.keychain();
    session.saveAccessToken("bench-token");
    const auto signOut = qScopeGuard([&session] { session.deleteAccessToken(); });
    QTemporaryDir system;
    const QString own = app.dataHome() + QStringLiteral("/applications");
    if (!writeEntries(own, QStringLiteral("bench-local-"), 0)
        || !writeEntries(
            system.filePath(QStringLiteral("share/applications")), QStringLiteral("bench-app-"), kEntriesPerFolder)) {
        return false;
    }
    app.setEnvironmentValue(
        QStringLiteral("XDG_DATA_DIRS"), system.filePath(QStringLiteral("share")) + QStringLiteral(":/usr/share"));
    if (!app.start(service.baseUrl())
        || !pollUntil(
            [&] { return app.pid() > 0 && app.windowTitled(probe, QStringLiteral("Quellstay")).has_value(); }, 120s)) {
        std::fprintf(stderr, "the main window did not map\n");
        return false;
    }
    const qint64 pid = app.pid();
    const auto cpu = [&] { return double(app.cpuTicks().value_or(-1)) / double(::sysconf(_SC_CLK_TCK)); };
    pause(kSettle);
    figures.before = memoryOf(pid);
    const double cpuBefore = cpu();
    for (int change = 1; change <= changes; ++change) {
        QSaveFile file(own + QStringLiteral("/bench-local-%1.desktop").arg(change));
        const QByteArray text = entryText(change, change);
        if (changing && (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())) {
            std::fprintf(stderr, "cannot change an entry\n");
            return false;
        }
        pause(kPerChange);
        figures.afterEach.push_back(memoryOf(pid));
    }
    pause(kAfter);
    figures.end = memoryOf(pid);
    figures.cpuSeconds = cpu() - cpuBefore;
    app.terminate(10000);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    int changes = 10;
    bool changing = true;
    while (!arguments.isEmpty() && arguments[0].startsWith(QLatin1String("--"))) {
        if (arguments.size() >= 2 && arguments[0] == QLatin1String("--changes")) {
            changes = arguments[1].toInt();
            arguments = arguments.mid(2);
        } else if (arguments[0] == QLatin1String("--without-changes")) {
            changing = false;
            arguments = arguments.mid(1);
        } else {
            break;
        }
    }
    if (arguments.isEmpty() || changes < 1) {
        std::fprintf(stderr, "usage: %s [--changes N] [--without-changes] BINARY...\n", argv[0]);
        return 2;
    }
    const test::ObservedDesktop desktop;
    if (!desktop.ready()) {
        return 1;
    }
    QTemporaryDir work;
    std::vector<Run> runs;
    for (const QString& binary : std::as_const(arguments)) {
        std::fprintf(stderr, "%s\n", qPrintable(binary));
        Run figures;
        if (!run(QFileInfo(binary).absoluteFilePath(), work.filePath(QStringLiteral("cache")), changes, changing,
                figures)) {
            return 1;
        }
        runs.push_back(figures);
    }

    std::printf("\n%d %s among %d desktop entries; %ld cores; MiB\n", changes,
        changing ? "single-entry changes" : "pauses without a change", 2 * kEntriesPerFolder,
        ::sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("%-28s", "");
    for (int i = 0; i < arguments.size(); ++i) {
        std::printf(" %10s %10s", qPrintable(QStringLiteral("%1 dirty").arg(i + 1)),
            qPrintable(QStringLiteral("%1 PSS").arg(i + 1)));
    }
    std::printf("\n");
    const auto row = [&](const std::string& label, const std::function<Memory(const Run&)>& of) {
        std::printf("%-28s", label.c_str());
        for (const Run& figures : runs) {
            std::printf(" %10.2f %10.2f", of(figures).dirty, of(figures).pss);
        }
        std::printf("\n");
    };
    row("before the changes", [](const Run& figures) { return figures.before; });
    for (int change = 0; change < changes; ++change) {
        row("after change " + std::to_string(change + 1),
            [change](const Run& figures) { return figures.afterEach[std::size_t(change)]; });
    }
    row("at the end", [](const Run& figures) { return figures.end; });
    row("end less before", [](const Run& figures) {
        return Memory { figures.end.dirty - figures.before.dirty, figures.end.pss - figures.before.pss };
    });
    std::printf("%-28s", "processor s for the changes");
    for (const Run& figures : runs) {
        std::printf(" %21.2f", figures.cpuSeconds);
    }
    std::printf("\n");
    for (int i = 0; i < arguments.size(); ++i) {
        std::printf("%d: %s\n", i + 1, qPrintable(arguments[i]));
    }
    return 0;
}
