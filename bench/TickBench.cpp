// One whole tick of the engine against the scripted platform: a supported browser in front with a
// tall window, 200 custom rules, 5,000 default trigger words, safe words and custom keywords, and
// 100 KB of text in the window's accessibility tree. Nothing matches, so no window is ever decided
// and every tick does all of its work: the address, both rule checks and both word checks with
// their text walks.
//
// The words are matched against the text the collector keeps, not against the whole 100 KB: it
// stops at about 10,000 characters (AccessibilityTextCollector::childrenCharacterLimit). The
// "characters" counter of BM_WholeTick says how many were matched. BM_WholeTick_FullText is the
// same tick with all of the 100 KB matched; it runs only once that limit is raised above the
// text's size, and says so otherwise.
//
//   build/release/bench/bench_TickBench

#include "FakeAccessibilityReader.h"
#include "FakeActivityRepository.h"
#include "FakeAppleScriptRunner.h"
#include "FakeApplicationLocator.h"
#include "FakeShieldHost.h"
#include "FakeWorkspace.h"
#include "OffscreenBenchmarkMain.h"
#include "QSTShared/Date.h"
#include "QSTShared/LogHub.h"
#include "QSTShared/ManualClock.h"
#include "Quellstay/Engine/Checks/TickContext.h"
#include "Quellstay/Engine/GlobalWordsBlockerService.h"
#include "Quellstay/Engine/Text/AccessibilityTextCollector.h"
#include "Quellstay/Engine/Text/CollectedText.h"
#include "Quellstay/Stores/AppUsageStatsStore.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>

#include <random>
#include <sstream>

namespace qst {
namespace {

using test::FakeWorkspace;

constexpr int kRules = 200;
constexpr int kWords = 5000;
constexpr int kSafeWords = 200;
constexpr int kCustomWords = 100;
constexpr int kTextBytes = 100 * 1024;

// Words that never occur in the generated text: every one holds "qx", which the text never does.
std::string unusedWord(std::mt19937& random)
{
    static const char letters[] = "abcdefghijklmnoprstuvwyz";
    std::uniform_int_distribution<int> length(3, 8);
    std::uniform_int_distribution<int> letter(0, sizeof(letters) - 2);
    std::string word = "qx";
    for (int i = length(random); i > 0; --i) {
        word += letters[letter(random)];
    }
    // Some phrases, some look-alike spellings.
    std::uniform_int_distribution<int> kind(0, 9);
    switch (kind(random)) {
    case 0:
        word += " " + word.substr(2) + "s";
        break;
    case 1:
        word[word.size() - 1] = '3';
        break;
    default:
        break;
    }
    return word;
}

// Mixed prose, addresses and phone numbers.
std::string generatedText(std::mt19937& random, std::size_t bytes)
{
    static const std::vector<std::string> prose { "the", "morning", "report", "said", "that", "weather", "would",
        "turn", "colder", "before", "evening", "and", "people", "should", "carry", "umbrellas", "while", "markets",
        "opened", "higher", "on", "news", "of", "trade", "talks", "between", "several", "countries", "café", "naïve",
        "résumé", "über", "straße", "garden", "hobby", "library", "window", "letter", "ticket" };
    std::uniform_int_distribution<std::size_t> pick(0, prose.size() - 1);
    std::uniform_int_distribution<int> kind(0, 19);
    std::uniform_int_distribution<int> digit(0, 9);
    std::string text;
    while (text.size() < bytes) {
        switch (kind(random)) {
        case 0:
            text += "https://www." + prose[pick(random)] + "-" + prose[pick(random)] + ".example/path/"
                + std::to_string(random() % 100000) + "?ref=" + prose[pick(random)] + " ";
            break;
        case 1: {
            text += "call ";
            for (int i = 0; i < 10; ++i) {
                text += char('0' + digit(random));
                if (i == 2 || i == 5) {
                    text += '-';
                }
            }
            text += " ";
            break;
        }
        default:
            text += prose[pick(random)] + (kind(random) == 0 ? ". " : " ");
        }
    }
    return text;
}

class Engine {
public:
    Engine()
    {
        LogHub::shared().addSink(std::make_shared<spdlog::sinks::null_sink_mt>());
        std::mt19937 random(20240501);

        const RunningApplication safari = FakeWorkspace::app(501, QStringLiteral("com.apple.Safari"));
        workspace.front = safari;
        workspace.displayNames = { { QStringLiteral("com.apple.Safari"), QStringLiteral("Safari") } };
        workspace.windows = QVariantList { FakeWorkspace::window(40, 501, QRectF(0, 0, 1200, 900)),
            FakeWorkspace::window(41, 777, QRectF(0, 0, 600, 400)) };
        runner.answer
            = test::FakeAppleScriptRunner::text(QStringLiteral("https://www.example.test/articles/42?q=news+today"));
        runner.recordScripts = false;

        // The window's tree: lines of about a hundred bytes under a few groups, a focused field.
        ax.recordReads = false;
        const AccessibilityElement application = ax.application(501);
        const AccessibilityElement window = ax.addWindow(application, QStringLiteral("W"), 40);
        const std::string text = generatedText(random, kTextBytes);
        int line = 0;
        AccessibilityElement group;
        for (std::size_t at = 0; at < text.size(); at += 100, ++line) {
            if (line % 50 == 0) {
                group = ax.add(window, QStringLiteral("G%1").arg(line),
                    { .role = test::FakeAccessibilityReader::text(QStringLiteral("AXGroup")) });
            }
            ax.add(group, QStringLiteral("T%1").arg(line),
                { .role = test::FakeAccessibilityReader::text(QStringLiteral("AXStaticText")),
                    .value = test::FakeAccessibilityReader::text(QString::fromStdString(text.substr(at, 100))) });
        }
        const AccessibilityElement field = ax.add(window, QStringLiteral("F"),
            { .role = test::FakeAccessibilityReader::text(QStringLiteral("AXTextField")),
                .value = test::FakeAccessibilityReader::text(QStringLiteral("weather in the morning")) });
        ax.focus(application, field);

        std::vector<TriggerBlockModel> rules;
        for (int i = 0; i < kRules; ++i) {
            TriggerBlockModel rule;
            rule.id = "rule" + std::to_string(i);
            rule.trigger.blocking = "blocking";
            rule.trigger.monitoring = "monitoring";
            rule.situation = i % 3 == 0 ? SituationEnum::openApps
                : i % 3 == 1            ? SituationEnum::inAppsTooLong
                                        : SituationEnum::openAppTooManyTimes;
            rule.howLong = 30;
            rule.openedApp = OpenedAppModel { 3, 0, "o" };
            if (i % 2 == 0) {
                rule.trigger.triggers.appNames = { "application " + std::to_string(i), "Other " + std::to_string(i) };
            } else {
                rule.trigger.triggers.siteUrls
                    = { "site" + std::to_string(i) + ".test", "www.other" + std::to_string(i) };
            }
            if (i % 4 == 1) {
                rule.timeframe = TimeframeEnum::duringCertainTime;
                rule.timeIntervals = std::vector { TriggerTimeInterval {
                    { "monday", "friday" }, "2024-01-01T09:00:00.000Z", "2024-01-01T17:00:00.000Z" } };
            }
            rules.push_back(std::move(rule));
        }
        std::vector<WordModel> words;
        for (int i = 0; i < kWords; ++i) {
            words.push_back(WordModel { "w" + std::to_string(i), unusedWord(random) });
        }
        std::vector<WordModel> safeWords;
        for (int i = 0; i < kSafeWords; ++i) {
            safeWords.push_back(WordModel { "s" + std::to_string(i), unusedWord(random) });
        }
        std::vector<CustomTriggerWordDataModel> customWords;
        for (int i = 0; i < kCustomWords; ++i) {
            CustomTriggerWordDataModel custom;
            custom.trigger.word = unusedWord(random);
            custom.trigger.type = i % 2 == 0 ? CustomWordTypeEnum::basic : CustomWordTypeEnum::inApp;
            custom.blocking = "blocking";
            custom.monitoring = "monitoring";
            custom.blockerData = "data" + std::to_string(i);
            customWords.push_back(std::move(custom));
        }

        observer().installChecks(runner, ax, locator, out);
        observer().startObserving(ObservationRules { SharedList<TriggerBlockModel>(std::move(rules)),
            SharedList<CustomTriggerWordDataModel>(std::move(customWords)), SharedList<WordModel>(std::move(words)),
            SharedList<WordModel>(std::move(safeWords)), true, true, true, true });
        observer().stopObserving();
    }

    QSTTimerWindowObserver& observer() { return service.globalWindowObserver(); }

    // How many characters of the window's text the collector keeps for the word checks.
    qsizetype keptCharacters()
    {
        AccessibilityTextCollector collector(ax, workspace);
        const AccessibilityElement application = collector.prepareApplication(501);
        CollectedText text;
        if (const auto window = collector.axWindow(application, 40)) {
            collector.collectText(*window, text, TickContext::keywordElementsLimit);
        }
        return text.characterCount();
    }

    FakeWorkspace workspace;
    test::FakeShieldHost host;
    test::FakeActivityRepository repository;
    test::FakeAppleScriptRunner runner;
    test::FakeAccessibilityReader ax;
    test::FakeApplicationLocator locator;
    std::ostringstream out;
    ManualClock clock { fromMilliseconds(1'700'000'000'000) };
    QTemporaryDir dir;
    AppUsageStatsStore store { dir.path(), clock };
    GlobalWordsBlockerService service { workspace, host, repository, store, clock };
};

void BM_WholeTick(benchmark::State& state)
{
    Engine engine;
    state.counters["characters"] = static_cast<double>(engine.keptCharacters());
    for (auto _ : state) {
        engine.observer().checkFrontmostApplication();
        // A second between ticks, as the timer makes it.
        engine.clock.advance(std::chrono::seconds(1));
    }
    if (!engine.observer().blockedViews().containers().empty() || !engine.repository.calls.empty()) {
        state.SkipWithError("something matched: the tick did not do its whole work");
    }
}
BENCHMARK(BM_WholeTick)->Unit(benchmark::kMicrosecond);

void BM_WholeTick_FullText(benchmark::State& state)
{
    if (AccessibilityTextCollector::childrenCharacterLimit < kTextBytes) {
        state.SkipWithError("the text collector keeps 10,000 characters: raise its limit to match the whole text");
        return;
    }
    BM_WholeTick(state);
}
BENCHMARK(BM_WholeTick_FullText)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace qst

int main(int argc, char** argv)
{
    return qst::bench::runOffscreen(argc, argv);
}
