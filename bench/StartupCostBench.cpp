// What a start costs as the desktop grows. Generates desktops of 20, 200 and 1,500 desktop entries
// (three XDG data folders, Flatpak-like, local and system with a vendor folder; entries of about
// 2.6 KB with Name, Exec, Icon and 28 translations; half of their icons in a large theme laid out
// as Breeze or Papirus are, 10 sizes by 10 contexts with @2x and scalable folders and links, the
// others in hicolor, among the loose pixmaps or nowhere; both themes with an icon-theme.cache where
// gtk-update-icon-cache is installed) and starts each binary given on each of them, against the
// fake service of the tests, measuring side by side:
//
// - file-system calls in the first 20 s, signed out: the calls that name a path (strace's %file
//   class: open, stat, access, readlink...) and the folder reads (getdents64), of all threads and
//   of the main thread (a run of its own under strace);
// - processor time in the first 20 s, signed out and signed in;
// - the longest stall of the event loop: the longest time the main thread spent between two of its
//   polls, from its first poll to 20 s (signed out and signed in), and in the 5 s after a desktop
//   entry is added to and removed from the largest applications folder (signed in), from strace's
//   record of the main thread's polls (only polls are traced, through seccomp);
// - the time to the first window (the welcome window signed out, the main window signed in);
// - the memory it has written (private dirty) 30 s after the start, signed in;
// - the time to the end after SIGTERM, sent 1 s after a start (signed out, while the entries are
//   read) and at the end of the signed-in run.
//
//   bench/startup-cost build/rel/bench/bench_StartupCostBench [--runs N] [--sizes 20,200,1500]
//       BASELINE_BINARY NEW_BINARY
//   bench_StartupCostBench --generate FOLDER N     writes one desktop and prints its XDG variables
//
// Runs in the session that bench/startup-cost makes (private session bus, keyring, Xvfb, openbox,
// trayer). Each kind of start runs on its own: the stalls are read from runs whose polls are traced,
// the processor time, the times and the memory from runs that are not traced at all. With --runs N
// each figure is the median of N runs (the range follows in brackets). The application's icon theme
// is the large one: the session is told to be KDE's, whose default theme ("breeze") the desktop
// provides. Ends with the targets at the largest size for the last binary.

#include "FakeService.h"
#include "ObservedDesktop.h"
#include "ProcessFigures.h"
#include "QuellstayProcess.h"
#include "X11Probe.h"

#include "QSTNetwork/KeychainRepository.h"
#include "QSTNetwork/SecretServiceItemStore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace qst;
using namespace qst::bench;
using namespace std::chrono_literals;

// ---------------------------------------------------------------------------------------------
// The desktop

const QStringList kLanguages { "ar", "bg", "ca", "cs", "da", "de", "el", "es", "et", "fi", "fr", "he", "hu", "it", "ja",
    "ko", "lt", "nb", "nl", "pl", "pt", "pt_BR", "ro", "ru", "sk", "sv", "uk", "zh_CN" };

// A desktop of generated entries under one folder: XDG_DATA_HOME's applications folder is
// `localApplications`, XDG_DATA_DIRS is `dataDirs`.
class GeneratedDesktop {
public:
    GeneratedDesktop(const QString& root, int entries) : root_(root), entries_(entries)
    {
        flatpak_ = root + QStringLiteral("/flatpak/exports/share");
        system_ = root + QStringLiteral("/usr/share");
        local_ = root + QStringLiteral("/local/share");
    }

    QString localApplications() const { return local_ + QStringLiteral("/applications"); }
    QString dataDirs() const { return flatpak_ + u':' + system_; }
    // The largest applications folder, where the entry that comes and goes is written.
    QString systemApplications() const { return system_ + QStringLiteral("/applications"); }
    int entries() const { return entries_; }

    // Writes everything; false (with a word on stderr) when a file cannot be written.
    bool write()
    {
        png_ = pngOfSide(64);
        svg_ = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\"><rect width=\"64\" "
               "height=\"64\" fill=\"#3a7\"/></svg>\n";
        if (!writeThemes() || !writeEntries()) {
            return false;
        }
        // The caches that GTK's and Qt's loaders read, as a distribution's packages leave them.
        const QString cacheTool = QStandardPaths::findExecutable(QStringLiteral("gtk-update-icon-cache"));
        if (!cacheTool.isEmpty()) {
            for (const QString& theme : { QStringLiteral("breeze"), QStringLiteral("hicolor") }) {
                QProcess::execute(cacheTool,
                    { QStringLiteral("-f"), QStringLiteral("-q"), QStringLiteral("-t"),
                        system_ + QStringLiteral("/icons/") + theme });
            }
        }
        return true;
    }

    static QByteArray entry(const QString& name, const QString& program, const QString& icon, const QString& wmClass)
    {
        QByteArray text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
        text += "Name=" + name.toUtf8() + "\n";
        text += "GenericName=Generated Application\n";
        text += "Comment=An application of a generated desktop, with a comment of average length\n";
        for (const QString& language : kLanguages) {
            text += "Name[" + language.toUtf8() + "]=" + name.toUtf8() + " (" + language.toUtf8() + ")\n";
            text += "Comment[" + language.toUtf8() + "]=Eine Anwendung eines erzeugten Desktops, mit einem Kommentar ("
                + language.toUtf8() + ")\n";
        }
        text += "Exec=" + program.toUtf8() + " %U\n";
        if (!icon.isEmpty()) {
            text += "Icon=" + icon.toUtf8() + "\n";
        }
        text += "Terminal=false\nCategories=Utility;Office;\nKeywords=generated;bench;\n";
        text += "StartupWMClass=" + wmClass.toUtf8() + "\n";
        return text;
    }

private:
    static QByteArray pngOfSide(int side)
    {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(QColor(40, 120, 200));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    bool fail(const QString& what) const
    {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(what));
        return false;
    }

    // A file of `contents`: the first of each kind is written, the others are hard links to it,
    // so that tens of thousands of icons take no room.
    bool writeFile(const QString& path, const QByteArray& contents)
    {
        QString& first = firstOfKind_[contents.size()];
        if (!first.isEmpty()) {
            if (::link(QFile::encodeName(first).constData(), QFile::encodeName(path).constData()) == 0) {
                return true;
            }
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()) {
            return fail(path);
        }
        first = path;
        return true;
    }

    bool writeText(const QString& path, const QByteArray& contents)
    {
        QFile file(path);
        return (file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size()) || fail(path);
    }

    // An icon theme of `sizes` by `contexts` (with @2x folders when `doubled`, and a scalable
    // folder per context), each context holding `filler` icons of its own; returns its folders.
    QStringList writeTheme(const QString& name, const QString& inherits, const std::vector<int>& sizes,
        const QStringList& contexts, bool doubled, int filler)
    {
        const QString themeRoot = system_ + QStringLiteral("/icons/") + name;
        QStringList directories;
        QByteArray sections;
        for (const int size : sizes) {
            for (const QString& context : contexts) {
                for (int scale = 1; scale <= (doubled ? 2 : 1); ++scale) {
                    const QString directory = QStringLiteral("%1x%1%2/%3")
                                                  .arg(size)
                                                  .arg(scale == 2 ? QStringLiteral("@2x") : QString())
                                                  .arg(context);
                    directories.append(directory);
                    sections += "\n[" + directory.toUtf8() + "]\nSize=" + QByteArray::number(size)
                        + "\nScale=" + QByteArray::number(scale) + "\nContext=" + context.toUtf8() + "\nType=Fixed\n";
                }
            }
        }
        for (const QString& context : contexts) {
            const QString directory = QStringLiteral("scalable/") + context;
            directories.append(directory);
            sections += "\n[" + directory.toUtf8() + "]\nSize=64\nMinSize=8\nMaxSize=512\nContext=" + context.toUtf8()
                + "\nType=Scalable\n";
        }
        QByteArray index = "[Icon Theme]\nName=" + name.toUtf8() + "\nComment=Generated\n";
        if (!inherits.isEmpty()) {
            index += "Inherits=" + inherits.toUtf8() + "\n";
        }
        index += "Directories=" + directories.join(u',').toUtf8() + "\n" + sections;
        QDir().mkpath(themeRoot);
        writeText(themeRoot + QStringLiteral("/index.theme"), index);
        QStringList folders;
        for (const QString& directory : std::as_const(directories)) {
            const QString folder = themeRoot + u'/' + directory;
            QDir().mkpath(folder);
            folders.append(folder);
            const QString context = directory.section(u'/', 1);
            const bool scalable = directory.startsWith(QLatin1String("scalable"));
            for (int i = 0; i < filler; ++i) {
                const QString icon = QStringLiteral("%1-%2-%3").arg(name, context).arg(i);
                // A tenth are links to another icon of the folder, as themes name one icon twice.
                if (i % 10 == 9) {
                    QFile::link(icon.chopped(1) + u'0' + (scalable ? ".svg" : ".png"),
                        folder + u'/' + icon + (scalable ? ".svg" : ".png"));
                } else {
                    writeFile(folder + u'/' + icon + (scalable ? ".svg" : ".png"), scalable ? svg_ : png_);
                }
            }
        }
        return folders;
    }

    bool writeThemes()
    {
        const QStringList contexts { "actions", "animations", "apps", "categories", "devices", "emblems", "emotes",
            "mimetypes", "places", "status" };
        breezeApps_.clear();
        hicolorApps_.clear();
        const QStringList breeze
            = writeTheme("breeze", "hicolor", { 16, 18, 22, 24, 32, 48, 64, 84, 96, 128 }, contexts, true, 60);
        for (const QString& folder : breeze) {
            if (folder.endsWith(QLatin1String("/apps"))) {
                breezeApps_.append(folder);
            }
        }
        const QStringList hicolor
            = writeTheme("hicolor", {}, { 16, 22, 24, 32, 36, 48, 64, 72, 96, 128, 192, 256, 512 },
                { "actions", "apps", "categories", "devices", "emblems", "mimetypes", "places", "status" }, false, 4);
        for (const QString& folder : hicolor) {
            if (folder.endsWith(QLatin1String("/apps"))) {
                hicolorApps_.append(folder);
            }
        }
        return QDir().mkpath(system_ + QStringLiteral("/pixmaps"));
    }

    // The icon of application `i` of a folder: half in the large theme, three tenths in hicolor,
    // a tenth among the loose pixmaps and a tenth named but nowhere.
    QString writeIcon(const QString& name, int i)
    {
        const int kind = i % 10;
        if (kind < 5) {
            for (const QString& folder : std::as_const(breezeApps_)) {
                const bool scalable = folder.contains(QLatin1String("/scalable/"));
                writeFile(folder + u'/' + name + (scalable ? ".svg" : ".png"), scalable ? svg_ : png_);
            }
        } else if (kind < 8) {
            for (const QString& folder : std::as_const(hicolorApps_)) {
                const bool scalable = folder.contains(QLatin1String("/scalable/"));
                if (scalable || folder.contains(QLatin1String("/48x48/")) || folder.contains(QLatin1String("/64x64/"))
                    || folder.contains(QLatin1String("/128x128/"))) {
                    writeFile(folder + u'/' + name + (scalable ? ".svg" : ".png"), scalable ? svg_ : png_);
                }
            }
        } else if (kind == 8) {
            writeFile(system_ + QStringLiteral("/pixmaps/") + name + QStringLiteral(".png"), png_);
        }
        return name;
    }

    bool writeEntries()
    {
        // A tenth are the user's own, two tenths Flatpak's, the rest the system's, a fifth of
        // those in a vendor folder.
        const int local = std::max(1, entries_ / 10);
        const int flatpak = std::max(1, entries_ / 5);
        for (const QString& folder : { localApplications(), flatpak_ + QStringLiteral("/applications"),
                 systemApplications() + QStringLiteral("/kde4") }) {
            if (!QDir().mkpath(folder)) {
                return fail(folder);
            }
        }
        for (int i = 0; i < entries_; ++i) {
            QString id;
            QString path;
            if (i < local) {
                id = QStringLiteral("bench-local-%1").arg(i);
                path = localApplications() + u'/' + id + QStringLiteral(".desktop");
            } else if (i < local + flatpak) {
                id = QStringLiteral("org.bench.Flat%1").arg(i);
                path = flatpak_ + QStringLiteral("/applications/") + id + QStringLiteral(".desktop");
            } else if (i % 5 == 0) {
                id = QStringLiteral("bench-vendor-%1").arg(i);
                path = systemApplications() + QStringLiteral("/kde4/") + id + QStringLiteral(".desktop");
            } else {
                id = QStringLiteral("bench-app-%1").arg(i);
                path = systemApplications() + u'/' + id + QStringLiteral(".desktop");
            }
            const QString icon = writeIcon(QStringLiteral("bench-icon-%1").arg(i), i);
            if (!writeText(path,
                    entry(QStringLiteral("Bench App %1").arg(i), QStringLiteral("/opt/bench/bin/%1").arg(id), icon,
                        QStringLiteral("BenchApp%1").arg(i)))) {
                return false;
            }
        }
        return true;
    }

    QString root_;
    int entries_;
    QString flatpak_;
    QString system_;
    QString local_;
    QByteArray png_;
    QByteArray svg_;
    QStringList breezeApps_;
    QStringList hicolorApps_;
    std::map<qsizetype, QString> firstOfKind_;
};

// ---------------------------------------------------------------------------------------------
// Measuring

constexpr auto kFirstSeconds = 20s;
constexpr auto kMemoryAt = 30s;
constexpr auto kAfterChange = 5s;

// of the main thread.
std::pair<long, long> fileSystemCalls(const QString& traceFile, qint64 mainThread, double until)
{
    QFile file(traceFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return { -1, -1 };
    }
    static const QRegularExpression call(QStringLiteral(R"(^(\d+)\s+(\d+\.\d+)\s+[a-z_0-9]+\()"));
    long all = 0;
    long main = 0;
    const QByteArray text = file.readAll();
    for (const QByteArray& raw : text.split('\n')) {
        const auto match = call.match(QString::fromLatin1(raw));
        if (!match.hasMatch() || match.captured(2).toDouble() >= until) {
            continue;
        }
        ++all;
        if (match.captured(1).toLongLong() == mainThread) {
            ++main;
        }
    }
    return { all, main };
}

std::optional<double> privateDirtyMiB(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("Private_Dirty:")) {
            return line.mid(14).trimmed().split(' ').front().toDouble() / 1024.0;
        }
    }
    return std::nullopt;
}

// The figures of one binary on one desktop, each a list of the runs' values.
using Figures = std::map<std::string, std::vector<double>>;

const std::vector<std::pair<std::string, std::string>> kRows {
    { "calls", "file-system calls, first 20 s" },
    { "callsMain", "  of them on the main thread" },
    { "cpuOut", "processor s, first 20 s, signed out" },
    { "cpuIn", "processor s, first 20 s, signed in" },
    { "stallOut", "longest stall ms, start, signed out" },
    { "stallIn", "longest stall ms, start, signed in" },
    { "stallAdded", "longest stall ms, entry added" },
    { "stallRemoved", "longest stall ms, entry removed" },
    { "windowOut", "welcome window mapped, ms" },
    { "windowIn", "main window mapped (signed in), ms" },
    { "dirty", "written memory MiB after 30 s, signed in" },
    { "quitStart", "quit ms, SIGTERM 1 s after the start" },
    { "quitEnd", "quit ms, SIGTERM at the end" },
};

// One start of a binary on a desktop against the fake service, which answers as for a signed-in
// user or gives nothing but "{}", optionally under a launcher (a tracer).
struct Start {
    Start(const QString& binary, const QString& cacheHome, const GeneratedDesktop& desktop, bool signedIn,
        const QStringList& launcher)
        : app(binary, cacheHome)
    {
        if (signedIn) {
            test::serveHomeUser(service);
        } else {
            service.respondToOthers({ 200, "{}" });
        }
        QDir().mkpath(app.dataHome());
        QFile::link(desktop.localApplications(), app.dataHome() + QStringLiteral("/applications"));
        app.setEnvironmentValue(QStringLiteral("XDG_DATA_DIRS"), desktop.dataDirs());
        // KDE's settings give the icon theme: its default, "breeze", is the desktop's large one.
        app.setEnvironmentValue(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
        app.setEnvironmentValue(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
        if (!launcher.isEmpty()) {
            app.setLauncher(launcher);
        }
        startedAt = nowSeconds();
        started = app.start(service.baseUrl());
    }

    // Waits until `at` after the start.
    void until(std::chrono::milliseconds at) const
    {
        pause(std::chrono::milliseconds(std::max<qint64>(0, at.count() - app.elapsed())));
    }

    double cpuSeconds() const { return double(app.cpuTicks().value_or(-1)) / double(::sysconf(_SC_CLK_TCK)); }

    // Before the application, which must go first.
    test::FakeService service;
    test::QuellstayProcess app;
    double startedAt = 0;
    bool started = false;
};

class Bench {
public:
    Bench(QString cacheHome, QString strace) : cacheHome_(std::move(cacheHome)), strace_(std::move(strace)) { }

    // Starts `binary` on `desktop` once per kind of run, adding to `figures`; false when a run
    // failed (said on stderr).
    bool measure(const QString& binary, const GeneratedDesktop& desktop, Figures& figures)
    {
        return countCalls(binary, desktop, figures) && startSignedOut(binary, desktop, figures, false)
            && startSignedOut(binary, desktop, figures, true) && startSignedIn(binary, desktop, figures, false)
            && startSignedIn(binary, desktop, figures, true) && quitWhileStarting(binary, desktop, figures);
    }

    // A start that fills the cache folder, so that the measured ones start as later starts do.
    bool warmUp(const QString& binary, const GeneratedDesktop& desktop)
    {
        keychain_.deleteAccessToken();
        Start run(binary, cacheHome_, desktop, false, {});
        const bool mapped = run.started && pollUntil([&] { return welcome(run.app); });
        run.app.terminate(5000);
        return mapped || failed("warm-up", "the welcome window did not map");
    }

private:
    bool failed(const char* run, const char* what)
    {
        std::fprintf(stderr, "%s: %s\n", run, what);
        return false;
    }

    bool welcome(const test::QuellstayProcess& app)
    {
        return app.pid() > 0 && app.windowTitled(probe_, QStringLiteral("Welcome to Quellstay")).has_value();
    }

    bool mainWindow(const test::QuellstayProcess& app)
    {
        return app.pid() > 0 && app.windowTitled(probe_, QStringLiteral("Quellstay")).has_value();
    }

    // strace, recording the polls of every thread (only them, through seccomp) into `output`.
    QStringList pollTracer(const QString& output) const
    {
        return { strace_, QStringLiteral("--seccomp-bpf"), QStringLiteral("-f"), QStringLiteral("-qq"),
            QStringLiteral("-ttt"), QStringLiteral("-T"), QStringLiteral("-e"), QStringLiteral("trace=poll,ppoll"),
            QStringLiteral("-o"), output };
    }

    bool countCalls(const QString& binary, const GeneratedDesktop& desktop, Figures& figures)
    {
        keychain_.deleteAccessToken();
        const QString trace = traces_.filePath(QStringLiteral("calls.trace"));
        Start run(binary, cacheHome_, desktop, false,
            { strace_, QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-ttt"), QStringLiteral("-e"),
                QStringLiteral("trace=%file,getdents64"), QStringLiteral("-o"), trace });
        if (!run.started || !pollUntil([&] { return run.app.pid() > 0; })) {
            return failed("calls", "did not start");
        }
        const qint64 pid = run.app.pid();
        run.until(kFirstSeconds);
        run.app.terminate(10000);
        const auto [all, main] = fileSystemCalls(trace, pid, run.startedAt + double(kFirstSeconds.count()));
        figures["calls"].push_back(double(all));
        figures["callsMain"].push_back(double(main));
        return true;
    }

    // Signed out, to the welcome window and on to 20 s. Traced (only the polls, which slow the
    // process a little): the stalls; else the processor time and the time to the window.
    bool startSignedOut(const QString& binary, const GeneratedDesktop& desktop, Figures& figures, bool traced)
    {
        keychain_.deleteAccessToken();
        const QString trace = traces_.filePath(QStringLiteral("signed-out.trace"));
        Start run(binary, cacheHome_, desktop, false, traced ? pollTracer(trace) : QStringList());
        if (!run.started || !pollUntil([&] { return welcome(run.app); })) {
            return failed("signed out", "the welcome window did not map");
        }
        const qint64 mapped = run.app.elapsed();
        const qint64 pid = run.app.pid();
        run.until(kFirstSeconds);
        const double cpu = run.cpuSeconds();
        run.app.terminate(10000);
        if (traced) {
            figures["stallOut"].push_back(
                longestStall(pollsOf(trace, pid), run.startedAt, run.startedAt + double(kFirstSeconds.count())));
        } else {
            figures["windowOut"].push_back(double(mapped));
            figures["cpuOut"].push_back(cpu);
        }
        return true;
    }

    // Signed in and observing, to the main window and on to 30 s. Traced: the stalls at the start
    // and while an entry comes to the largest folder and goes; else the processor time in the
    // first 20 s, the written memory at 30 s and the quit then.
    bool startSignedIn(const QString& binary, const GeneratedDesktop& desktop, Figures& figures, bool traced)
    {
        keychain_.saveAccessToken("bench-token");
        const bool measured = signedIn(binary, desktop, figures, traced);
        keychain_.deleteAccessToken();
        return measured;
    }

    bool signedIn(const QString& binary, const GeneratedDesktop& desktop, Figures& figures, bool traced)
    {
        const QString trace = traces_.filePath(QStringLiteral("signed-in.trace"));
        Start run(binary, cacheHome_, desktop, true, traced ? pollTracer(trace) : QStringList());
        if (!run.started || !pollUntil([&] { return mainWindow(run.app); })) {
            return failed("signed in", "the main window did not map");
        }
        const qint64 mapped = run.app.elapsed();
        const qint64 pid = run.app.pid();
        run.until(kFirstSeconds);
        const double cpu = run.cpuSeconds();
        if (!traced) {
            run.until(kMemoryAt);
            figures["windowIn"].push_back(double(mapped));
            figures["cpuIn"].push_back(cpu);
            figures["dirty"].push_back(privateDirtyMiB(pid).value_or(-1));
            const auto quit = run.app.terminate(10000);
            figures["quitEnd"].push_back(quit ? double(*quit) : -1);
            return run.app.logText().contains(QStringLiteral("👀 Observation started"))
                || failed("signed in", "observation did not start");
        }

        // An entry comes to the largest folder, and goes.
        const QString added = desktop.systemApplications() + QStringLiteral("/bench-added.desktop");
        const double addedAt = nowSeconds();
        QFile file(added);
        if (!file.open(QIODevice::WriteOnly)) {
            return failed("signed in", "cannot add an entry");
        }
        file.write(GeneratedDesktop::entry(QStringLiteral("Bench Added"), QStringLiteral("/opt/bench/bin/added"),
            QStringLiteral("bench-icon-0"), QStringLiteral("BenchAdded")));
        file.close();
        pause(kAfterChange);
        const double removedAt = nowSeconds();
        QFile::remove(added);
        pause(kAfterChange);
        run.app.terminate(10000);
        const auto polls = pollsOf(trace, pid);
        figures["stallIn"].push_back(longestStall(polls, run.startedAt, run.startedAt + double(kFirstSeconds.count())));
        figures["stallAdded"].push_back(longestStall(polls, addedAt, addedAt + double(kAfterChange.count())));
        figures["stallRemoved"].push_back(longestStall(polls, removedAt, removedAt + double(kAfterChange.count())));
        return true;
    }

    bool quitWhileStarting(const QString& binary, const GeneratedDesktop& desktop, Figures& figures)
    {
        keychain_.deleteAccessToken();
        Start run(binary, cacheHome_, desktop, false, {});
        if (!run.started) {
            return failed("quit", "did not start");
        }
        pause(1s);
        const auto quit = run.app.terminate(10000);
        figures["quitStart"].push_back(quit ? double(*quit) : -1);
        return true;
    }

    test::X11Probe probe_;
    KeychainRepository keychain_ { std::make_shared<SecretServiceItemStore>() };
    QString cacheHome_;
    QString strace_;
    QTemporaryDir traces_;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

std::string cell(const std::vector<double>& values)
{
    if (values.empty()) {
        return "-";
    }
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    const double middle = median(values);
    const auto text = [](double value) {
        return value >= 100 || value == std::floor(value) ? QString::number(value, 'f', 0).toStdString()
                                                          : QString::number(value, 'f', 2).toStdString();
    };
    std::string made = text(middle);
    if (values.size() > 1) {
        made += " [" + text(*low) + "–" + text(*high) + "]";
    }
    return made;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() == 3 && arguments[0] == QLatin1String("--generate")) {
        GeneratedDesktop desktop(QDir(arguments[1]).absolutePath(), arguments[2].toInt());
        if (!desktop.write()) {
            return 1;
        }
        std::printf("XDG_DATA_DIRS=%s\nlocal applications: %s\n", qPrintable(desktop.dataDirs()),
            qPrintable(desktop.localApplications()));
        return 0;
    }
    int runs = 1;
    std::vector<int> sizes { 20, 200, 1500 };
    QStringList binaries;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--runs") && i + 1 < arguments.size()) {
            runs = std::max(1, arguments[++i].toInt());
        } else if (arguments[i] == QLatin1String("--sizes") && i + 1 < arguments.size()) {
            sizes.clear();
            for (const QString& size : arguments[++i].split(u',')) {
                sizes.push_back(size.toInt());
            }
        } else if (!arguments[i].startsWith(QLatin1String("--"))) {
            binaries.append(QFileInfo(arguments[i]).absoluteFilePath());
        } else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(arguments[i]));
            return 2;
        }
    }
    if (binaries.isEmpty()) {
        std::fprintf(stderr, "usage: %s [--runs N] [--sizes 20,200,1500] BINARY...\n       %s --generate FOLDER N\n",
            argv[0], argv[0]);
        return 2;
    }
    // The signed-in runs observe, which takes the accessibility bus.
    const QString strace = straceProgram();
    const test::ObservedDesktop desktop;
    if (strace.isEmpty() || !desktop.ready()) {
        return 1;
    }

    QTemporaryDir work;
    Bench bench(work.filePath(QStringLiteral("cache")), strace);
    // Figures by size, then by binary.
    std::map<int, std::vector<Figures>> results;
    int status = 0;
    for (const int size : sizes) {
        GeneratedDesktop desktop(work.filePath(QStringLiteral("desktop-%1").arg(size)), size);
        if (!desktop.write()) {
            return 1;
        }
        std::vector<Figures>& bySize = results[size];
        bySize.resize(std::size_t(binaries.size()));
        for (const QString& binary : std::as_const(binaries)) {
            bench.warmUp(binary, desktop);
        }
        for (int run = 0; run < runs; ++run) {
            for (qsizetype b = 0; b < binaries.size(); ++b) {
                std::fprintf(stderr, "N = %d, run %d, %s\n", size, run + 1, qPrintable(binaries[b]));
                if (!bench.measure(binaries[b], desktop, bySize[std::size_t(b)])) {
                    status = 1;
                }
            }
        }
        QDir(work.filePath(QStringLiteral("desktop-%1").arg(size))).removeRecursively();
    }

    std::printf("\nstart-up cost by desktop size; %d run(s) each, median [range]; %ld cores\n", runs,
        ::sysconf(_SC_NPROCESSORS_ONLN));
    for (qsizetype b = 0; b < binaries.size(); ++b) {
        std::printf("  binary %lld: %s\n", static_cast<long long>(b + 1), qPrintable(binaries[b]));
    }
    std::printf("%-44s", "");
    for (const int size : sizes) {
        for (qsizetype b = 0; b < binaries.size(); ++b) {
            std::printf(" %20s", QStringLiteral("N=%1 #%2").arg(size).arg(b + 1).toUtf8().constData());
        }
    }
    std::printf("\n");
    for (const auto& [key, label] : kRows) {
        std::printf("%-44s", label.c_str());
        for (const int size : sizes) {
            for (const Figures& figures : results[size]) {
                const auto found = figures.find(key);
                std::printf(" %20s", found == figures.end() ? "-" : cell(found->second).c_str());
            }
        }
        std::printf("\n");
    }

    // The targets, for the last binary on the largest desktop against the smallest.
    const int largest = *std::max_element(sizes.begin(), sizes.end());
    const int smallest = *std::min_element(sizes.begin(), sizes.end());
    const Figures& last = results[largest].back();
    const auto at = [&](const Figures& figures, const char* key) {
        const auto found = figures.find(key);
        return found == figures.end() ? -1.0 : median(found->second);
    };
    const auto worst = [&](const char* key) {
        const auto found = last.find(key);
        return found == last.end() || found->second.empty()
            ? -1.0
            : *std::max_element(found->second.begin(), found->second.end());
    };
    const double dirtyGrowth = at(last, "dirty") - at(results[smallest].back(), "dirty");
    const struct {
        const char* what;
        double value;
        double bound;
    } targets[] = {
        { "file-system calls in 20 s", at(last, "calls"), 10000 },
        { "processor s in 20 s (signed out)", at(last, "cpuOut"), 1.5 },
        { "processor s in 20 s (signed in)", at(last, "cpuIn"), 1.5 },
        { "stall ms at start, signed out", worst("stallOut"), 500 },
        { "stall ms at start, signed in", worst("stallIn"), 500 },
        { "stall ms, entry added", worst("stallAdded"), 500 },
        { "stall ms, entry removed", worst("stallRemoved"), 500 },
        { "written MiB more than the smallest desktop", dirtyGrowth, 3 },
        { "quit ms, SIGTERM while starting", worst("quitStart"), 2000 },
        { "quit ms, SIGTERM at the end", worst("quitEnd"), 2000 },
    };
    std::printf("\ntargets at N = %d for %s\n", largest, qPrintable(binaries.back()));
    for (const auto& target : targets) {
        const bool met = target.value >= 0 && target.value <= target.bound;
        std::printf(
            "  %-44s %10.2f  (at most %g)  %s\n", target.what, target.value, target.bound, met ? "met" : "NOT MET");
    }
    return status;
}
