// The icon lookup of the installed-applications scan on a generated desktop: 200 desktop entries'
// icons looked up in a theme of many size and context folders ("Papyrish") that inherits an
// "Adwaity" theme and hicolor, with loose pixmaps, a few named by path, by file name or missing.
// One pass (a new lookup, as each scan makes, finding all 200) of the lookup as it was before it
// read each folder once (bench/baseline) and of today's, side by side. Counters per pass:
// `files_asked`, the calls that name a path (stat, statx, access, open, opendir), and
// `entries_read`, the names read from folders (readdir). Before the benchmarks run, the program
// checks that both find the same file for every icon and that today's asks at most a twentieth of
// the files; it ends with status 1 when either fails.
//
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/release --target bench_IconLookupBench
//   build/release/bench/bench_IconLookupBench

#include "baseline/BaselineIconThemeLookup.h"
#include "baseline/FileCallCounter.h"
#include "QSTPlatform/linux/IconThemeLookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <random>
#include <vector>

namespace {

using qst::bench::FileCallCounter;

const QString kTheme = QStringLiteral("Papyrish");

class Desktop {
public:
    Desktop()
    {
        const QString home = folder_.filePath(QStringLiteral("home"));
        const QString dataHome = home + QStringLiteral("/.local/share");
        const QString local = folder_.filePath(QStringLiteral("usr/local/share"));
        const QString system = folder_.filePath(QStringLiteral("usr/share"));
        // As IconThemeLookup::defaultBaseDirectories() lists them for this session.
        bases_ = { home + QStringLiteral("/.icons"), dataHome + QStringLiteral("/icons"),
            local + QStringLiteral("/icons"), system + QStringLiteral("/icons"), dataHome + QStringLiteral("/pixmaps"),
            local + QStringLiteral("/pixmaps"), system + QStringLiteral("/pixmaps") };
        const QString icons = system + QStringLiteral("/icons");
        const QString pixmaps = system + QStringLiteral("/pixmaps");

        const QStringList hicolorContexts { "actions", "apps", "categories", "devices", "emblems", "mimetypes",
            "places", "status" };
        const std::vector<int> hicolorSizes { 16, 22, 24, 32, 36, 48, 64, 72, 96, 128, 192, 256, 512 };
        const QStringList hicolor = writeTheme(icons, "hicolor", {}, hicolorSizes, hicolorContexts, false, 5);
        // The user's own icons (no index of their own): applications installed for the user alone.
        const QString userIcons = dataHome + QStringLiteral("/icons/hicolor/48x48/apps");
        QDir().mkpath(userIcons);
        const QStringList adwaity = writeTheme(icons, "Adwaity", "hicolor", { 16, 22, 24, 32, 48, 64, 96, 256, 512 },
            { "legacy", "apps", "devices", "mimetypes", "places", "status" }, false, 20);
        const QStringList papyrish
            = writeTheme(icons, kTheme, "Adwaity,hicolor", { 16, 18, 22, 24, 32, 48, 64, 84, 96, 128 },
                { "actions", "animations", "apps", "categories", "devices", "emblems", "emotes", "mimetypes", "panel",
                    "places", "status" },
                true, 30);
        QDir().mkpath(pixmaps);

        std::mt19937 random(72);
        const auto pick = [&](const QStringList& list) { return list[int(random() % unsigned(list.size()))]; };
        for (int i = 0; i < 200; ++i) {
            const QString name = QStringLiteral("app-%1").arg(i);
            const int kind = int(random() % 100);
            if (kind < 35) {
                // The theme's own icon at a few sizes, now and then a link to another of its files.
                const QString ext = random() % 3 == 0 ? QStringLiteral("svg") : QStringLiteral("png");
                for (int copies = 1 + int(random() % 3); copies > 0; --copies) {
                    const QString directory = pick(papyrish);
                    if (random() % 5 == 0) {
                        touch(directory + u'/' + name + QStringLiteral("-real.") + ext);
                        QFile::link(directory + u'/' + name + QStringLiteral("-real.") + ext,
                            directory + u'/' + name + u'.' + ext);
                    } else {
                        touch(directory + u'/' + name + u'.' + ext);
                    }
                }
                icons_.append(name);
            } else if (kind < 55) {
                touch(pick(adwaity) + u'/' + name + QStringLiteral(".png"));
                icons_.append(name);
            } else if (kind < 75) {
                const QString directory = random() % 4 == 0 ? userIcons : pick(hicolor);
                touch(directory + u'/' + name + (random() % 2 ? QStringLiteral(".png") : QStringLiteral(".svg")));
                if (random() % 4 == 0) {
                    touch(pick(hicolor) + u'/' + name + QStringLiteral(".png"));
                }
                icons_.append(name);
            } else if (kind < 85) {
                touch(pixmaps + u'/' + name + (random() % 2 ? QStringLiteral(".png") : QStringLiteral(".xpm")));
                icons_.append(name);
            } else if (kind < 90) {
                touch(pixmaps + u'/' + name + QStringLiteral(".png"));
                icons_.append(name + QStringLiteral(".png"));
            } else if (kind < 95) {
                touch(pixmaps + u'/' + name + QStringLiteral(".png"));
                icons_.append(pixmaps + u'/' + name + QStringLiteral(".png"));
            } else {
                icons_.append(name); // no icon anywhere
            }
        }
    }

    const QStringList& bases() const { return bases_; }
    const QStringList& icons() const { return icons_; }
    int files() const { return files_; }

private:
    // An index.theme and its folders, each with `filler` icons of other names; the folders, by
    // path. Scaled folders ("@2x") where `scaled`.
    QStringList writeTheme(const QString& base, const QString& name, const QString& inherits,
        const std::vector<int>& sizes, const QStringList& contexts, bool scaled, int filler)
    {
        QStringList directories;
        QStringList scaledDirectories;
        QString groups;
        for (const int size : sizes) {
            for (const QString& context : contexts) {
                const QString directory = QStringLiteral("%1x%1/%2").arg(size).arg(context);
                directories.append(directory);
                groups += QStringLiteral("[%1]\nSize=%2\nContext=%3\nType=Fixed\n\n")
                              .arg(directory)
                              .arg(size)
                              .arg(context);
                if (scaled) {
                    const QString twice = QStringLiteral("%1x%1@2x/%2").arg(size).arg(context);
                    scaledDirectories.append(twice);
                    groups += QStringLiteral("[%1]\nSize=%2\nScale=2\nContext=%3\nType=Fixed\n\n")
                                  .arg(twice)
                                  .arg(size)
                                  .arg(context);
                }
            }
        }
        for (const QString& context : contexts) {
            const QString directory = QStringLiteral("scalable/%1").arg(context);
            directories.append(directory);
            groups += QStringLiteral("[%1]\nSize=64\nMinSize=8\nMaxSize=512\nContext=%2\nType=Scalable\n\n")
                          .arg(directory, context);
        }
        QString index = QStringLiteral("[Icon Theme]\nName=%1\nComment=Generated\n").arg(name);
        if (!inherits.isEmpty()) {
            index += QStringLiteral("Inherits=%1\n").arg(inherits);
        }
        index += QStringLiteral("Directories=%1\n").arg(directories.join(u','));
        if (!scaledDirectories.isEmpty()) {
            index += QStringLiteral("ScaledDirectories=%1\n").arg(scaledDirectories.join(u','));
        }
        index += u'\n' + groups;
        const QString root = base + u'/' + name;
        QDir().mkpath(root);
        QFile file(root + QStringLiteral("/index.theme"));
        if (!file.open(QIODevice::WriteOnly) || file.write(index.toUtf8()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            std::exit(1);
        }
        QStringList paths;
        for (const QString& directory : directories + scaledDirectories) {
            const QString path = root + u'/' + directory;
            QDir().mkpath(path);
            for (int i = 0; i < filler; ++i) {
                touch(path + QStringLiteral("/%1-other-%2.%3").arg(name).arg(i).arg(i % 2 ? "svg" : "png"));
            }
            paths.append(path);
        }
        return paths;
    }

    void touch(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("icon") < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        ++files_;
    }

    QTemporaryDir folder_;
    QStringList bases_;
    QStringList icons_;
    int files_ = 0;
};

Desktop* desktop = nullptr;

struct Pass {
    std::vector<std::optional<QString>> found;
    long long filesAsked = 0;
    long long entriesRead = 0;
};

// One scan's lookups: a new lookup, all the icons.
template <typename Lookup> Pass lookUpAll()
{
    Pass pass;
    const long long paths = FileCallCounter::paths.load();
    const long long entries = FileCallCounter::folderEntries.load();
    const Lookup lookup(kTheme, desktop->bases());
    for (const QString& icon : desktop->icons()) {
        pass.found.push_back(lookup.find(icon));
    }
    pass.filesAsked = FileCallCounter::paths.load() - paths;
    pass.entriesRead = FileCallCounter::folderEntries.load() - entries;
    return pass;
}

template <typename Lookup> void lookup(benchmark::State& state)
{
    Pass last;
    for (auto _ : state) {
        last = lookUpAll<Lookup>();
        benchmark::DoNotOptimize(last.found.data());
    }
    state.counters["files_asked"] = double(last.filesAsked);
    state.counters["entries_read"] = double(last.entriesRead);
    state.counters["icons"] = double(desktop->icons().size());
}

void BM_BaselineLookup(benchmark::State& state)
{
    lookup<qst::baseline::BaselineIconThemeLookup>(state);
}
BENCHMARK(BM_BaselineLookup)->Unit(benchmark::kMillisecond);

void BM_Lookup(benchmark::State& state)
{
    lookup<qst::IconThemeLookup>(state);
}
BENCHMARK(BM_Lookup)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // The image plugins are found once, before anything is counted.
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    std::printf("icon formats read: %s%s%s\n", formats.contains("png") ? "png " : "",
        formats.contains("svg") ? "svg " : "", formats.contains("xpm") ? "xpm" : "");
    Desktop generated;
    desktop = &generated;

    const Pass baseline = lookUpAll<qst::baseline::BaselineIconThemeLookup>();
    const Pass current = lookUpAll<qst::IconThemeLookup>();
    int different = 0;
    int found = 0;
    for (std::size_t i = 0; i < baseline.found.size(); ++i) {
        found += baseline.found[i].has_value() ? 1 : 0;
        if (baseline.found[i] != current.found[i]) {
            ++different;
            std::fprintf(stderr, "DIFFERENT: %s: baseline %s, today %s\n", qPrintable(desktop->icons()[int(i)]),
                qPrintable(baseline.found[i].value_or(QStringLiteral("none"))),
                qPrintable(current.found[i].value_or(QStringLiteral("none"))));
        }
    }
    std::printf("%d icons, %d found, %d files in the themes; files asked per scan: baseline %lld, today %lld "
                "(%.1f times fewer); names read from folders: baseline %lld, today %lld\n",
        int(baseline.found.size()), found, generated.files(), baseline.filesAsked, current.filesAsked,
        current.filesAsked > 0 ? double(baseline.filesAsked) / double(current.filesAsked) : 0.0, baseline.entriesRead,
        current.entriesRead);
    if (different > 0) {
        std::fprintf(stderr, "FAILED: %d icons found differently\n", different);
        return 1;
    }
    if (current.filesAsked * 20 > baseline.filesAsked) {
        std::fprintf(stderr, "FAILED: today's lookup asks more than a twentieth of the baseline's files\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
