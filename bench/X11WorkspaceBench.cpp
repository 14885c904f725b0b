// What the engine's tick costs in workspace reads on a real X server: the front application, the
// window list and the front application's display name, with 20 client windows on screen.
//
//   Xvfb :5 & openbox & DISPLAY=:5 build/dev/bench/bench_X11WorkspaceBench
//
// The CPU column is this process's CPU time per tick; the Time column adds the waits for the X
// server's answers.

#include "QSTPlatform/linux/X11Workspace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kWindowCount = 20;

qst::X11Workspace* workspace = nullptr;

// Client windows made on a connection of their own, as another application would.
class BenchWindows {
public:
    bool open()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) {
            return false;
        }
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        for (int i = 0; i < kWindowCount; ++i) {
            const xcb_window_t window = xcb_generate_id(connection_);
            const uint32_t background = screen->white_pixel;
            xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(20 + 30 * i),
                int16_t(20 + 20 * i), 400, 300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                XCB_CW_BACK_PIXEL, &background);
            const std::string wmClass = "bench" + std::to_string(i) + std::string(1, '\0') + "QstBench" + '\0';
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                uint32_t(wmClass.size()), wmClass.data());
            const std::string name = "Bench window " + std::to_string(i);
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                uint32_t(name.size()), name.data());
            xcb_map_window(connection_, window);
            windows_.push_back(window);
        }
        xcb_flush(connection_);
        return true;
    }

    ~BenchWindows()
    {
        if (connection_) {
            xcb_disconnect(connection_);
        }
    }

private:
    xcb_connection_t* connection_ = nullptr;
    std::vector<xcb_window_t> windows_;
};

void BM_TickReads(benchmark::State& state)
{
    for (auto _ : state) {
        const auto front = workspace->frontmostApplication();
        const auto windows = workspace->onScreenWindows();
        std::optional<QString> name;
        if (front) {
            name = workspace->displayName(*front);
        }
        benchmark::DoNotOptimize(front);
        benchmark::DoNotOptimize(windows);
        benchmark::DoNotOptimize(name);
    }
}
BENCHMARK(BM_TickReads)->Unit(benchmark::kMicrosecond);

void BM_FrontApplication(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(workspace->frontmostApplication());
    }
}
BENCHMARK(BM_FrontApplication)->Unit(benchmark::kMicrosecond);

void BM_WindowList(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(workspace->onScreenWindows());
    }
}
BENCHMARK(BM_WindowList)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs an X server with a window manager (DISPLAY is unset)\n");
        return 1;
    }
    BenchWindows windows;
    if (!windows.open()) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 1;
    }
    qst::X11Workspace real;
    workspace = &real;
    // Wait until the window manager shows all of them and the desktop entries that name their
    // applications have been read (on a worker).
    const QDeadlineTimer deadline(20000);
    while (true) {
        QCoreApplication::processEvents();
        const auto list = real.onScreenWindows();
        if (list && list->size() >= kWindowCount && real.hasReadDesktopEntries()) {
            break;
        }
        if (deadline.hasExpired()) {
            std::fprintf(
                stderr, "the window manager did not show the %d windows, or no entries were read\n", kWindowCount);
            return 1;
        }
        QThread::msleep(20);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
