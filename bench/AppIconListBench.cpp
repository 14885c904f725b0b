// The rule wizard's list of installed applications as it opens: the icons of its rows
// (SuggestionItemIcon, as the list and the chips draw them), half of them drawings (SVG, each a
// few hundred shapes), half pictures (PNG), served by the application's icon provider, beside a
// copy of the provider as it was before it served off the main thread (each icon read and decoded
// on the main thread while the rows were made). Measures, per opening of the list:
//
// - the main thread's time from making the rows to the first frame drawn (the benchmark's time);
// - how many icons the main thread read and decoded, and its time in them ("mainDecodes",
//   "mainDecodeMs"); the icons come afterwards, from QML's image reader thread.
//
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQST_BUILD_TESTS=OFF
//   cmake --build build/release --target bench_AppIconListBench
//   build/release/bench/bench_AppIconListBench     (draws offscreen unless QT_QPA_PLATFORM is set)

#include "OffscreenBenchmarkMain.h"
#include "Quellstay/Blocker/AppIconImageProvider.h"
#include "Quellstay/Shell/QmlEngineSetup.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace qst {
namespace {

constexpr int kRows = 200;

// What the providers served: how many icons, and how many of them on the main thread, for how long.
struct Served {
    std::atomic<int> all = 0;
    std::atomic<int> onMainThread = 0;
    std::atomic<qint64> mainThreadNs = 0;

    QImage serve(const std::function<QImage()>& read)
    {
        const bool main = QThread::currentThread() == QCoreApplication::instance()->thread();
        QElapsedTimer timer;
        timer.start();
        QImage image = read();
        if (main) {
            mainThreadNs += timer.nsecsElapsed();
            ++onMainThread;
        }
        ++all;
        return image;
    }
};

Served served;

// The application's provider, counted.
class CountedProvider : public AppIconImageProvider {
public:
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override
    {
        return served.serve([&] { return AppIconImageProvider::requestImage(id, size, requestedSize); });
    }
};

// The provider as it was: the same icons, served where QML asks, which for an image that does not
// ask to load asynchronously (as none of the lists' do) is the main thread.
class BaselineProvider : public QQuickImageProvider {
public:
    BaselineProvider() : QQuickImageProvider(QQuickImageProvider::Image) { }

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override
    {
        return served.serve([&] { return icons_.requestImage(id, size, requestedSize); });
    }

private:
    AppIconImageProvider icons_;
};

// The icon files: even rows a drawing, odd rows a picture.
class IconFiles {
public:
    IconFiles()
    {
        QByteArray drawing = R"(<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128">)";
        for (int i = 0; i < 300; ++i) {
            drawing += QStringLiteral(R"(<circle cx="%1" cy="%2" r="%3" fill="#%4" opacity="0.5"/>)")
                           .arg(i * 37 % 128)
                           .arg(i * 53 % 128)
                           .arg(4 + i % 20)
                           .arg(0x204060 + i * 0x010203 % 0xffffff, 6, 16, QLatin1Char('0'))
                           .toUtf8();
        }
        drawing += "</svg>";
        QImage picture(256, 256, QImage::Format_ARGB32);
        for (int row = 0; row < kRows; ++row) {
            const bool drawn = row % 2 == 0;
            const QString file = folder_.filePath(QStringLiteral("icon-%1.%2").arg(row).arg(drawn ? "svg" : "png"));
            if (drawn) {
                QFile out(file);
                if (out.open(QIODevice::WriteOnly)) {
                    out.write(drawing);
                }
            } else {
                picture.fill(QColor::fromHsv(row % 360, 200, 200));
                picture.save(file);
            }
            files_.push_back(file);
        }
    }

    const std::vector<QString>& files() const { return files_; }

private:
    QTemporaryDir folder_;
    std::vector<QString> files_;
};

// Opens the list's rows with `provider` as the engine's, once per iteration; each opening names
// icons of their own, so that nothing comes from the image cache of the one before.
void openList(benchmark::State& state, const std::function<QQuickImageProvider*()>& makeProvider)
{
    static const IconFiles icons;
    QQmlEngine engine;
    engine.addImageProvider(QLatin1String(AppIconImageProvider::providerId), makeProvider());
    setUpQmlEngine(engine);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Quellstay/Blocker/SuggestionItemIcon.qml")));
    if (component.isError()) {
        state.SkipWithError(component.errorString().toUtf8().constData());
        return;
    }
    QQuickWindow window;
    window.resize(400, 400);
    window.show();
    static int opening = 0;
    int mainDecodes = 0;
    qint64 mainDecodeNs = 0;
    for (auto _ : state) {
        ++opening;
        std::vector<std::unique_ptr<QObject>> rows;
        const int servedBefore = served.all;
        const int mainBefore = served.onMainThread;
        const qint64 mainNsBefore = served.mainThreadNs;
        QElapsedTimer timer;
        timer.start();
        for (int row = 0; row < kRows; ++row) {
            const AppInfo app("org.bench.app-" + std::to_string(opening) + "-" + std::to_string(row),
                AppIcon(icons.files()[std::size_t(row)]), "Bench App");
            AppIconImageProvider::remember(app);
            std::unique_ptr<QObject> created(component.createWithInitialProperties(
                { { QStringLiteral("iconSource"), AppIconImageProvider::sourceFor(app) } }));
            if (auto* item = qobject_cast<QQuickItem*>(created.get())) {
                item->setParentItem(window.contentItem());
                item->setPosition(QPointF(row % 20 * 20, row / 20 * 20));
            }
            rows.push_back(std::move(created));
        }
        window.grabWindow();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        mainDecodes += served.onMainThread - mainBefore;
        mainDecodeNs += served.mainThreadNs - mainNsBefore;
        // Every icon has come before the rows go.
        QElapsedTimer bound;
        bound.start();
        while (served.all - servedBefore < kRows && bound.elapsed() < 60'000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
    }
    state.counters["mainDecodes"] = benchmark::Counter(double(mainDecodes), benchmark::Counter::kAvgIterations);
    state.counters["mainDecodeMs"] = benchmark::Counter(double(mainDecodeNs) / 1e6, benchmark::Counter::kAvgIterations);
}

void BM_BaselineListOpens(benchmark::State& state)
{
    openList(state, [] { return new BaselineProvider; });
}

void BM_ListOpens(benchmark::State& state)
{
    openList(state, [] { return new CountedProvider; });
}

BENCHMARK(BM_BaselineListOpens)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListOpens)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qst

int main(int argc, char** argv)
{
    return qst::bench::runOffscreen(argc, argv);
}
