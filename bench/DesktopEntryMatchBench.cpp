// Naming a window's application from the desktop entries (DesktopEntryIndex::match), which the
// workspace does on the main thread for each new window and for every window again after a read
// of the entries: on desktops of 20, 200 and 1,500 generated entries, the match as it was before
// the index looked its entries up by key (bench/baseline) and today's, side by side. Three windows
// each: one named by its class (the last entry's), one by its program alone, one that no entry
// names (every rule tried). Before the benchmarks run, the program checks that both give the same
// answer for every window; it ends with status 1 when they do not.
//
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/release --target bench_DesktopEntryMatchBench
//   build/release/bench/bench_DesktopEntryMatchBench

#include "baseline/BaselineDesktopEntryMatch.h"
#include "QSTPlatform/linux/DesktopEntryIndex.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

using qst::DesktopEntry;
using qst::DesktopEntryIndex;

constexpr std::array kSizes { 20, 200, 1500 };

// A window as the workspace sees it: its class and the file name of its program.
struct Window {
    const char* what;
    QString instance, wmClass, program;
};

// N application entries in one folder; every other one names its window class.
class Desktop {
public:
    explicit Desktop(int size)
    {
        for (int i = 0; i < size; ++i) {
            const QString number = QString::number(i).rightJustified(4, QLatin1Char('0'));
            QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Application %1\n"
                                          "Exec=/usr/bin/program%1 %U\nIcon=application%1\n")
                               .arg(number);
            if (i % 2 == 0) {
                text += QStringLiteral("StartupWMClass=Application%1\n").arg(number);
            }
            QFile file(folder_.filePath(QStringLiteral("org.example.app%1.desktop").arg(number)));
            if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) != text.toUtf8().size()) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
                std::exit(1);
            }
        }
        index_ = std::make_unique<DesktopEntryIndex>(QStringList { folder_.path() });
        for (const DesktopEntry& entry : index_->entries()) {
            if (entry.isApplication()) {
                byPrecedence_.push_back(entry);
            }
        }
        std::sort(byPrecedence_.begin(), byPrecedence_.end(),
            [](const DesktopEntry& a, const DesktopEntry& b) { return a.id < b.id; });
        const QString last = QString::number(size - 2).rightJustified(4, QLatin1Char('0'));
        const QString lastProgram = QString::number(size - 1).rightJustified(4, QLatin1Char('0'));
        windows_ = {
            Window { "class", QStringLiteral("application%1").arg(last), QStringLiteral("Application%1").arg(last),
                QStringLiteral("program%1").arg(last) },
            Window { "program", QStringLiteral("main"), QStringLiteral("Main"),
                QStringLiteral("program%1").arg(lastProgram) },
            Window { "none", QStringLiteral("xterm"), QStringLiteral("XTerm"), QStringLiteral("xterm") },
        };
    }

    const DesktopEntryIndex& index() const { return *index_; }
    const std::vector<DesktopEntry>& byPrecedence() const { return byPrecedence_; }
    const std::vector<Window>& windows() const { return windows_; }

private:
    QTemporaryDir folder_;
    std::unique_ptr<DesktopEntryIndex> index_;
    std::vector<DesktopEntry> byPrecedence_;
    std::vector<Window> windows_;
};

const Desktop& desktop(int size)
{
    static std::map<int, std::unique_ptr<Desktop>> made;
    auto& slot = made[size];
    if (!slot) {
        slot = std::make_unique<Desktop>(size);
    }
    return *slot;
}

void matchEach(benchmark::State& state, bool baseline)
{
    const Desktop& made = desktop(static_cast<int>(state.range(0)));
    const Window& window = made.windows()[static_cast<std::size_t>(state.range(1))];
    state.SetLabel(window.what);
    for (auto _ : state) {
        auto found = baseline
            ? qst::baseline::baselineMatch(made.byPrecedence(), window.instance, window.wmClass, window.program)
            : made.index().match(window.instance, window.wmClass, window.program);
        benchmark::DoNotOptimize(found);
    }
}

void BM_MatchBaseline(benchmark::State& state)
{
    matchEach(state, true);
}
void BM_MatchIndexed(benchmark::State& state)
{
    matchEach(state, false);
}

void sizesAndWindows(benchmark::internal::Benchmark* bench)
{
    for (const int size : kSizes) {
        for (int window = 0; window < 3; ++window) {
            bench->Args({ size, window });
        }
    }
}

BENCHMARK(BM_MatchBaseline)->Apply(sizesAndWindows);
BENCHMARK(BM_MatchIndexed)->Apply(sizesAndWindows);

// Both name every window alike, and the windows named by class and by program are named.
bool sameAnswers()
{
    bool same = true;
    for (const int size : kSizes) {
        const Desktop& made = desktop(size);
        for (const Window& window : made.windows()) {
            const auto before
                = qst::baseline::baselineMatch(made.byPrecedence(), window.instance, window.wmClass, window.program);
            const auto now = made.index().match(window.instance, window.wmClass, window.program);
            const bool expected = QLatin1StringView(window.what) != QLatin1StringView("none");
            if (before != now || now.has_value() != expected) {
                std::fprintf(stderr, "N = %d, the window named by %s: the baseline names \"%s\", today's \"%s\"\n",
                    size, window.what, before ? qPrintable(before->id) : "nothing",
                    now ? qPrintable(now->id) : "nothing");
                same = false;
            }
        }
    }
    return same;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (!sameAnswers()) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
