// The cost of one real tick of the engine on an X server: the engine as LinuxEngine puts it
// together, another process in front with 20 client windows (named by a desktop entry), 20
// application rules that name other applications, 300 trigger words and 20 safe words, and a
// text window of 300 accessible elements that holds none of the words, so that every check runs
// to its end and nothing is covered.
//
//   Xvfb :5 & openbox & DISPLAY=:5 dbus-run-session build/dev/bench/bench_RealTickBench
//
// The accessibility bus must be on for the engine to observe: the benchmark turns it on for its
// run through the session bus and sets it back afterwards (run it in a session of its own, as
// above). The text is served by a scripted accessibility tree, so the figure holds the X11 reads,
// the checks and the text collection, not the accessibility requests to the other application.
//
// The CPU column is this process's CPU time per tick; the Time column adds the waits for the X
// server's answers.

#include "FakeAccessibilityReader.h"

#include "QSTNetwork/NetworkClient.h"
#include "QSTPlatform/WindowListKeys.h"
#include "Quellstay/Engine/LinuxEngine.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWindowCount = 20;
constexpr int kTextElements = 300;

qst::QSTTimerWindowObserver* observer = nullptr;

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

std::optional<bool> accessibilityBus(std::optional<bool> set = std::nullopt)
{
    const QString method = set ? QStringLiteral("Set") : QStringLiteral("Get");
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), method);
    call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    if (set) {
        call << QVariant::fromValue(QDBusVariant(*set));
    }
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return std::nullopt;
    }
    if (set) {
        return set;
    }
    return reply.arguments().isEmpty()
        ? std::nullopt
        : std::optional(reply.arguments().constFirst().value<QDBusVariant>().variant().toBool());
}

void BM_RealTick(benchmark::State& state)
{
    for (auto _ : state) {
        observer->checkFrontmostApplication();
    }
}
BENCHMARK(BM_RealTick)->Unit(benchmark::kMicrosecond);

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
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");

    QGuiApplication app(argc, argv);
    const std::optional<bool> accessibility = accessibilityBus();
    if (!accessibility || !accessibilityBus(true)) {
        return fail("no accessibility bus launcher on the session bus (run under dbus-run-session)");
    }
    struct RestoreAccessibility {
        bool value;
        ~RestoreAccessibility() { accessibilityBus(value); }
    } restoreAccessibility { *accessibility };

    qst::test::FakeAccessibilityReader reader;
    reader.recordReads = false;
    qst::NetworkClient network;
    qst::LinuxEngine engine(reader, network, usageFolder.path());
    observer = &engine.observer();

    // Wait until the window manager shows all of the windows, one of them active.
    const QDeadlineTimer deadline(20000);
    std::optional<QVariantList> windows;
    while (true) {
        QCoreApplication::processEvents();
        const auto front = engine.workspace().frontmostApplication();
        windows = engine.workspace().onScreenWindows();
        if (front && front->processIdentifier == windowsPid && windows && windows->size() >= kWindowCount) {
            break;
        }
        if (deadline.hasExpired()) {
            return fail("the window manager did not show the windows");
        }
        QThread::msleep(20);
    }

    // The accessible text of the front window: kTextElements static texts.
    const qst::AccessibilityElement application = reader.application(windowsPid);
    bool first = true;
    for (const QVariant& item : *windows) {
        const QVariantMap window = item.toMap();
        if (window.value(qst::WindowListKeys::ownerPID).toLongLong() != windowsPid) {
            continue;
        }
        const quint32 number = window.value(qst::WindowListKeys::number).toUInt();
        const qst::AccessibilityElement element
            = reader.addWindow(application, QStringLiteral("W%1").arg(number), number);
        if (first) {
            first = false;
            for (int i = 0; i < kTextElements; ++i) {
                reader.add(element, QStringLiteral("T%1").arg(i),
                    { .role = qst::test::FakeAccessibilityReader::text(QStringLiteral("AXStaticText")),
                        .value = qst::test::FakeAccessibilityReader::text(
                            QStringLiteral("Paragraph %1 of the notes on gardening, cooking and travel.").arg(i)) });
            }
        }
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
    engine.service().stopObserving();
    observer->startObserving(rules, {}, words, safeWords, true, true, true, true);
    engine.service().registerForTerminations();
    if (!observer->isObserving()) {
        return fail("observation did not start");
    }
    // The benchmark drives the ticks itself.
    observer->stopObserving();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!observer->blockedViews().containers().empty()) {
        return fail("a tick covered a window: the benchmark measured the wrong path");
    }
    return 0;
}
