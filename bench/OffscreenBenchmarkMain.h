#pragma once

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace qst::bench {

// Runs the benchmarks asked for on the command line inside a GUI application, drawn offscreen
// unless the environment names another platform.
inline int runOffscreen(int& argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace qst::bench
