// What adding one activity report costs the main thread, with 0 and with 10,000 reports queued
// (the service away, the queue at its bound: each new report then drops the oldest), in one run:
// - BM_AddReport_WholeFile: the queue as it was kept before (bench/baseline): every report
//   rewrites the whole file through a QSaveFile, with its sync, on the main thread;
// - BM_AddReport_Journal: the queue as it ships: the report is appended to the journal; the sync
//   and the compactions run on the writer's thread, whose work is not counted.
// With 0 queued the service takes each report before the next comes (not counted either).
// QSTActivityService::addActivity adds a small cost of its own, now the same whatever the queue
// holds (before, it also scanned the whole queue for expired reports, which is not counted here).
// Time is the main thread's wall time (it waits for a sync too); CPU is the main thread's alone.
// The files lie in a temporary folder of $TMPDIR (a disk, not a tmpfs, for a real sync).
//
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQST_BUILD_TESTS=OFF
//   cmake --build build/release --target bench_ReportQueueBench
//   build/release/bench/bench_ReportQueueBench

#include "baseline/BaselineActivityReportQueue.h"
#include "QSTShared/LogHub.h"
#include "Quellstay/Engine/ActivityReportQueue.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>

#include <memory>

#include <string>

namespace {

using namespace qst;

// A word report as the trigger-word check makes it.
ActivityRecord wordReport(std::size_t n)
{
    ActivityRecord record;
    record.triggerId = "6650f0c2a1b2c3d4e5f6" + std::to_string(n);
    record.application = "Firefox";
    record.description = "On Firefox we detected the word casino";
    record.address = "www.example.org";
    return record;
}

void BM_AddReport_WholeFile(benchmark::State& state)
{
    const auto queued = static_cast<std::size_t>(state.range(0));
    QTemporaryDir folder;
    baseline::BaselineActivityReportQueue queue(folder.path());
    for (std::size_t n = 0; n < queued; ++n) {
        queue.push(wordReport(n));
    }
    queue.save();
    std::size_t n = queued;
    for (auto _ : state) {
        const std::uint64_t sequence = queue.push(wordReport(n++));
        queue.save();
        if (queued == 0) {
            // The service took it: the queue is empty again for the next one.
            state.PauseTiming();
            queue.remove(sequence);
            queue.save();
            state.ResumeTiming();
        }
    }
    state.counters["queued"] = static_cast<double>(queue.size());
}

void BM_AddReport_Journal(benchmark::State& state)
{
    const auto queued = static_cast<std::size_t>(state.range(0));
    QTemporaryDir folder;
    ActivityReportQueue queue(folder.path());
    queue.load();
    for (std::size_t n = 0; n < queued; ++n) {
        queue.push(wordReport(n));
    }
    queue.waitForWrites();
    std::size_t n = queued;
    for (auto _ : state) {
        const std::uint64_t sequence = queue.push(wordReport(n++));
        // What the writer's thread reports back is handled on the main thread too.
        QCoreApplication::sendPostedEvents();
        if (queued == 0) {
            state.PauseTiming();
            queue.remove(sequence);
            queue.waitForWrites();
            state.ResumeTiming();
        }
    }
    queue.waitForWrites();
    state.counters["queued"] = static_cast<double>(queue.size());
}

BENCHMARK(BM_AddReport_WholeFile)->Arg(0)->Arg(10'000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddReport_Journal)->Arg(0)->Arg(10'000)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The warnings of a full queue are made as in the application, and written nowhere.
    LogHub::shared().addSink(std::make_shared<spdlog::sinks::null_sink_mt>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
