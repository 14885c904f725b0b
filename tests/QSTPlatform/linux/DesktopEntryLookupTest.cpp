#include "QSTPlatform/linux/DesktopEntryLookup.h"

#include "Async.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace qst {
namespace {

// The parsing, precedence and matching rules are those of DesktopEntry and DesktopEntryIndex
// (DesktopEntryTest.cpp); these tests cover what the lookup adds: applications only, reading once
// and again after a change, in the background.
class DesktopEntries : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("user/kde")));
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("system")));
    }

    QString path(const QString& relative) const { return folder.path() + QLatin1Char('/') + relative; }

    void write(const QString& relative, const QByteArray& body, const QByteArray& type = "Application")
    {
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=" + type + "\n" + body);
    }

    // Waits, when it goes, for the reads under way: their readers use the test's own things.
    struct ReadsEnded {
        ~ReadsEnded() { QThreadPool::globalInstance()->waitForDone(); }
    };

    // Once the lookup's first read has come.
    static bool ready(DesktopEntryLookup& entries)
    {
        return test::waitUntil([&] { return entries.isReady(); });
    }

    QTemporaryDir folder;
};

TEST_F(DesktopEntries, EntriesAreTheApplicationsOfTheFoldersInOrder)
{
    write("user/editor.desktop", "Name=My Editor\nExec=editor\n");
    write("system/editor.desktop", "Name=Editor\nExec=editor\n");
    write("user/kde/konsole.desktop", "Name=Konsole\nExec=konsole\n");
    write("user/removed.desktop", "Name=Removed\nHidden=true\n");
    write("system/removed.desktop", "Name=Still here\nExec=removed\n");
    write("system/menu-less.desktop", "Name=Menu-less\nNoDisplay=true\n");
    write("system/site.desktop", "Name=Site\n", "Link");
    write("system/notes.txt", "Name=Not an entry\n");

    DesktopEntryLookup entries({ path("user"), path("system") }, false);
    ASSERT_TRUE(ready(entries));
    EXPECT_EQ(entries.entry("editor")->name, "My Editor");
    EXPECT_EQ(entries.entry("kde-konsole")->name, "Konsole");
    EXPECT_EQ(entries.entry("menu-less")->name, "Menu-less");
    EXPECT_FALSE(entries.entry("removed"));
    EXPECT_FALSE(entries.entry("site"));
    EXPECT_FALSE(entries.entry("notes"));
    EXPECT_FALSE(entries.entry("konsole"));
}

TEST_F(DesktopEntries, MatchesTheIndexAndReadsOnceUntilInvalidated)
{
    write("system/by-class.desktop", "Name=By Class\nStartupWMClass=Viewer\nExec=other\n");
    write("system/by-program.desktop", "Name=By Program\nExec=env A=1 /usr/bin/viewer %U\n");

    DesktopEntryLookup entries({ path("user"), path("system") }, false);
    ASSERT_TRUE(ready(entries));
    EXPECT_EQ(entries.match("viewer", "VIEWER", "viewer")->name, "By Class");
    EXPECT_EQ(entries.match("x", "Unknown", "viewer")->name, "By Program");
    EXPECT_FALSE(entries.match("x", "Unknown", "nothing"));
    const quint64 generation = entries.generation();

    write("system/third-by-id.desktop", "Name=Third\nExec=t\n");
    EXPECT_FALSE(entries.entry("third-by-id")) << "read once, until invalidated";
    EXPECT_EQ(entries.generation(), generation);
    entries.invalidate();
    EXPECT_TRUE(test::waitUntil([&] { return entries.match("x", "third-by-id", "").has_value(); }));
    EXPECT_EQ(entries.match("x", "third-by-id", "")->id, "third-by-id");
    EXPECT_GT(entries.generation(), generation);
}

TEST_F(DesktopEntries, NewEntriesAreSeenAfterTheFolderChanges)
{
    write("user/first.desktop", "Name=First\nExec=first\n");
    DesktopEntryLookup entries({ path("user"), path("system") });
    ASSERT_TRUE(ready(entries));
    ASSERT_TRUE(entries.entry("first"));
    quint64 generation = entries.generation();

    write("system/second.desktop", "Name=Second\nExec=second\n");
    EXPECT_TRUE(test::waitUntil([&] { return entries.entry("second").has_value(); }));
    EXPECT_GT(entries.generation(), generation);

    // Folders below the applications folders are watched too.
    generation = entries.generation();
    write("user/kde/third.desktop", "Name=Third\nExec=third\n");
    EXPECT_TRUE(test::waitUntil([&] { return entries.entry("kde-third").has_value(); }));
    EXPECT_GT(entries.generation(), generation);

    QFile::remove(path("user/first.desktop"));
    EXPECT_TRUE(test::waitUntil([&] { return !entries.entry("first").has_value(); }));
}

// A desktop with thousands of entries takes seconds to read: the event loop goes on meanwhile, and
// what the lookup answers once they have come is what the entries say.
TEST_F(DesktopEntries, ManyEntriesAreReadWhileTheEventLoopTurns)
{
    constexpr int count = 3000;
    for (int i = 0; i < count; ++i) {
        write(QStringLiteral("system/app-%1.desktop").arg(i),
            QStringLiteral("Name=App %1\nExec=/usr/bin/app-%1\nStartupWMClass=AppWindow%1\n").arg(i).toUtf8());
    }

    int turns = 0;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] { ++turns; });
    turn.start();
    int reads = 0;
    DesktopEntryLookup entries({ path("user"), path("system") }, false);
    entries.setReadHandler([&] { ++reads; });
    EXPECT_FALSE(entries.match("x", "AppWindow7", "").has_value()) << "read on the spot";
    EXPECT_FALSE(entries.isReady());
    EXPECT_EQ(entries.generation(), 0u);
    ASSERT_TRUE(ready(entries));
    turn.stop();
    EXPECT_GT(turns, 1) << "the event loop waited for the read";
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(entries.generation(), 1u);

    EXPECT_EQ(entries.match("x", "AppWindow7", "")->id, "app-7");
    EXPECT_EQ(entries.match("x", "Unknown", QStringLiteral("app-%1").arg(count - 1))->name,
        QStringLiteral("App %1").arg(count - 1));
    EXPECT_EQ(entries.entry("app-1234")->name, "App 1234");
    EXPECT_FALSE(entries.entry("app-3000"));
}

// Until a read comes the look-ups answer from the one before; a change seen during a read is read
// by the next.
TEST_F(DesktopEntries, LookUpsAnswerFromTheLastReadUntilTheNextComes)
{
    write("user/first.desktop", "Name=First\nExec=first\n");
    // Each read reads the folder, then waits for the test's word to come back with it.
    std::vector<std::promise<void>> gates(3);
    std::vector<std::shared_future<void>> opened;
    for (auto& gate : gates) {
        opened.push_back(gate.get_future().share());
    }
    std::atomic<int> started = 0;
    const ReadsEnded readsEnded;
    DesktopEntryLookup entries({ path("user") }, false, [&](const QStringList& folders, std::stop_token stop) {
        const std::shared_future<void> gate = opened.at(std::size_t(started.load()));
        DesktopEntryIndex index(folders, stop);
        ++started;
        while (gate.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready && !stop.stop_requested()) { }
        return index;
    });
    int reads = 0;
    entries.setReadHandler([&] { ++reads; });

    ASSERT_TRUE(test::waitUntil([&] { return started == 1; }));
    EXPECT_FALSE(entries.entry("first"));
    gates[0].set_value();
    ASSERT_TRUE(ready(entries));
    EXPECT_EQ(entries.entry("first")->name, "First");
    EXPECT_EQ(reads, 1);

    write("user/second.desktop", "Name=Second\nExec=second\n");
    entries.invalidate();
    EXPECT_EQ(entries.generation(), 1u);
    ASSERT_TRUE(test::waitUntil([&] { return started == 2; }));
    // A change during the read.
    write("user/third.desktop", "Name=Third\nExec=third\n");
    entries.invalidate();
    EXPECT_EQ(entries.entry("first")->name, "First") << "the last read answers meanwhile";
    EXPECT_FALSE(entries.entry("second"));
    EXPECT_EQ(started, 2) << "one read at a time";
    gates[1].set_value();
    ASSERT_TRUE(test::waitUntil([&] { return entries.entry("second").has_value(); }));
    EXPECT_EQ(reads, 2);

    EXPECT_FALSE(entries.entry("third")) << "written after the second read had read the folder";
    ASSERT_TRUE(test::waitUntil([&] { return started == 3; })) << "the change during the read is not read";
    gates[2].set_value();
    EXPECT_TRUE(test::waitUntil([&] { return entries.entry("third").has_value(); }));
    EXPECT_EQ(entries.generation(), 3u);
}

// The quit (and the lookup's end) stop a read under way: nothing waits for the rest of it.
TEST_F(DesktopEntries, AReadUnderWayStopsWhenTheLookupGoes)
{
    std::promise<void> began;
    std::future<void> begun = began.get_future();
    std::atomic<bool> stopped = false;
    {
        DesktopEntryLookup entries({ path("user") }, false, [&](const QStringList& folders, std::stop_token stop) {
            began.set_value();
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!stop.stop_requested() && std::chrono::steady_clock::now() < bound) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            stopped = stop.stop_requested();
            return DesktopEntryIndex(folders, stop);
        });
        begun.wait();
    }
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(stopped);
}

} // namespace
} // namespace qst
