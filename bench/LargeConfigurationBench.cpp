// What a large configuration costs the running application: 20,000 custom rules, 200,000 trigger
// words and 50,000 custom words (and 2,000 safe words), fetched from the development service on
// 127.0.0.1 through the application's own client, repositories and store, then handed to the
// engine as a restart of observation does.
//
// BM_LoadLargeConfiguration runs once and reports the memory the configuration adds to the
// process, resident (RSS) and proportional (PSS), in MiB: after the store holds it ("store*") and
// after the engine has prepared it for matching as well ("total*"); the "*Trimmed" figures are
// taken after the allocator has given its free memory back, i.e. what stays live; the "*Heap"
// figures are the bytes allocated on the main thread's heap and not freed. BM_Tick is one tick of
// the engine with that configuration, a browser in front whose window shows about 10,000
// characters of text: nothing matches, so every tick does all of its work. BM_KeepConfiguration
// writes that configuration to the kept file that a launch without the service protects from, as
// a refresh does, and BM_ReadKeptConfiguration reads it back as that launch does before its first
// tick; both report the file's size ("fileMiB"). BM_RestoreKeptConfigurationOnTheMainThread is
// what that launch's main thread spends on it: queueing the read and assigning what was read;
// BM_KeepConfigurationOnTheMainThread what a refresh's main thread spends on keeping it, which
// writes on a thread of its own. BM_LargeConfigurationArrivesWithTheEngine is what the main thread
// spends when that configuration reaches the store and the engine: restore, restart of
// observation, word preparation.
//
//   build/release/bench/bench_LargeConfigurationBench

#include "FakeAccessibilityReader.h"
#include "FakeActivityRepository.h"
#include "FakeAppleScriptRunner.h"
#include "FakeApplicationLocator.h"
#include "FakeShieldHost.h"
#include "FakeWorkspace.h"
#include "OffscreenBenchmarkMain.h"

#include "Async.h"
#include "devservice/DevelopmentService.h"
#include "QSTNetwork/NetworkClient.h"
#include "QSTRepository/Protection/BlockerRepository.h"
#include "QSTRepository/Protection/TriggerBlocksRepository.h"
#include "QSTShared/AllocatorSettings.h"
#include "QSTShared/Date.h"
#include "QSTShared/LogHub.h"
#include "QSTShared/ManualClock.h"
#include "Quellstay/Engine/GlobalWordsBlockerService.h"
#include "Quellstay/Engine/ObservationRestarter.h"
#include "Quellstay/Stores/AppUsageStatsStore.h"
#include "Quellstay/Stores/BlockerConfigStore.h"
#include "Quellstay/Stores/KeptProtectionConfig.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qst {
namespace {

using test::FakeWorkspace;

constexpr int kRules = 20'000;
constexpr int kWords = 200'000;
constexpr int kSafeWords = 2'000;
constexpr int kCustomWords = 50'000;
constexpr int kTextBytes = 10'000;

// Resident and proportional memory of this process, and the main heap in use (allocated, not
// yet freed; what is resident beyond it is the allocator's free space, other threads' heaps and the
// libraries), in MiB.
struct Footprint {
    double rss = 0;
    double pss = 0;
    double heap = 0;

    static Footprint now()
    {
        Footprint footprint;
#if defined(__GLIBC__)
        const struct mallinfo2 info = mallinfo2();
        footprint.heap = double(info.uordblks + info.hblkhd) / (1024 * 1024);
#endif
        QFile file(QStringLiteral("/proc/self/smaps_rollup"));
        if (!file.open(QIODevice::ReadOnly)) {
            return footprint;
        }
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 2 && fields[0] == "Rss:") {
                footprint.rss = fields[1].toDouble() / 1024;
            } else if (fields.size() >= 2 && fields[0] == "Pss:") {
                footprint.pss = fields[1].toDouble() / 1024;
            }
        }
        return footprint;
    }

    static Footprint trimmed()
    {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
        return now();
    }
};

// A service-like object id: 24 hexadecimal digits.
std::string objectId(std::uint64_t serial)
{
    char text[25];
    std::snprintf(text, sizeof text, "65f0%020llx", static_cast<unsigned long long>(serial));
    return text;
}

// Words that never occur in the window's text: every one holds "qx", which the text never does.
std::string unusedWord(std::mt19937& random)
{
    static const char letters[] = "abcdefghijklmnoprstuvwyz";
    std::uniform_int_distribution<int> length(3, 9);
    std::uniform_int_distribution<int> letter(0, sizeof(letters) - 2);
    std::string word = "qx";
    for (int i = length(random); i > 0; --i) {
        word += letters[letter(random)];
    }
    if (random() % 10 == 0) {
        word += " " + word.substr(2) + "s";
    }
    return word;
}

std::string prose(std::mt19937& random, std::size_t bytes)
{
    static const std::vector<std::string> words { "the", "morning", "report", "said", "that", "weather", "would",
        "turn", "colder", "before", "evening", "and", "people", "should", "carry", "umbrellas", "while", "markets",
        "opened", "higher", "on", "news", "of", "trade", "talks", "café", "naïve", "résumé", "straße", "garden" };
    std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
    std::string text;
    while (text.size() < bytes) {
        text += words[pick(random)] + " ";
    }
    return text;
}

// The development service with the demo account, whose rules, words and custom words are made
// large: the rules are copies of the demo account's own rules under other names.
class LargeService {
public:
    LargeService()
    {
        std::mt19937 random(20260601);
        std::uint64_t serial = 1;
        const dev::DevAccount account = *service_.model().account(dev::DevServiceOptions::kDefaultEmail);

        Json rules = Json::array();
        for (int i = 0; i < kRules; ++i) {
            Json rule = account.rules[static_cast<std::size_t>(i) % account.rules.size()];
            rule["_id"] = objectId(serial++);
            Json& trigger = rule["trigger"]["trigger"];
            trigger["_id"] = objectId(serial++);
            trigger["name"] = "Rule " + std::to_string(i);
            if (i % 2 == 0) {
                trigger["appNames"] = Json::array({ "application " + std::to_string(i) });
                trigger["siteUrls"] = Json::array();
            } else {
                trigger["appNames"] = Json::array();
                trigger["siteUrls"] = Json::array({ "site" + std::to_string(i) + ".test" });
            }
            rule["triggerId"] = trigger["_id"];
            rules.push_back(std::move(rule));
        }
        respond("/trigger-blocks/user-trigger-blocks", rules);

        const auto wordList = [&](int count) {
            Json words = Json::array();
            for (int i = 0; i < count; ++i) {
                words.push_back(Json { { "_id", objectId(serial++) }, { "word", unusedWord(random) } });
            }
            return words;
        };
        respond("/triggerWords/blocking", wordList(kWords));
        respond("/safeWords/nonBlockingWords", wordList(kSafeWords));

        Json custom = account.customWords;
        Json& list = custom["words"] = Json::array();
        for (int i = 0; i < kCustomWords; ++i) {
            list.push_back(Json { { "trigger",
                                      { { "name", unusedWord(random) }, { "type", i % 2 == 0 ? "basic" : "inApp" },
                                          { "detectIn", Json::array() }, { "_id", objectId(serial++) } } },
                { "_id", objectId(serial++) } });
        }
        respond("/triggerWords/custom/new", custom);
    }

    std::string baseUrl() const { return service_.baseUrl(); }

    // Signs the demo account in and returns its access token.
    std::string signIn()
    {
        dev::LoopbackService::Request request;
        request.method = "POST";
        request.path = "/user/sign-in";
        request.headers.emplace("content-type", "application/json");
        request.body = Json {
            { "email", dev::DevServiceOptions::kDefaultEmail },
            { "password", dev::DevServiceOptions::kDefaultPassword },
            { "isGoogle", false },
            { "platform", { { "type", "linux" } } },
        }.dump();
        const auto answer = service_.model().handle(request);
        return Json::parse(answer.body)["token"]["_id"].get<std::string>();
    }

private:
    void respond(const std::string& path, const Json& body)
    {
        service_.server().respond("GET", path, dev::LoopbackService::Response { .body = body.dump() });
    }

    dev::DevelopmentService service_ { [] {
        dev::DevServiceOptions options;
        options.port = 0;
        return options;
    }() };
};

class Application {
public:
    explicit Application(WordPreparation wordPreparation = {})
        : service { workspace, host, activity, usage, clock, std::move(wordPreparation) }
    {
        LogHub::shared().addSink(std::make_shared<spdlog::sinks::null_sink_mt>());
        std::mt19937 random(20260602);
        const RunningApplication browser = FakeWorkspace::app(501, QStringLiteral("com.apple.Safari"));
        workspace.front = browser;
        workspace.displayNames = { { QStringLiteral("com.apple.Safari"), QStringLiteral("Safari") } };
        workspace.windows = QVariantList { FakeWorkspace::window(40, 501, QRectF(0, 0, 1200, 900)) };
        runner.answer = test::FakeAppleScriptRunner::text(QStringLiteral("https://www.example.test/articles/42"));
        runner.recordScripts = false;
        ax.recordReads = false;
        const AccessibilityElement application = ax.application(501);
        const AccessibilityElement window = ax.addWindow(application, QStringLiteral("W"), 40);
        const std::string text = prose(random, kTextBytes);
        for (std::size_t at = 0, line = 0; at < text.size(); at += 100, ++line) {
            ax.add(window, QStringLiteral("T%1").arg(line),
                { .role = test::FakeAccessibilityReader::text(QStringLiteral("AXStaticText")),
                    .value = test::FakeAccessibilityReader::text(QString::fromStdString(text.substr(at, 100))) });
        }
        service.globalWindowObserver().installChecks(runner, ax, locator, out);
    }

    QSTTimerWindowObserver& observer() { return service.globalWindowObserver(); }

    FakeWorkspace workspace;
    test::FakeShieldHost host;
    test::FakeActivityRepository activity;
    test::FakeAppleScriptRunner runner;
    test::FakeAccessibilityReader ax;
    test::FakeApplicationLocator locator;
    std::ostringstream out;
    ManualClock clock { fromMilliseconds(1'700'000'000'000) };
    QTemporaryDir dir;
    AppUsageStatsStore usage { dir.path(), clock };
    GlobalWordsBlockerService service;
};

// The application with the large configuration loaded, made once for both benchmarks.
struct Loaded {
    LargeService service;
    std::unique_ptr<NetworkClient> network;
    std::unique_ptr<BlockerRepository> blockerRepository;
    std::unique_ptr<TriggerBlocksRepository> triggersRepository;
    std::unique_ptr<BlockerConfigStore> store;
    Application application;
    Footprint before, beforeTrimmed, stored, storedTrimmed, total, totalTrimmed;

    Loaded()
    {
        qputenv("QUELLSTAY_API_BASE_URL", QByteArray::fromStdString(service.baseUrl()));
        network = std::make_unique<NetworkClient>();
        network->setAuthToken(service.signIn());
        blockerRepository = std::make_unique<BlockerRepository>(*network);
        triggersRepository = std::make_unique<TriggerBlocksRepository>(*network);
        store = std::make_unique<BlockerConfigStore>(*blockerRepository, *triggersRepository);

        before = Footprint::now();
        beforeTrimmed = Footprint::trimmed();
        test::await(store->fetchConfig(), std::chrono::minutes(5));
        stored = Footprint::now();
        storedTrimmed = Footprint::trimmed();
        ObservationRestarter(*store, application.service).restartObservation();
        application.observer().stopObserving();
        total = Footprint::now();
        totalTrimmed = Footprint::trimmed();
    }

    bool complete()
    {
        return store->customTriggers().size() == kRules && store->blockedWords().size() == kWords
            && store->customTriggerWords().size() == kCustomWords && store->safeWords().size() == kSafeWords
            && application.service.globalWindowObserver().rules().blockedKeywords.size() == kWords;
    }

    static Loaded& shared()
    {
        static Loaded loaded;
        return loaded;
    }
};

void BM_LoadLargeConfiguration(benchmark::State& state)
{
    Loaded& loaded = Loaded::shared();
    for (auto _ : state) {
        benchmark::DoNotOptimize(loaded.store->blockedWords().data());
    }
    if (!loaded.complete()) {
        state.SkipWithError("the configuration did not arrive whole");
        return;
    }
    state.counters["storeRssMiB"] = loaded.stored.rss - loaded.before.rss;
    state.counters["storePssMiB"] = loaded.stored.pss - loaded.before.pss;
    state.counters["storeRssTrimmedMiB"] = loaded.storedTrimmed.rss - loaded.beforeTrimmed.rss;
    state.counters["totalRssMiB"] = loaded.total.rss - loaded.before.rss;
    state.counters["totalPssMiB"] = loaded.total.pss - loaded.before.pss;
    state.counters["totalRssTrimmedMiB"] = loaded.totalTrimmed.rss - loaded.beforeTrimmed.rss;
    state.counters["totalPssTrimmedMiB"] = loaded.totalTrimmed.pss - loaded.beforeTrimmed.pss;
    state.counters["storeHeapMiB"] = loaded.storedTrimmed.heap - loaded.beforeTrimmed.heap;
    state.counters["totalHeapMiB"] = loaded.totalTrimmed.heap - loaded.beforeTrimmed.heap;
}
BENCHMARK(BM_LoadLargeConfiguration)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Tick(benchmark::State& state)
{
    Loaded& loaded = Loaded::shared();
    Application& application = loaded.application;
    for (auto _ : state) {
        application.observer().checkFrontmostApplication();
        application.clock.advance(std::chrono::seconds(1));
    }
    if (!application.observer().blockedViews().containers().empty() || !application.activity.calls.empty()) {
        state.SkipWithError("something matched: the tick did not do its whole work");
    }
}
BENCHMARK(BM_Tick)->Unit(benchmark::kMillisecond);

// The large configuration as a refresh keeps it, in a folder of its own.
struct Kept {
    QTemporaryDir dir;
    KeptProtectionConfig kept { dir.path() };
    KeptProtectionConfig::Snapshot snapshot;

    Kept()
    {
        const BlockerConfigStore& store = *Loaded::shared().store;
        snapshot = { store.blockerConfig(), store.sharedCustomTriggers(), store.sharedBlockedWords(),
            store.sharedSafeWords(), store.sharedCustomTriggerWords() };
    }

    double fileMiB() const { return double(QFileInfo(kept.filePath()).size()) / (1024 * 1024); }

    static Kept& shared()
    {
        static Kept kept;
        return kept;
    }
};

void BM_KeepConfiguration(benchmark::State& state)
{
    Kept& kept = Kept::shared();
    for (auto _ : state) {
        if (!kept.kept.save(kept.snapshot)) {
            state.SkipWithError("the configuration was not kept");
            return;
        }
    }
    state.counters["fileMiB"] = kept.fileMiB();
}
BENCHMARK(BM_KeepConfiguration)->Unit(benchmark::kMillisecond);

void BM_KeepConfigurationOnTheMainThread(benchmark::State& state)
{
    Kept& kept = Kept::shared();
    for (auto _ : state) {
        kept.kept.keep(kept.snapshot);
        state.PauseTiming();
        kept.kept.waitForWrites();
        state.ResumeTiming();
    }
    state.counters["fileMiB"] = kept.fileMiB();
}
// Each write takes seconds while the timed part takes well under one: a few iterations, or the
// benchmark would run thousands to fill its minimum time.
BENCHMARK(BM_KeepConfigurationOnTheMainThread)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadKeptConfiguration(benchmark::State& state)
{
    Kept& kept = Kept::shared();
    if (!QFileInfo::exists(kept.kept.filePath()) && !kept.kept.save(kept.snapshot)) {
        state.SkipWithError("the configuration was not kept");
        return;
    }
    for (auto _ : state) {
        const std::optional<KeptProtectionConfig::Snapshot> read = kept.kept.load();
        if (!read || read->blockedWords.size() != kWords || read->customTriggers.size() != kRules) {
            state.SkipWithError("the kept configuration was not read whole");
            return;
        }
    }
    state.counters["fileMiB"] = kept.fileMiB();
}
BENCHMARK(BM_ReadKeptConfiguration)->Unit(benchmark::kMillisecond);

// The time the main thread spends on a launch's restore of the kept configuration, with the
// store's own assignment of what was read: with the read on a worker thread (as the application
// does, argument 1) and, for comparison, with the read done on the main thread (argument 0).
// Only the main thread's part is timed, not the wait for the worker.
void BM_RestoreKeptConfigurationOnTheMainThread(benchmark::State& state)
{
    Kept& kept = Kept::shared();
    Loaded& loaded = Loaded::shared();
    if (!QFileInfo::exists(kept.kept.filePath()) && !kept.kept.save(kept.snapshot)) {
        state.SkipWithError("the configuration was not kept");
        return;
    }
    const bool onWorker = state.range(0) == 1;
    for (auto _ : state) {
        QFuture<KeptProtectionConfig::Read> reading;
        BlockerConfigStore store(*loaded.blockerRepository, *loaded.triggersRepository,
            [onWorker, &reading](const KeptProtectionConfig& file) {
                reading = onWorker ? file.readInBackground() : QtFuture::makeReadyFuture(file.read());
                return reading;
            });
        store.setKeptConfiguration(&kept.kept);
        QElapsedTimer timer;
        timer.start();
        store.restoreKeptConfiguration();
        qint64 mainThread = timer.nsecsElapsed();
        while (!reading.isFinished()) {
            std::this_thread::yield();
        }
        timer.restart();
        while (store.isRestoringKeptConfiguration()) {
            QCoreApplication::processEvents();
        }
        mainThread += timer.nsecsElapsed();
        if (store.blockedWords().size() != kWords) {
            state.SkipWithError("the kept configuration was not restored whole");
            return;
        }
        state.SetIterationTime(double(mainThread) / 1e9);
    }
    state.counters["fileMiB"] = kept.fileMiB();
}
// A few iterations: each one waits for a whole read, of which only a little is timed.
BENCHMARK(BM_RestoreKeptConfigurationOnTheMainThread)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// What the main thread spends when the large configuration arrives with the engine attached, as at
// a launch that protects from the kept configuration: the store's assignment of what was read, the
// restart of observation that it announces (with the comparison of the rules) and the preparation
// of the words for matching, as far as each runs on the main thread. The read itself runs on a
// worker and is not timed. The time reported is the main thread's until observation has started;
// "longestMs" is the longest the main thread was held at once meanwhile, which a tick due then
// waits behind. Where the words are prepared off the main thread, the ticks go on meanwhile;
// "swapTickMs" is the first tick with the new words, which takes them in. Argument 1: as the
// application does; argument 0, for comparison: every word prepared on the main thread at the
// start of observation, as the engine did before it prepared large configurations on a thread of
// their own.
void BM_LargeConfigurationArrivesWithTheEngine(benchmark::State& state)
{
    Kept& kept = Kept::shared();
    Loaded& loaded = Loaded::shared();
    if (!QFileInfo::exists(kept.kept.filePath()) && !kept.kept.save(kept.snapshot)) {
        state.SkipWithError("the configuration was not kept");
        return;
    }
    double longest = 0;
    double swapTick = 0;
    for (auto _ : state) {
        // Only the main thread's time is counted (manual time): making and ending these is not.
        WordPreparation wordPreparation;
        if (state.range(0) == 0) {
            wordPreparation.preparedInline = std::numeric_limits<std::size_t>::max();
        }
        auto application = std::make_unique<Application>(std::move(wordPreparation));
        BlockerConfigStore store(*loaded.blockerRepository, *loaded.triggersRepository);
        store.setKeptConfiguration(&kept.kept);
        ObservationRestarter restarter(store, application->service);
        QSTTimerWindowObserver& observer = application->observer();

        QElapsedTimer timer;
        timer.start();
        store.restoreKeptConfiguration();
        qint64 mainThread = timer.nsecsElapsed();
        qint64 longestStep = mainThread;
        // Each turn of the event loop is timed; the turns that find nothing to do cost microseconds.
        while (store.isRestoringKeptConfiguration() || !observer.isObserving()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            timer.restart();
            QCoreApplication::processEvents();
            const qint64 step = timer.nsecsElapsed();
            mainThread += step;
            longestStep = std::max(longestStep, step);
        }
        if (observer.rules().blockedKeywords.size() != kWords) {
            state.SkipWithError("the kept configuration did not reach the engine whole");
            return;
        }
        // The ticks meanwhile, a few a second here, are not counted: the tick that takes the words
        // in is.
        qint64 swap = 0;
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const bool before = observer.isPreparingWords();
            timer.restart();
            observer.checkFrontmostApplication();
            swap = timer.nsecsElapsed();
            if (before && !observer.isPreparingWords()) {
                break;
            }
        } while (observer.isPreparingWords());
        if (!observer.tickContext(WindowList(), application->workspace.front.value())
                 .words.blockedKeywords.firstMatchingWord(kept.snapshot.blockedWords.items().front().word)) {
            state.SkipWithError("the words were not prepared");
            return;
        }
        state.SetIterationTime(double(mainThread) / 1e9);
        longest = std::max(longest, double(longestStep) / 1e6);
        swapTick = std::max(swapTick, double(swap) / 1e6);
    }
    state.counters["longestMs"] = longest;
    state.counters["swapTickMs"] = swapTick;
}
BENCHMARK(BM_LargeConfigurationArrivesWithTheEngine)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qst

int main(int argc, char** argv)
{
    // As the application does.
    qst::settleAllocatorForLongLife();
    return qst::bench::runOffscreen(argc, argv);
}
