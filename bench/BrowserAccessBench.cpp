// The browser part of one engine tick with a real browser in front: Firefox ESR (or, with
// QST_BENCH_BROWSER=chromium, Chromium) from Debian's packages, one window of 20 tabs, each a
// page of a few hundred elements read from a temporary folder (nothing goes over the network).
//
//   Xvfb :5 & openbox & DISPLAY=:5 dbus-run-session build/release/bench/bench_BrowserAccessBench
//
// The accessibility bus must be on for the browser to publish its tree: the benchmark turns it on
// through the session bus before the browser starts (run it in a session of its own, as above).
//
// Each iteration is one tick one second after the previous one (the access's clock is moved on):
//   BM_BrowserTick: what the checks of a tick ask of the browser helper, the front browser's
//     active tab address (three checks ask; the first reads) and the other tabs' titles (read
//     every fifth tick) of the application in front as the tick found it; the paths found in the
//     first tick are kept.
//   BM_TabTitles: the titles alone, read every time.
//   BM_ActiveTabAddress_KeptPaths: the address alone, over the kept paths.
//   BM_ActiveTabAddress_Searched: the address alone with nothing kept: the window's frame, its
//     page and the page's parent are found again every time (what a tab switch costs).
//   BM_WindowText: the text of the browser's window as the word checks read it (the reader of the
//     engine, keeping what the browser's events say holds, under the checks' cap of 500 elements):
//     the page in front and the window around it, with the requests sent per tick.
//
// The CPU column is this process's CPU time; the Time column adds the waits for the browser.

#include "AccessibilityBusSwitch.h"
#include "browsers/TestBrowser.h"

#include "QSTPlatform/linux/AtSpiAccessibilityReader.h"
#include "QSTPlatform/linux/AtSpiBrowserAccess.h"
#include "QSTPlatform/linux/DesktopApplicationLocator.h"
#include "QSTPlatform/linux/LinuxAppleScriptRunner.h"
#include "QSTPlatform/linux/X11Workspace.h"
#include "QSTShared/ManualClock.h"
#include "Quellstay/Engine/Checks/TickContext.h"
#include "Quellstay/Engine/Text/AccessibilityTextCollector.h"
#include "Quellstay/Engine/Text/BrowserHelper.h"
#include "Quellstay/Engine/Text/CollectedText.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using qst::test::TestBrowser;

constexpr int kTabs = 20;
constexpr int kParagraphs = 120;

struct Setup {
    qst::ManualClock* clock = nullptr;
    qst::AtSpiBrowserAccess* access = nullptr;
    qst::BrowserHelper* helper = nullptr;
    qst::AtSpiAccessibilityReader* reader = nullptr;
    qst::AccessibilityTextCollector* collector = nullptr;
    qst::RunningApplication browser;
    qst::BrowserTree tree = qst::BrowserTree::gecko;
    QString bundleId;
};
Setup setup;

void BM_BrowserTick(benchmark::State& state)
{
    for (auto _ : state) {
        setup.clock->advance(1s);
        setup.helper->beginTick();
        for (int check = 0; check < 3; ++check) {
            benchmark::DoNotOptimize(setup.helper->activeTabURL(setup.bundleId, setup.browser));
        }
        benchmark::DoNotOptimize(setup.helper->tabTitles(setup.browser));
    }
}

void BM_TabTitles(benchmark::State& state)
{
    for (auto _ : state) {
        setup.clock->advance(10s);
        benchmark::DoNotOptimize(setup.access->tabTitles(setup.browser, setup.tree));
    }
}

void BM_ActiveTabAddress_KeptPaths(benchmark::State& state)
{
    for (auto _ : state) {
        setup.clock->advance(1s);
        setup.access->beginTick();
        benchmark::DoNotOptimize(setup.access->activeTabURL(setup.browser, setup.tree));
    }
}

void BM_ActiveTabAddress_Searched(benchmark::State& state)
{
    for (auto _ : state) {
        setup.clock->advance(1s);
        setup.access->beginTick();
        setup.access->forgetFound();
        benchmark::DoNotOptimize(setup.access->activeTabURL(setup.browser, setup.tree));
    }
}

// The text of every window of the browser, as one tick reads it; none when it shows none.
qsizetype readWindowText()
{
    const qst::AccessibilityElement application = setup.collector->prepareApplication(setup.browser.processIdentifier);
    const qst::AccessibilityResult<QList<qst::AccessibilityElement>> windows = setup.reader->windows(application);
    qsizetype characters = 0;
    for (const qst::AccessibilityElement& window :
        windows.get() ? *windows.get() : QList<qst::AccessibilityElement>()) {
        qst::CollectedText text;
        setup.collector->collectText(window, text, qst::TickContext::keywordElementsLimit);
        characters += text.characterCount();
    }
    return characters;
}

void BM_WindowText(benchmark::State& state)
{
    const quint64 sentBefore = setup.reader->requestsSent();
    for (auto _ : state) {
        // The browser's events, as the application's event loop handles them between ticks.
        QCoreApplication::processEvents();
        setup.clock->advance(1s);
        benchmark::DoNotOptimize(readWindowText());
    }
    state.counters["requests"]
        = benchmark::Counter(double(setup.reader->requestsSent() - sentBefore), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_BrowserTick)->Unit(benchmark::kMicrosecond)->MinTime(3)->MeasureProcessCPUTime();
BENCHMARK(BM_TabTitles)->Unit(benchmark::kMicrosecond)->MinTime(3)->MeasureProcessCPUTime();
BENCHMARK(BM_ActiveTabAddress_KeptPaths)->Unit(benchmark::kMicrosecond)->MinTime(3)->MeasureProcessCPUTime();
BENCHMARK(BM_ActiveTabAddress_Searched)->Unit(benchmark::kMicrosecond)->MinTime(3)->MeasureProcessCPUTime();
BENCHMARK(BM_WindowText)->Unit(benchmark::kMicrosecond)->MinTime(3)->MeasureProcessCPUTime();

int fail(const char* why)
{
    std::fprintf(stderr, "bench_BrowserAccessBench: %s\n", why);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return fail("needs an X server with a window manager (DISPLAY is unset)");
    }
    QGuiApplication app(argc, argv);
    const TestBrowser::Kind kind
        = qgetenv("QST_BENCH_BROWSER") == "chromium" ? TestBrowser::Kind::chromium : TestBrowser::Kind::firefox;
    if (!TestBrowser::isInstalled(kind)) {
        return fail("the browser is not installed (scripts/install-deps installs it)");
    }
    const std::optional<bool> saved = qst::test::AccessibilityBusSwitch::get();
    if (!saved || !qst::test::AccessibilityBusSwitch::set(true)) {
        return fail("no accessibility bus launcher on the session bus");
    }

    // The pages: a heading and paragraphs each, in a folder of the benchmark's own.
    QTemporaryDir pages;
    QStringList addresses;
    for (int tab = 0; tab < kTabs; ++tab) {
        QFile file(pages.filePath(QStringLiteral("page%1.html").arg(tab)));
        if (!file.open(QIODevice::WriteOnly)) {
            return fail("cannot write the pages");
        }
        std::ostringstream html;
        html << "<!doctype html><html><head><title>Page " << tab << "</title></head><body><h1>Page " << tab << "</h1>";
        for (int paragraph = 0; paragraph < kParagraphs; ++paragraph) {
            html << "<p>Paragraph " << paragraph << " of page " << tab << " with <a href=\"#p" << paragraph
                 << "\">a link</a>.</p>";
        }
        html << "</body></html>";
        file.write(QByteArray::fromStdString(html.str()));
        addresses.append(QStringLiteral("file://") + file.fileName());
    }

    TestBrowser browser(kind);
    if (!browser.start(addresses)) {
        return fail("the browser did not start");
    }
    qst::ManualClock clock;
    qst::AtSpiBrowserAccess access(clock);
    qst::X11Workspace workspace;
    qst::LinuxAppleScriptRunner runner;
    qst::DesktopApplicationLocator locator;
    std::ostringstream printed;
    qst::BrowserHelper helper(runner, workspace, locator, printed, &access);
    qst::AtSpiAccessibilityReader reader(clock, qst::AtSpiAccessibilityReader::defaultLimits);
    qst::AccessibilityTextCollector collector(reader, workspace);

    setup = { &clock, &access, &helper, &reader, &collector, {},
        kind == TestBrowser::Kind::firefox ? qst::BrowserTree::gecko : qst::BrowserTree::chromium,
        TestBrowser::desktopId(kind) };
    // Until the browser is in front with all its tabs published and its first page read.
    QDeadlineTimer deadline(120s);
    bool ready = false;
    while (!ready && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        clock.advance(1s);
        helper.beginTick();
        const std::optional<qst::RunningApplication> front = workspace.frontmostApplication();
        if (!front || front->processIdentifier != browser.pid()) {
            continue;
        }
        setup.browser = *front;
        setup.bundleId = front->bundleIdentifier.value_or(QString());
        const auto titles = helper.tabTitles();
        ready = helper.activeTabURL(setup.bundleId).has_value() && titles && titles->size() == kTabs - 1;
    }
    if (!ready) {
        qst::test::AccessibilityBusSwitch::set(*saved);
        return fail("the browser did not come up with its tabs on the accessibility bus");
    }
    // The reader follows the browser's events from now on, and has read the window once.
    for (int tick = 0; tick < 5; ++tick) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        clock.advance(1s);
        readWindowText();
    }
    std::printf("%s in front as %s, %d tabs, address %s\n", qPrintable(TestBrowser::applicationName(kind)),
        qPrintable(setup.bundleId), kTabs, qPrintable(helper.activeTabURL(setup.bundleId).value_or(QString())));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    qst::test::AccessibilityBusSwitch::set(*saved);
    return 0;
}
