#include "QSTPlatform/linux/DesktopEntryLookup.h"

#include "Async.h"
#include "HeldDesktopEntryReads.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace qst {
namespace {

// The parsing, precedence and matching rules are those of DesktopEntry and DesktopEntryIndex
// (DesktopEntryTest.cpp); these tests cover what the lookup adds: applications only, reading in
// the background once and again after a change.
class DesktopEntries : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("user/kde")));
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("system")));
    }

    // The reads that the lookups left under way use the test's gate: they end before it goes.
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }

    QString path(const QString& relative) const { return folder.path() + QLatin1Char('/') + relative; }

    void write(const QString& relative, const QByteArray& body, const QByteArray& type = "Application")
    {
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=" + type + "\n" + body);
    }

    // Once the lookup's first read has come.
    static bool ready(const DesktopEntryLookup& entries)
    {
        return test::waitUntil([&] { return entries.isReady(); });
    }

    // Runs `check` with a lookup of the user's and the system's folders whose read of `held` waits
    // until the test lets it go (slow.letGo()): once with the lookup reading first, once with
    // another reader of the same source already waiting on it.
    void whileOneFolderIsRead(const QString& held,
        const std::function<void(test::HeldDesktopEntryDirectory& slow, const DesktopEntrySource& source,
            DesktopEntryLookup& entries)>& check)
    {
        for (const bool lookupReadsFirst : { true, false }) {
            SCOPED_TRACE(lookupReadsFirst ? "the lookup reads" : "another reader reads");
            test::HeldDesktopEntryDirectory slow(path(held));
            const auto source = std::make_shared<DesktopEntrySource>(
                QStringList { path("user"), path("system") }, nullptr, slow.gate());
            std::jthread other;
            if (!lookupReadsFirst) {
                other = std::jthread([source](std::stop_token stop) { source->entries(stop); });
                ASSERT_TRUE(test::waitUntil([&] { return slow.arrived(); }));
            }
            DesktopEntryLookup entries(source, false);
            check(slow, *source, entries);
        }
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

    DesktopEntryLookup entries(QStringList { path("user"), path("system") }, false);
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

    DesktopEntryLookup entries(QStringList { path("user"), path("system") }, false);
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
    EXPECT_GT(entries.generation(), generation);
}

TEST_F(DesktopEntries, NewEntriesAreSeenAfterTheFolderChanges)
{
    write("user/first.desktop", "Name=First\nExec=first\n");
    DesktopEntryLookup entries(QStringList { path("user"), path("system") });
    ASSERT_TRUE(ready(entries));
    ASSERT_TRUE(entries.entry("first"));
    quint64 generation = entries.generation();

    write("system/second.desktop", "Name=Second\nExec=second\n");
    EXPECT_TRUE(test::waitUntil([&] { return entries.entry("second").has_value(); }));
    EXPECT_GT(entries.generation(), generation);

    // Folders below the applications folders are watched too, and new ones are.
    generation = entries.generation();
    write("user/kde/third.desktop", "Name=Third\nExec=third\n");
    EXPECT_TRUE(test::waitUntil([&] { return entries.entry("kde-third").has_value(); }));
    EXPECT_GT(entries.generation(), generation);
    ASSERT_TRUE(QDir(path("user")).mkpath("games"));
    write("user/games/chess.desktop", "Name=Chess\nExec=chess\n");
    EXPECT_TRUE(test::waitUntil([&] { return entries.entry("games-chess").has_value(); }));
    write("user/games/go.desktop", "Name=Go\nExec=go\n");
    EXPECT_TRUE(test::waitUntil([&] { return entries.entry("games-go").has_value(); }));

    QFile::remove(path("user/first.desktop"));
    EXPECT_TRUE(test::waitUntil([&] { return !entries.entry("first").has_value(); }));
}

// An entry changed where it lies is read again and names its windows anew, whichever way it was
// written: rewritten in place, or written to a new file that is renamed over it (as editors and
// package tools save), from the same folder or another, at once or after a pause, with another
// entry added after it.
TEST_F(DesktopEntries, AChangedEntryNamesItsWindowsAnew)
{
    const auto entryNamed = [](const QByteArray& name) {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nStartupWMClass=H3Two\nExec=zed\n";
    };
    write("user/zed.desktop", "Name=Zed Shell\nStartupWMClass=H3Two\nExec=zed\n");
    DesktopEntryLookup entries(QStringList { path("user"), path("system") });
    ASSERT_TRUE(ready(entries));
    ASSERT_EQ(entries.match("h3two", "H3Two", "")->name, "Zed Shell");

    const auto writeFile = [](const QString& at, const QByteArray& contents) {
        QFile file(at);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
    };
    // The person pauses between two steps, long enough for the first to be seen on its own.
    const auto pause = [] {
        const QDeadlineTimer over(std::chrono::milliseconds(500));
        test::waitUntil([&] { return over.hasExpired(); });
    };
    const QString entry = path("user/zed.desktop");
    const struct {
        const char* name;
        std::function<bool(const QByteArray&)> change;
    } cases[] = {
        { "rewritten in place", [&](const QByteArray& contents) { return writeFile(entry, contents); } },
        { "rewritten in place after a pause",
            [&](const QByteArray& contents) {
                QFile file(entry);
                if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    return false;
                }
                pause();
                return file.write(contents) == contents.size();
            } },
        { "saved through a file renamed over it",
            [&](const QByteArray& contents) {
                QSaveFile file(entry);
                return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() && file.commit();
            } },
        { "renamed over it from the same folder after a pause",
            [&](const QByteArray& contents) {
                const QString written = path("user/zed.desktop.new");
                if (!writeFile(written, contents)) {
                    return false;
                }
                pause();
                return ::rename(QFile::encodeName(written).constData(), QFile::encodeName(entry).constData()) == 0;
            } },
        { "renamed over it from another folder, another entry added after",
            [&](const QByteArray& contents) {
                const QString written = path("zed.desktop");
                return writeFile(written, contents)
                    && ::rename(QFile::encodeName(written).constData(), QFile::encodeName(entry).constData()) == 0
                    && writeFile(path("user/other.desktop"), "[Desktop Entry]\nType=Application\nName=Other\n");
            } },
    };
    int round = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QByteArray name = "Ruled " + QByteArray::number(++round);
        ASSERT_TRUE(testCase.change(entryNamed(name)));
        EXPECT_TRUE(test::waitUntil([&] {
            const auto named = entries.match("h3two", "H3Two", "");
            return named && named->name == QString::fromUtf8(name);
        })) << "still named "
            << entries.match("h3two", "H3Two", "")->name.toStdString();
    }
}

// A read of a change takes the place of the read before it, which nothing keeps: after ten changes
// of single entries of a large folder, one read is left, whatever the changes read.
TEST_F(DesktopEntries, AChangeKeepsNoReadBesideItsSuccessor)
{
    for (int i = 0; i < 2000; ++i) {
        write(QStringLiteral("user/app-%1.desktop").arg(i), "Name=App\nExec=app\n");
    }
    const auto source = std::make_shared<DesktopEntrySource>(QStringList { path("user"), path("system") });
    std::vector<std::weak_ptr<const DesktopEntryIndex>> reads;
    DesktopEntryLookup entries(source);
    ASSERT_TRUE(ready(entries));
    reads.push_back(source->lastRead());
    for (int change = 1; change <= 10; ++change) {
        const QString name = QStringLiteral("Changed %1").arg(change);
        QSaveFile file(path(QStringLiteral("user/app-%1.desktop").arg(change)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\n");
        ASSERT_TRUE(file.commit());
        ASSERT_TRUE(test::waitUntil([&] {
            const auto entry = entries.entry(QStringLiteral("app-%1").arg(change));
            return entry && entry->name == name;
        }));
        reads.push_back(source->lastRead());
    }
    // The reads' threads and their answers have gone.
    QThreadPool::globalInstance()->waitForDone();
    test::drainEvents();
    EXPECT_EQ(std::count_if(reads.cbegin(), reads.cend(), [](const auto& read) { return !read.expired(); }), 1);
    EXPECT_FALSE(reads.back().expired());
}

// The folders where a change can bring or take an entry are watched, and only they: a folder of
// other files (as a link to a program's folder brings) is read but not watched; an empty one is,
// for the entries that are still to come.
TEST_F(DesktopEntries, OnlyTheFoldersWhereEntriesCanBeAreWatched)
{
    write("user/kde/konsole.desktop", "Name=Konsole\nExec=konsole\n");
    ASSERT_TRUE(QDir(path("user")).mkpath("docs/deeper"));
    ASSERT_TRUE(QDir(path("user")).mkpath("empty"));
    write("user/docs/readme.txt", "Name=Not an entry\n");
    write("user/docs/deeper/notes.txt", "Name=Not an entry\n");
    DesktopEntryLookup entries(QStringList { path("user"), path("system") });
    ASSERT_TRUE(ready(entries));
    QStringList watched = entries.watchedFolders();
    watched.sort();
    EXPECT_EQ(watched.join(u' ').toStdString(),
        (QStringList { path("system"), path("user"), path("user/empty"), path("user/kde") }).join(u' ').toStdString());

    write("user/empty/new.desktop", "Name=New\nExec=new\n");
    EXPECT_TRUE(test::waitUntil([&] { return entries.entry("empty-new").has_value(); }));
}

// An applications directory that is not there at the start (no application has been installed
// for the user yet) is read once it comes, in its place among the directories, and watched from
// then on; so is one whose folders above it come one by one.
TEST_F(DesktopEntries, ADirectoryThatComesAfterTheStartIsReadInItsPlace)
{
    write("system/editor.desktop", "Name=Editor\nExec=editor\n");
    for (const bool wholePathAtOnce : { true, false }) {
        SCOPED_TRACE(wholePathAtOnce ? "made at once" : "made folder by folder");
        const QString home = wholePathAtOnce ? QStringLiteral("home-a") : QStringLiteral("home-b");
        ASSERT_TRUE(QDir(folder.path()).mkpath(home));
        const QString applications = home + QStringLiteral("/.local/share/applications");
        DesktopEntryLookup entries(QStringList { path(applications), path("system") });
        ASSERT_TRUE(ready(entries));
        ASSERT_EQ(entries.entry("editor")->name, "Editor");
        // A read of another folder meanwhile keeps the watch for it.
        const QString other = QStringLiteral("system/other-%1.desktop").arg(home);
        write(other, "Name=Other\nExec=other\n");
        ASSERT_TRUE(test::waitUntil([&] { return entries.entry("other-" + home).has_value(); }));

        if (wholePathAtOnce) {
            ASSERT_TRUE(QDir(path(home)).mkpath(QStringLiteral(".local/share/applications")));
        } else {
            // Each folder once the one above it has been seen to come: the watch moves down.
            for (const char* below : { ".local", ".local/share", ".local/share/applications" }) {
                ASSERT_TRUE(QDir(path(home)).mkdir(QLatin1String(below)));
                ASSERT_TRUE(
                    test::waitUntil([&] { return entries.watchedFolders().contains(path(home + '/' + below)); }));
            }
        }
        write(applications + "/editor.desktop", "Name=My Editor\nExec=editor\n");
        EXPECT_TRUE(test::waitUntil([&] { return entries.entry("editor")->name == "My Editor"; }))
            << "the user's entry does not take the place of the system's";
        write(applications + "/notes.desktop", "Name=Notes\nExec=notes\n");
        EXPECT_TRUE(test::waitUntil([&] { return entries.entry("notes").has_value(); }))
            << "the new directory is not watched";
    }
}

// Nothing is read on the main thread: until the first read comes nothing is found, and while a
// folder that changed is read again the look-ups answer from the read before. Changes that come
// during a read are read after it.
TEST_F(DesktopEntries, TheLookUpsAnswerFromTheLastReadWhileTheNextIsUnderWay)
{
    write("user/first.desktop", "Name=First\nExec=first\n");
    test::HeldDesktopEntryReads reads;
    DesktopEntryLookup entries(reads.source({ path("user"), path("system") }));
    ASSERT_TRUE(test::waitUntil([&] { return reads.arrived() == 1; }));
    EXPECT_FALSE(entries.isReady());
    EXPECT_FALSE(entries.entry("first"));
    EXPECT_FALSE(entries.match("x", "first", ""));
    reads.letOneGo();
    ASSERT_TRUE(ready(entries));
    EXPECT_EQ(entries.entry("first")->name, "First");
    EXPECT_EQ(entries.generation(), 2u) << "the folder read first, then the whole read";

    write("user/second.desktop", "Name=Second\nExec=second\n");
    ASSERT_TRUE(test::waitUntil([&] { return reads.arrived() == 2; }));
    write("system/third.desktop", "Name=Third\nExec=third\n");
    // The event loop turns meanwhile (it delivers the folders' changes), and the look-ups answer.
    int turns = 0;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] { ++turns; });
    turn.start(0);
    EXPECT_TRUE(test::waitUntil([&] { return turns >= 10; }));
    EXPECT_EQ(entries.entry("first")->name, "First");
    EXPECT_FALSE(entries.entry("second"));
    EXPECT_EQ(reads.arrived(), 2) << "one read at a time";
    reads.letOneGo();
    ASSERT_TRUE(test::waitUntil([&] { return entries.entry("second").has_value(); }));

    ASSERT_TRUE(test::waitUntil([&] { return reads.arrived() == 3; })) << "the change during the read is read";
    reads.letOneGo();
    EXPECT_TRUE(test::waitUntil([&] { return entries.entry("third").has_value(); }));
    EXPECT_EQ(entries.entry("first")->name, "First");
}

// A read under way stops when the lookup goes (as at the quit): nothing waits for it.
TEST_F(DesktopEntries, AReadUnderWayStopsWhenTheLookupGoes)
{
    write("user/first.desktop", "Name=First\nExec=first\n");
    test::HeldDesktopEntryReads reads;
    const std::shared_ptr<DesktopEntrySource> source = reads.source({ path("user") });
    {
        DesktopEntryLookup entries(source);
        ASSERT_TRUE(test::waitUntil([&] { return reads.arrived() == 1; }));
    }
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_FALSE(source->lastRead()) << "a read stopped before it came keeps nothing";
}

// While a directory takes long to read, those before it in order of importance name windows
// already, whoever reads the source first (the lookup, or the installed-applications catalogue
// while the lookup waits for that read). A later directory only adds: its better match names the
// window anew once the whole read has come, and the first directory's entries keep their ids.
TEST_F(DesktopEntries, TheDirectoriesReadNameWindowsBeforeASlowOneEnds)
{
    write("user/viewer.desktop", "Name=Viewer\nExec=viewer\n");
    write("user/shared.desktop", "Name=Mine\nExec=shared\n");
    write("system/shared.desktop", "Name=Theirs\nExec=shared\n");
    write("system/by-class.desktop", "Name=By Class\nStartupWMClass=Viewer\nExec=other\n");
    write("system/editor.desktop", "Name=Editor\nExec=editor\n");
    whileOneFolderIsRead("system",
        [&](test::HeldDesktopEntryDirectory& slow, const DesktopEntrySource& source, DesktopEntryLookup& entries) {
            ASSERT_TRUE(test::waitUntil([&] { return entries.match("viewer", "Viewer", "").has_value(); }))
                << "the folder read already names no window while another is read";
            EXPECT_EQ(entries.match("viewer", "Viewer", "")->name, "Viewer");
            EXPECT_EQ(entries.entry("shared")->name, "Mine");
            EXPECT_FALSE(entries.entry("editor")) << "the slow folder was read";
            EXPECT_FALSE(entries.isReady());
            EXPECT_FALSE(source.lastRead()) << "a part of a read is kept as a whole one";

            const quint64 generation = entries.generation();
            slow.letGo();
            ASSERT_TRUE(ready(entries));
            EXPECT_GT(entries.generation(), generation);
            EXPECT_EQ(entries.match("viewer", "Viewer", "")->name, "By Class") << "the window is not named anew";
            EXPECT_EQ(entries.entry("shared")->name, "Mine");
            EXPECT_EQ(entries.entry("editor")->name, "Editor");
        });
}

// The directories are read side by side: while the person's own directory, the first in order of
// importance, takes long to read (a home folder on the network), those after it name windows
// already, whoever reads the source first. Meanwhile a window is named by what they hold; once the
// whole read has come, the person's own entries take their ids back (or away, when hidden).
TEST_F(DesktopEntries, TheLaterDirectoriesNameWindowsWhileTheUsersOwnIsRead)
{
    write("user/shared.desktop", "Name=Mine\nExec=shared\n");
    write("user/removed.desktop", "Name=Removed\nHidden=true\nExec=removed\n");
    write("system/shared.desktop", "Name=Theirs\nExec=shared\n");
    write("system/removed.desktop", "Name=Still here\nExec=removed\n");
    write("system/editor.desktop", "Name=Editor\nExec=editor\n");
    whileOneFolderIsRead("user",
        [&](test::HeldDesktopEntryDirectory& slow, const DesktopEntrySource& source, DesktopEntryLookup& entries) {
            ASSERT_TRUE(test::waitUntil([&] { return entries.match("editor", "Editor", "editor").has_value(); }))
                << "the later folder names no window while the user's own is read";
            EXPECT_TRUE(slow.arrived());
            EXPECT_EQ(entries.match("editor", "Editor", "editor")->name, "Editor");
            EXPECT_EQ(entries.match("shared", "Shared", "shared")->name, "Theirs");
            EXPECT_EQ(entries.entry("removed")->name, "Still here");
            EXPECT_FALSE(entries.isReady());
            EXPECT_FALSE(source.lastRead()) << "a part of a read is kept as a whole one";

            const quint64 generation = entries.generation();
            slow.letGo();
            ASSERT_TRUE(ready(entries));
            EXPECT_GT(entries.generation(), generation);
            EXPECT_EQ(entries.match("shared", "Shared", "shared")->name, "Mine") << "the window is not named anew";
            EXPECT_FALSE(entries.entry("removed"));
            EXPECT_FALSE(entries.match("removed", "Removed", "removed"));
            EXPECT_EQ(entries.entry("editor")->name, "Editor");
        });
}

} // namespace
} // namespace qst
