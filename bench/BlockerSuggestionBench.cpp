// The rule wizard's suggestions over 2,000 installed applications, one refresh per keystroke:
// the search text changes, the half-second quiet time passes (on a manual scheduler) and the
// suggestion list is rebuilt: the website suggestion, then every application whose name begins
// with the text. The keystrokes type a few application-like names letter by letter, so the
// refreshes range from hundreds of matches (one letter) to none.
//
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQST_BUILD_TESTS=OFF
//   cmake --build build/release --target bench_BlockerSuggestionBench
//   build/release/bench/bench_BlockerSuggestionBench

#include "Quellstay/Blocker/AddCustomRuleViewModel.h"
#include "Quellstay/Stores/AppsInfoStore.h"

#include "ManualScheduler.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t appCount = 2000;

std::vector<qst::AppInfo> makeApps()
{
    static const char* const parts[] = { "Steam", "Studio", "Spot", "Signal", "Slack", "Code", "Chrome", "Calc",
        "Files", "Fire", "Face", "Term", "Text", "Player", "Photo", "Mail", "Maps", "Note", "Office", "Viewer" };
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(parts) - 1);
    std::vector<qst::AppInfo> apps;
    apps.reserve(appCount);
    for (std::size_t i = 0; i < appCount; ++i) {
        std::string name = std::string(parts[pick(random)]) + " " + parts[pick(random)] + " " + std::to_string(i);
        apps.emplace_back("org.example.app" + std::to_string(i), std::nullopt, std::move(name));
    }
    return apps;
}

std::vector<QString> makeKeystrokes()
{
    std::vector<QString> texts;
    for (const char* word : { "steam studio", "face", "xylophone", "chrome calc" }) {
        QString text;
        for (const char* c = word; *c; ++c) {
            text += QLatin1Char(*c);
            texts.push_back(text);
        }
    }
    return texts;
}

void BM_SuggestionRefreshPerKeystroke(benchmark::State& state)
{
    qst::AppsInfoStore store(nullptr);
    store.setInstalledApps(makeApps());
    qst::test::ManualScheduler scheduler;
    qst::AddCustomRuleViewModel wizard(store, scheduler);
    const std::vector<QString> keystrokes = makeKeystrokes();
    std::size_t next = 0;
    std::size_t suggestions = 0;
    for (auto _ : state) {
        wizard.setSearchText(keystrokes[next]);
        scheduler.advance(qst::AddCustomRuleViewModel::searchDebounce);
        suggestions += wizard.suggestionItems().size();
        next = (next + 1) % keystrokes.size();
        // Two equal texts in a row pass nothing on: start each lap from an empty text.
        if (next == 0) {
            state.PauseTiming();
            wizard.setSearchText(QString());
            scheduler.advance(qst::AddCustomRuleViewModel::searchDebounce);
            state.ResumeTiming();
        }
    }
    state.counters["suggestions/refresh"]
        = benchmark::Counter(static_cast<double>(suggestions), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SuggestionRefreshPerKeystroke)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
