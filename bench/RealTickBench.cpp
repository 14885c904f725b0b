// The cost of one real tick of the engine on an X server: the engine as the application builds it
// (EngineAssembly, here through LinuxEngine) with the AT-SPI reader, another process with 20 client windows (named by a
// desktop entry), 20 application rules that name other applications, 300 trigger words and 20 safe words, and in front
// a text window whose 300 labels (a few hundred accessible elements in all) hold none of the words, so that every check
// runs to its end and nothing is covered.
//
//   Xvfb :5 & openbox & DISPLAY=:5 dbus-run-session build/release/bench/bench_RealTickBench
//
// The accessibility bus must be on for the engine to observe: the benchmark turns it on for its
// run through the session bus and sets it back afterwards (run it in a session of its own, as
// above).
//
// Each iteration is one tick one second after the previous one (the reader's clock is moved on,
// and the events that arrived meanwhile are handled first), as the engine ticks. Two readers side
// by side: one that keeps what it read while the application's change events say it holds, and
// one that reads the whole window again every tick.
//
// The CPU column is this process's CPU time per tick; the Time column adds the waits for the
// other processes' answers. The log goes to the application's own sinks (the system log and a
// rolling file in a temporary folder), as in the running application.

#include "AccessibilityBusSwitch.h"
#include "atspi/AccessibleTextWindow.h"

#include "QSTNetwork/NetworkClient.h"
#include "QSTPlatform/linux/AtSpiAccessibilityReader.h"
#include "QSTPlatform/WindowListKeys.h"
#include "QSTShared/LogFileManager.h"
#include "QSTShared/LogHub.h"
#include "QSTShared/ManualClock.h"
#include "QSTShared/RollingFileSink.h"
#include "QSTShared/SystemLogSink.h"
#include "Quellstay/Engine/LinuxEngine.h"
#include "Quellstay/Engine/Text/AccessibilityTextCollector.h"
#include "Quellstay/Engine/Text/CollectedText.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWindowCount = 20;
constexpr int kTextLabels = 300;

using namespace std::chrono_literals;

struct Run {
    qst::AtSpiAccessibilityReader* reader = nullptr;
    qst::ManualClock* clock = nullptr;
    qst::QSTTimerWindowObserver* observer = nullptr;
};
Run tracking;
Run rereading;

// The other application: a process of its own with kWindowCount client windows, until its
// standard input closes.
[[noreturn]] void runWindows(int input)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        _exit(1);
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    for (int i = 0; i < kWindowCount; ++i) {
        const xcb_window_t window = xcb_generate_id(connection);
        const uint32_t background = screen->white_pixel;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(20 + 30 * i),
            int16_t(20 + 20 * i), 500, 400, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
            &background);
        const std::string wmClass = "bench" + std::to_string(i) + std::string(1, '\0') + "QstBench" + '\0';
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
            uint32_t(wmClass.size()), wmClass.data());
        xcb_map_window(connection, window);
    }
    xcb_flush(connection);
    char byte = 0;
    while (::read(input, &byte, 1) > 0) { }
    xcb_disconnect(connection);
    _exit(0);
}

void tick(benchmark::State& state, const Run& run)
{
    const quint64 requestsBefore = run.reader->requestsSent();
    std::vector<double> ticks;
    for (auto _ : state) {
        run.clock->advance(1s);
        QCoreApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        run.observer->checkFrontmostApplication();
        ticks.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    // The median tick's wall time: the refreshes of what was kept come in a few ticks that the
    // mean spreads over all.
    if (!ticks.empty()) {
        std::nth_element(ticks.begin(), ticks.begin() + std::ptrdiff_t(ticks.size() / 2), ticks.end());
        state.counters["median_us"] = ticks[ticks.size() / 2];
    }
    // The requests to other applications over the accessibility bus, each a wait on another
    // process.
    state.counters["requests"]
        = benchmark::Counter(double(run.reader->requestsSent() - requestsBefore), benchmark::Counter::kAvgIterations);
}

void BM_RealTick(benchmark::State& state)
{
    tick(state, tracking);
}
void BM_RealTick_RereadEveryTick(benchmark::State& state)
{
    tick(state, rereading);
}
BENCHMARK(BM_RealTick_RereadEveryTick)->Unit(benchmark::kMicrosecond)->MinTime(5)->MeasureProcessCPUTime();
BENCHMARK(BM_RealTick)->Unit(benchmark::kMicrosecond)->MinTime(5)->MeasureProcessCPUTime();

int fail(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return fail("needs an X server with a window manager (DISPLAY is unset)");
    }
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return fail("no pipe");
    }
    const pid_t windowsPid = ::fork();
    if (windowsPid < 0) {
        return fail("cannot start the other application");
    }
    if (windowsPid == 0) {
        ::close(pipeEnds[1]);
        runWindows(pipeEnds[0]);
    }
    ::close(pipeEnds[0]);
    struct EndWindows {
        int output;
        pid_t pid;
        ~EndWindows()
        {
            ::close(output);
            ::waitpid(pid, nullptr, 0);
        }
    } endWindows { pipeEnds[1], windowsPid };

    // The other application's desktop entry, in a data folder of the benchmark's own.
    QTemporaryDir dataHome;
    QTemporaryDir usageFolder;
    if (!dataHome.isValid() || !usageFolder.isValid()
        || !QDir(dataHome.path()).mkpath(QStringLiteral("applications"))) {
        return fail("no temporary folder");
    }
    QFile entry(dataHome.path() + QStringLiteral("/applications/qst-bench-notes.desktop"));
    if (!entry.open(QIODevice::WriteOnly)) {
        return fail("cannot write the desktop entry");
    }
    entry.write("[Desktop Entry]\nType=Application\nName=Bench Notes\nStartupWMClass=QstBench\nExec=bench-notes\n");
    entry.close();
    QFile textEntry(dataHome.path() + QStringLiteral("/applications/qst-bench-text.desktop"));
    if (!textEntry.open(QIODevice::WriteOnly)) {
        return fail("cannot write the desktop entry");
    }
    textEntry.write("[Desktop Entry]\nType=Application\nName=Bench "
                    "Text\nStartupWMClass=Bench_atspi_text_window\nExec=" QST_ATSPI_TEST_WINDOW "\n");
    textEntry.close();
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");

    QGuiApplication app(argc, argv);
    const std::optional<bool> accessibility = qst::test::AccessibilityBusSwitch::get();
    if (!accessibility || !qst::test::AccessibilityBusSwitch::set(true)) {
        return fail("no accessibility bus launcher on the session bus (run under dbus-run-session)");
    }
    struct RestoreAccessibility {
        bool value;
        ~RestoreAccessibility() { qst::test::AccessibilityBusSwitch::set(value); }
    } restoreAccessibility { *accessibility };

    qst::test::AccessibleTextWindow textWindow;
    if (!textWindow.start({ QStringLiteral("--labels"), QString::number(kTextLabels) })) {
        return fail("the text window did not come up");
    }
    const qint64 textPid = textWindow.pid();

    qst::ManualClock trackingClock(qst::Clock::TimePoint {} + 1h);
    qst::ManualClock rereadingClock(qst::Clock::TimePoint {} + 1h);
    qst::AtSpiAccessibilityReader trackingReader(trackingClock, qst::AtSpiAccessibilityReader::defaultLimits);
    qst::AtSpiAccessibilityReader rereadingReader(rereadingClock, qst::AtSpiAccessibilityReader::defaultLimits,
        qst::AtSpiAccessibilityReader::Changes::rereadEveryPeriod);
    qst::NetworkClient network;
    qst::LinuxEngine trackingEngine(trackingReader, network, usageFolder.filePath(QStringLiteral("tracking")));
    qst::LinuxEngine rereadingEngine(rereadingReader, network, usageFolder.filePath(QStringLiteral("rereading")));

    // Wait until the window manager shows all of the windows, the text window active, and the
    // text window is on the accessibility bus.
    const QDeadlineTimer deadline(30000);
    while (true) {
        QCoreApplication::processEvents();
        const auto front = trackingEngine.workspace().frontmostApplication();
        const std::optional<QVariantList> windows = trackingEngine.workspace().onScreenWindows();
        if (front && front->processIdentifier == textPid && front->bundleIdentifier == QStringLiteral("qst-bench-text")
            && windows && windows->size() > kWindowCount
            && !trackingReader.applicationElement(textPid).server.isEmpty()) {
            break;
        }
        if (deadline.hasExpired()) {
            return fail("the window manager did not show the windows");
        }
        trackingClock.advance(1s);
        QThread::msleep(20);
    }

    std::vector<qst::TriggerBlockModel> rules;
    for (int i = 0; i < 20; ++i) {
        qst::TriggerBlockModel rule;
        rule.id = "rule-" + std::to_string(i);
        rule.trigger.blocking = "blocking";
        rule.trigger.triggers.appNames = { "Other Application " + std::to_string(i) };
        rules.push_back(rule);
    }
    std::vector<qst::WordModel> words;
    for (int i = 0; i < 300; ++i) {
        words.push_back(qst::WordModel { std::to_string(i), "forbiddenword" + std::to_string(i) });
    }
    std::vector<qst::WordModel> safeWords;
    for (int i = 0; i < 20; ++i) {
        safeWords.push_back(qst::WordModel { "s" + std::to_string(i), "safeword" + std::to_string(i) });
    }
    // Both engines run on the same lists, as an engine runs on the store's.
    const qst::SharedList<qst::TriggerBlockModel> sharedRules(std::move(rules));
    const qst::SharedList<qst::WordModel> sharedWords(std::move(words));
    const qst::SharedList<qst::WordModel> sharedSafeWords(std::move(safeWords));
    for (auto [engine, run, clock, reader] :
        { std::tuple { &trackingEngine, &tracking, &trackingClock, &trackingReader },
            std::tuple { &rereadingEngine, &rereading, &rereadingClock, &rereadingReader } }) {
        engine->service().stopObserving();
        run->observer = &engine->observer();
        run->reader = reader;
        run->clock = clock;
        run->observer->startObserving(
            qst::ObservationRules { sharedRules, {}, sharedWords, sharedSafeWords, true, true, true, true });
        engine->service().registerForTerminations();
        if (!run->observer->isObserving()) {
            return fail("observation did not start");
        }
        // The benchmark drives the ticks itself.
        run->observer->stopObserving();
    }

    // A tick reads the whole text window: the last label's text is there to be read.
    {
        qst::AccessibilityTextCollector collector(trackingReader, trackingEngine.workspace());
        const qst::AccessibilityElement application = collector.prepareApplication(textPid);
        const auto front = trackingEngine.workspace().frontmostApplication();
        std::optional<qst::AccessibilityElement> window;
        for (const QVariant& item : trackingEngine.workspace().onScreenWindows().value_or(QVariantList {})) {
            const QVariantMap entry = item.toMap();
            if (entry.value(qst::WindowListKeys::ownerPID).toLongLong() == textPid && !window) {
                window = collector.axWindow(application, entry.value(qst::WindowListKeys::number).toUInt());
            }
        }
        qst::CollectedText text;
        if (window) {
            collector.collectText(*window, text, qst::TickContext::keywordElementsLimit);
        }
        if (!text.text().contains(QStringLiteral("Note %1 on").arg(kTextLabels - 1))) {
            return fail("the text window's labels cannot be read");
        }
    }

    // The log goes where the application sends it.
    QTemporaryDir logFolder;
    if (!logFolder.isValid()) {
        return fail("no temporary folder");
    }
    qst::LogHub::shared().addSink(qst::SystemLogSink::shared());
    qst::LogHub::shared().addSink(
        std::make_shared<qst::RollingFileSink>(std::make_shared<qst::LogFileManager>(logFolder.path().toStdString())));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const Run& run : { tracking, rereading }) {
        if (!run.observer->blockedViews().containers().empty()) {
            return fail("a tick covered a window: the benchmark measured the wrong path");
        }
    }
    return 0;
}
