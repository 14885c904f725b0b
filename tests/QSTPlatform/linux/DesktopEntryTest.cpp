#include "QSTPlatform/linux/DesktopEntry.h"
#include "QSTPlatform/linux/DesktopEntryIndex.h"

#include "Async.h"
#include "LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace qst {
namespace {

QByteArray application(const QByteArray& body)
{
    return "[Desktop Entry]\nType=Application\n" + body;
}

// What naming a running application takes from an entry: name, StartupWMClass, program.
using Naming = std::tuple<QString, QString, QString>;

std::optional<Naming> namingOf(const QByteArray& text)
{
    const auto entry = DesktopEntry::parse(text, QStringLiteral("id"));
    if (!entry || !entry->isApplication()) {
        return std::nullopt;
    }
    return Naming { entry->name, entry->startupWMClass, entry->executable };
}

TEST(DesktopEntryParsing, ApplicationsAreNamedFromTheMainGroup)
{
    struct Case {
        const char* name;
        QByteArray text;
        std::optional<Naming> expected;
    };
    const std::vector<Case> cases {
        { "plain", application("Name=Text Editor\nStartupWMClass=Gedit\nExec=/usr/bin/gedit %U\n"),
            Naming { "Text Editor", "Gedit", "gedit" } },
        { "escapes and spaces around =", application("Name = Two\\sWords\\\\ \nExec=two\n"),
            Naming { "Two Words\\", "", "two" } },
        { "localized names are not used", application("Name=Files\nName[de]=Dateien\nName[de_AT]=AT\nExec=f\n"),
            Naming { "Files", "", "f" } },
        { "only a localized name", application("Name[de]=Dateien\nExec=f\n"), std::nullopt },
        { "quoted program with spaces", application("Name=A\nExec=\"/opt/My App/bin/my-app\" --new %f\n"),
            Naming { "A", "", "my-app" } },
        { "program behind env", application("Name=A\nExec=env FOO=1 BAR=x /usr/lib/thing/thing --x\n"),
            Naming { "A", "", "thing" } },
        { "TryExec names the program", application("Name=A\nTryExec=/usr/bin/real\nExec=wrapper real\n"),
            Naming { "A", "", "real" } },
        { "no program", application("Name=A\n"), Naming { "A", "", "" } },
        { "first value of a key wins", application("Name=First\nName=Second\nExec=a\n"), Naming { "First", "", "a" } },
        { "actions are another group", application("Exec=a\n[Desktop Action new]\nName=New Window\n"), std::nullopt },
        { "a group before the main one", "[Other]\nName=Wrong\n[Desktop Entry]\nType=Application\nName=Right\nExec=r\n",
            Naming { "Right", "", "r" } },
        { "a byte order mark", "\xef\xbb\xbf" + application("Name=Marked\nExec=m\n"), Naming { "Marked", "", "m" } },
        { "hidden: deleted", application("Name=A\nHidden=true\nExec=a\n"), std::nullopt },
        { "not shown in menus, still an application", application("Name=A\nNoDisplay=true\nExec=a\n"),
            Naming { "A", "", "a" } },
        { "a link", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.com\n", std::nullopt },
        { "no type", "[Desktop Entry]\nName=A\nExec=a\n", std::nullopt },
        { "no name", application("Exec=a\n"), std::nullopt },
        { "empty name", application("Name=\nExec=a\n"), std::nullopt },
        { "not UTF-8", application("Name=Caf\xe9\nExec=a\n"), std::nullopt },
        { "empty", "", std::nullopt },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(namingOf(testCase.text), testCase.expected);
    }
}

TEST(DesktopEntryParsing, ReadsTheFirstMainGroupAsWritten)
{
    const auto entry = DesktopEntry::parse("# comment\nName=Outside\n\n[Desktop Entry]\n"
                                           "Type = Application \nName = A\\sB\\\\C\\tD\\q\nName[fr]=Localized\n"
                                           "Name=Second\nIcon=app\nNoDisplay=false\nHidden=True\n"
                                           "[Desktop Action new]\nName=Action\n[Desktop Entry]\nStartupWMClass=Late\n",
        QStringLiteral("app"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, QStringLiteral("app"));
    EXPECT_EQ(entry->name, QStringLiteral("A B\\C\tD\\q"));
    EXPECT_TRUE(entry->applicationType);
    EXPECT_EQ(entry->icon, QStringLiteral("app"));
    EXPECT_TRUE(entry->startupWMClass.isEmpty()) << "a repeated group is not read";
    EXPECT_FALSE(entry->noDisplay);
    EXPECT_FALSE(entry->hidden) << "only \"true\" is true";
    EXPECT_TRUE(entry->isApplication());
    EXPECT_TRUE(entry->isListedApplication());

    // Entries that are not listed applications still parse: they take their id from later folders.
    const auto hidden = DesktopEntry::parse("[Desktop Entry]\nHidden=true\n", {});
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(hidden->hidden);
    EXPECT_FALSE(hidden->isApplication());
    const auto unlisted = DesktopEntry::parse(application("Name=A\nNoDisplay=true\n"), {});
    ASSERT_TRUE(unlisted);
    EXPECT_TRUE(unlisted->isApplication());
    EXPECT_FALSE(unlisted->isListedApplication());

    EXPECT_FALSE(DesktopEntry::parse("Name=x\n[Other]\nName=y\n", {}));
    EXPECT_FALSE(DesktopEntry::parse("", {}));
    EXPECT_FALSE(DesktopEntry::parse("[Desktop Entry]\nName=Caf\xe9\n", {}));
}

// A value that cannot be read (not UTF-8: a translation written in another encoding, a stray byte)
// costs its key, not the entry; without a name or a type that can be read there is no entry, and
// its id is left to a later folder.
TEST(DesktopEntryParsing, AKeyThatCannotBeReadCostsThatKeyAlone)
{
    const QByteArray latin = "\xe9t\xe9";
    struct Case {
        const char* name;
        QByteArray text;
        std::optional<Naming> expected; // none: no entry at all
    };
    const std::vector<Case> cases {
        { "in a translated comment", application("Name=Latin App\nComment[de]=" + latin + "\nExec=latin\n"),
            Naming { "Latin App", "", "latin" } },
        { "in a translated name", application("Name=Latin App\nName[fr]=" + latin + "\nExec=latin\n"),
            Naming { "Latin App", "", "latin" } },
        { "in the program", application("Name=Latin App\nStartupWMClass=Latin\nExec=/opt/" + latin + "\n"),
            Naming { "Latin App", "Latin", "" } },
        { "in the program, TryExec names it", application("Name=Latin App\nTryExec=latin\nExec=" + latin + "\n"),
            Naming { "Latin App", "", "latin" } },
        { "in the window class", application("Name=Latin App\nStartupWMClass=" + latin + "\nExec=latin\n"),
            Naming { "Latin App", "", "latin" } },
        { "in a comment line", application("# " + latin + "\nName=Latin App\nExec=latin\n"),
            Naming { "Latin App", "", "latin" } },
        { "in another group", application("Name=Latin App\nExec=latin\n[Desktop Action x]\nName=" + latin + "\n"),
            Naming { "Latin App", "", "latin" } },
        { "a byte cut from a character", application("Name=Latin App\nComment=\xc3\nExec=latin\n"),
            Naming { "Latin App", "", "latin" } },
        { "in the name", application("Name=" + latin + "\nExec=latin\n"), std::nullopt },
        { "in the type", "[Desktop Entry]\nType=Application" + latin + "\nName=Latin App\nExec=latin\n", std::nullopt },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto entry = DesktopEntry::parse(testCase.text, QStringLiteral("id"));
        ASSERT_EQ(entry.has_value(), testCase.expected.has_value());
        if (entry) {
            EXPECT_TRUE(entry->isListedApplication());
            EXPECT_EQ((Naming { entry->name, entry->startupWMClass, entry->executable }), *testCase.expected);
        }
    }
    const auto icon = DesktopEntry::parse(application("Name=Latin App\nIcon=" + latin + "\n"), {});
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->icon.isEmpty());
}

TEST(DesktopEntryParsing, ProgramOfAnExecLine)
{
    const std::vector<std::pair<QString, QString>> cases {
        { "env A=1 /usr/bin/foo %U", "foo" },
        { "/usr/bin/env -i PATH=/bin bar", "bar" },
        { "\"/opt/a b/c\" --x", "c" },
        { "\"/opt/quoted \\\"name\\\"\"", "quoted \"name\"" },
        { "  spaced   %F ", "spaced" },
        { "env A=1", "" },
        { "", "" },
    };
    for (const auto& [exec, program] : cases) {
        EXPECT_EQ(DesktopEntry::programOf(exec), program) << exec.toStdString();
    }
}

TEST(DesktopEntryParsing, FileIdsJoinSubFoldersWithDashes)
{
    const QString apps = QStringLiteral("/usr/share/applications");
    EXPECT_EQ(DesktopEntry::fileId(apps, apps + QStringLiteral("/kde/okular.desktop")), QStringLiteral("kde-okular"));
    EXPECT_EQ(DesktopEntry::fileId(apps, apps + QStringLiteral("/a/b/c.desktop")), QStringLiteral("a-b-c"));
    EXPECT_EQ(DesktopEntry::fileId(apps, apps + QStringLiteral("/org.gnome.Calculator.desktop")),
        QStringLiteral("org.gnome.Calculator"));
    EXPECT_TRUE(DesktopEntry::fileId(apps, QStringLiteral("/opt/app.desktop")).isEmpty());
    EXPECT_TRUE(DesktopEntry::fileId(apps, QStringLiteral("/usr/share/applications2/app.desktop")).isEmpty());
    EXPECT_TRUE(DesktopEntry::fileId(apps, apps + QStringLiteral("/readme.txt")).isEmpty());
    EXPECT_TRUE(DesktopEntry::fileId(apps, apps + QStringLiteral("/.desktop")).isEmpty());
}

TEST(DesktopEntryIndexFolders, SessionFoldersFollowTheXdgVariables)
{
    const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
    const QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");
    const QString defaultHome = QDir::homePath() + QStringLiteral("/.local/share/applications");
    struct Case {
        QByteArray dataHome, dataDirs;
        QStringList expected;
    };
    const std::vector<Case> cases {
        { "/h", "/a:/b/", { "/h/applications", "/a/applications", "/b/applications" } },
        { "", "", { defaultHome, "/usr/local/share/applications", "/usr/share/applications" } },
        { "relative/home", "relative:/a::/a/", { defaultHome, "/a/applications" } },
        { "/a", "/a", { "/a/applications" } },
    };
    for (const Case& testCase : cases) {
        qputenv("XDG_DATA_HOME", testCase.dataHome);
        qputenv("XDG_DATA_DIRS", testCase.dataDirs);
        EXPECT_EQ(DesktopEntryIndex::applicationDirectories(), testCase.expected)
            << testCase.dataHome.toStdString() << " " << testCase.dataDirs.toStdString();
    }
    const auto restore = [](const char* name, const QByteArray& value) {
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    };
    restore("XDG_DATA_HOME", savedHome);
    restore("XDG_DATA_DIRS", savedDirs);
}

// Two applications folders: "user" first, then "system".
class DesktopEntryIndexTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    QString path(const QString& relative) const { return root.path() + u'/' + relative; }

    void write(const QString& relative, const QByteArray& contents)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path(relative)).path()));
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    DesktopEntryIndex index() const { return DesktopEntryIndex({ path("user"), path("system") }); }

    static std::vector<std::string> rows(const DesktopEntryIndex& entries)
    {
        std::vector<std::string> made;
        for (const DesktopEntry& entry : entries.entries()) {
            made.push_back((entry.id + u'|' + entry.name).toStdString());
        }
        return made;
    }

    // Reads `directories` (all of them there) with their reads ending in `order` (their places in
    // `directories`): each waits until those before it in `order` have ended. The parts given out
    // meanwhile go to `parts`. Null when the read does not end.
    static std::unique_ptr<DesktopEntryIndex> readEnding(const QStringList& directories, const std::vector<int>& order,
        std::vector<std::shared_ptr<const DesktopEntryIndex>>* parts = nullptr)
    {
        std::mutex mutex;
        std::condition_variable_any ended;
        std::vector<std::shared_ptr<const DesktopEntryIndex>> given;
        std::unique_ptr<DesktopEntryIndex> index;
        std::atomic<bool> done = false;
        std::jthread reader([&](std::stop_token stop) {
            index = std::make_unique<DesktopEntryIndex>(
                directories, stop,
                [&](std::shared_ptr<const DesktopEntryIndex> part) {
                    {
                        const std::lock_guard lock(mutex);
                        given.push_back(std::move(part));
                    }
                    ended.notify_all();
                },
                [&](const QString& directory, std::stop_token reads) {
                    const auto place
                        = std::find(order.cbegin(), order.cend(), directories.indexOf(directory)) - order.cbegin();
                    std::unique_lock lock(mutex);
                    ended.wait(lock, reads, [&] { return std::ssize(given) >= place; });
                });
            done = true;
        });
        if (!test::waitUntil([&] { return done.load(); })) {
            reader.request_stop();
            return nullptr;
        }
        if (parts) {
            *parts = given;
        }
        return index;
    }

    QTemporaryDir root;
};

TEST_F(DesktopEntryIndexTest, TheFirstFolderWithAnIdWins)
{
    write("user/editor.desktop", application("Name=My Editor\nExec=editor\n"));
    write("system/editor.desktop", application("Name=Editor\nExec=editor\n"));
    write("user/kde/konsole.desktop", application("Name=Konsole\nExec=konsole\n"));
    write("system/konsole.desktop", application("Name=Other Konsole\n"));
    // A hidden entry deletes its id, the entry under it included.
    write("user/removed.desktop", "[Desktop Entry]\nHidden=true\n");
    write("system/removed.desktop", application("Name=Still here\nExec=removed\n"));
    // A file that is not an entry leaves the id to the next folder.
    write("user/broken.desktop", "no group at all\n");
    write("system/broken.desktop", application("Name=Broken Override\n"));
    write("user/latin1.desktop", application("Name=Caf\xe9\n"));
    write("system/latin1.desktop", application("Name=Caf\xc3\xa9\n"));
    // Far larger than an entry: not read.
    write("user/huge.desktop", application("Name=Huge\nComment=" + QByteArray(300 * 1024, 'x') + "\n"));
    // Not entries, or not visited.
    write("system/notes.txt", application("Name=Not an entry\n"));
    write("user/.hidden.desktop", application("Name=Secret\n"));
    write("user/.private/private.desktop", application("Name=Private\n"));
    write("system/kde/okular.desktop", application("Name=Okular\n"));

    const DesktopEntryIndex entries = index();
    std::vector<std::string> rows;
    for (const DesktopEntry& entry : entries.entries()) {
        rows.push_back((entry.id + u'|' + entry.name).toStdString());
    }
    EXPECT_EQ(rows,
        (std::vector<std::string> {
            "editor|My Editor",
            "kde-konsole|Konsole",
            "removed|",
            "broken|Broken Override",
            "kde-okular|Okular",
            "konsole|Other Konsole",
            "latin1|Café",
        }));
    ASSERT_TRUE(entries.find("removed"));
    EXPECT_TRUE(entries.find("removed")->hidden);
    EXPECT_FALSE(entries.find("huge"));
    EXPECT_FALSE(entries.find("private"));
    EXPECT_EQ(entries.folders(), (QStringList { path("user"), path("user/kde"), path("system"), path("system/kde") }));
}

// An entry is read into a buffer of its own size: whatever its size up to the limit, it is read
// whole, and one byte more is not read at all.
TEST_F(DesktopEntryIndexTest, AnEntryIsReadWholeUpToTheLimit)
{
    const QByteArray head = application("Name=Sized\nExec=sized\n") + "Comment=";
    const auto ofSize = [&](qint64 size) { return head + QByteArray(qsizetype(size) - head.size() - 1, 'x') + "\n"; };
    const struct {
        const char* name;
        QByteArray text;
        bool read;
    } cases[] = {
        { "small", application("Name=Sized\nExec=sized\n"), true },
        { "a page", ofSize(4096), true },
        { "at the limit", ofSize(DesktopEntry::kMaximumFileSize), true },
        { "one byte over", ofSize(DesktopEntry::kMaximumFileSize + 1), false },
        { "empty", "", false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        write("user/sized.desktop", testCase.text);
        const DesktopEntryIndex entries = index();
        const DesktopEntry* entry = entries.find("sized");
        EXPECT_EQ(entry != nullptr, testCase.read);
        if (entry && testCase.read) {
            EXPECT_EQ(entry->name, "Sized");
            EXPECT_EQ(entry->executable, "sized") << "the key before the long value";
        }
    }
    // A link to an entry is read as the entry; a folder named like one is not an entry.
    write("elsewhere/target.desktop", application("Name=Linked\n"));
    ASSERT_TRUE(QFile::link(path("elsewhere/target.desktop"), path("user/linked.desktop")));
    ASSERT_TRUE(QDir().mkpath(path("user/folder.desktop")));
    const DesktopEntryIndex entries = index();
    ASSERT_TRUE(entries.find("linked"));
    EXPECT_EQ(entries.find("linked")->name, "Linked");
    EXPECT_FALSE(entries.find("folder"));
}

// A folder that changed is read again, with the new folders below it; every other folder keeps
// what was read of it, even where its files changed since (their own change reads them).
TEST_F(DesktopEntryIndexTest, AChangedFolderIsReadAgainAndTheOthersKeepWhatWasRead)
{
    write("user/first.desktop", application("Name=First\n"));
    write("user/kde/konsole.desktop", application("Name=Konsole\n"));
    write("system/first.desktop", application("Name=System First\n"));
    write("system/files.desktop", application("Name=Files\n"));
    const DesktopEntryIndex before = index();

    QFile::remove(path("user/first.desktop"));
    write("user/added.desktop", application("Name=Added\n"));
    write("user/games/chess.desktop", application("Name=Chess\n"));
    write("user/kde/konsole.desktop", application("Name=Konsole 2\n"));
    write("system/files.desktop", application("Name=Files 2\n"));

    const auto rows = [](const DesktopEntryIndex& entries) {
        std::vector<std::string> made;
        for (const DesktopEntry& entry : entries.entries()) {
            made.push_back((entry.id + u'|' + entry.name).toStdString());
        }
        return made;
    };
    const DesktopEntryIndex after(before, { path("user"), path("elsewhere") });
    EXPECT_TRUE(after.isComplete());
    EXPECT_EQ(rows(after),
        (std::vector<std::string> {
            "added|Added", "games-chess|Chess", "kde-konsole|Konsole", "files|Files", "first|System First" }));
    EXPECT_EQ(after.folders(), (QStringList { path("user"), path("user/games"), path("user/kde"), path("system") }));
    EXPECT_EQ(after.match("x", "first", "")->name, "System First") << "the precedence made anew";
    // What was read before stays as it was.
    EXPECT_EQ(rows(before), (std::vector<std::string> { "first|First", "kde-konsole|Konsole", "files|Files" }));

    // A folder below, read again, keeps the ids of its place; a folder gone takes its own along.
    const DesktopEntryIndex belowRead(after, { path("user/kde"), path("system") });
    EXPECT_EQ(rows(belowRead),
        (std::vector<std::string> {
            "added|Added", "games-chess|Chess", "kde-konsole|Konsole 2", "files|Files 2", "first|System First" }));
    ASSERT_TRUE(QDir(path("user/games")).removeRecursively());
    const DesktopEntryIndex folderGone(belowRead, { path("user") });
    EXPECT_EQ(rows(folderGone),
        (std::vector<std::string> { "added|Added", "kde-konsole|Konsole 2", "files|Files 2", "first|System First" }));
    EXPECT_EQ(folderGone.folders(), (QStringList { path("user"), path("user/kde"), path("system") }));
}

// A change that tells which files of a folder changed (an entry rewritten in place or renamed over,
// one removed, one added) reads those files alone, and the files new to the folder: its other
// entries keep what was read of them, as do the files that could not be read as entries, even
// where they changed since (their own change reads them). Told the whole folder, all are read.
TEST_F(DesktopEntryIndexTest, AChangeOfNamedFilesReadsThoseFilesAlone)
{
    write("user/zed.desktop", application("Name=Zed Shell\nStartupWMClass=H3Two\n"));
    write("user/other.desktop", application("Name=Other\n"));
    write("user/gone.desktop", application("Name=Gone\n"));
    write("user/broken.desktop", "not an entry\n");
    write("user/kde/konsole.desktop", application("Name=Konsole\n"));
    const DesktopEntryIndex before = index();

    write("user/zed.desktop", application("Name=Ruled\nStartupWMClass=H3Two\n"));
    QFile::remove(path("user/gone.desktop"));
    write("user/added.desktop", application("Name=Added\n"));
    write("user/untold.desktop", application("Name=Untold\n"));
    write("user/other.desktop", application("Name=Other 2\n"));
    write("user/broken.desktop", application("Name=Mended\n"));
    write("user/kde/konsole.desktop", application("Name=Konsole 2\n"));
    const DesktopEntryIndex after(before,
        { { path("user"),
            { QStringLiteral("zed.desktop"), QStringLiteral("gone.desktop"), QStringLiteral("added.desktop") } } });
    EXPECT_TRUE(after.isComplete());
    EXPECT_EQ(rows(after),
        (std::vector<std::string> {
            "added|Added", "kde-konsole|Konsole", "other|Other", "untold|Untold", "zed|Ruled" }));
    EXPECT_EQ(after.match("h3two", "H3Two", "")->name, "Ruled");

    const DesktopEntryIndex whole(after, { path("user") });
    EXPECT_EQ(rows(whole),
        (std::vector<std::string> {
            "added|Added", "broken|Mended", "kde-konsole|Konsole", "other|Other 2", "untold|Untold", "zed|Ruled" }));
}

TEST_F(DesktopEntryIndexTest, MissingAndRepeatedFoldersAreSkipped)
{
    write("user/a.desktop", application("Name=A\n"));
    QFile::link(path("user"), path("linked"));
    const DesktopEntryIndex entries({ path("missing"), path("user"), path("linked"), path("user/") });
    ASSERT_EQ(entries.entries().size(), 1u);
    EXPECT_EQ(entries.folders(), QStringList { path("user") });
}

// Links that lead back into the tree (to the folder itself, to a folder above, two folders to each
// other, one directory into another) are a desktop's mistake that anyone can make: each folder is
// read once, under the first path that reaches it, and the read holds what it holds without them.
// (Here the folder above the directories is their data folder: a link to it is not followed.)
TEST_F(DesktopEntryIndexTest, LinksThatFormCyclesReadEachFolderOnce)
{
    write("user/editor.desktop", application("Name=Editor\n"));
    write("user/kde/konsole.desktop", application("Name=Konsole\n"));
    write("user/x/xterm.desktop", application("Name=XTerm\n"));
    write("user/y/yelp.desktop", application("Name=Yelp\n"));
    write("system/files.desktop", application("Name=Files\n"));
    const DesktopEntryIndex plain = index();
    const auto rows = [](const DesktopEntryIndex& entries) {
        std::vector<std::string> made;
        for (const DesktopEntry& entry : entries.entries()) {
            made.push_back((entry.id + u'|' + entry.name).toStdString());
        }
        return made;
    };
    for (const auto& [link, target] :
        std::vector<std::pair<QString, QByteArray>> { { "user/a", "." }, { "user/b", "." }, { "user/kde/up", ".." },
            { "user/up", ".." }, { "user/x/to-y", "../y" }, { "user/y/to-x", "../x" }, { "system/user", "../user" } }) {
        ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(path(link)).constData()), 0) << link.toStdString();
    }

    // On a worker, so that a read without end fails here rather than hanging.
    std::unique_ptr<DesktopEntryIndex> linked;
    std::atomic<bool> done = false;
    std::jthread reader([&](std::stop_token stop) {
        linked = std::make_unique<DesktopEntryIndex>(QStringList { path("user"), path("system") }, stop);
        done = true;
    });
    ASSERT_TRUE(test::waitUntil([&] { return done.load(); })) << "the read does not end";
    EXPECT_TRUE(linked->isComplete());
    // Every entry once: "y" is read where it is first reached, through the link in "x".
    EXPECT_EQ(rows(*linked),
        (std::vector<std::string> {
            "editor|Editor", "kde-konsole|Konsole", "x-to-y-yelp|Yelp", "x-xterm|XTerm", "files|Files" }));
    EXPECT_EQ(linked->entries().size(), plain.entries().size());
    EXPECT_EQ(linked->folders(),
        (QStringList { path("user"), path("user/kde"), path("user/x"), path("user/x/to-y"), path("system") }))
        << "nothing is read twice, and nothing above the directories";

    // A folder read again keeps to that: a new link into the tree adds nothing, and a folder that
    // moved is read at its new place.
    ASSERT_EQ(::symlink(".", QFile::encodeName(path("user/c")).constData()), 0);
    ASSERT_TRUE(QDir(path("user")).rename(QStringLiteral("kde"), QStringLiteral("plasma")));
    const DesktopEntryIndex again(*linked, { path("user") });
    EXPECT_EQ(rows(again),
        (std::vector<std::string> {
            "editor|Editor", "plasma-konsole|Konsole", "x-to-y-yelp|Yelp", "x-xterm|XTerm", "files|Files" }));
    // Without the link that reached it first, a folder is read at its own place.
    ASSERT_TRUE(QFile::remove(path("user/x/to-y")));
    const DesktopEntryIndex unlinked(again, { path("user/x") });
    EXPECT_EQ(rows(unlinked),
        (std::vector<std::string> {
            "editor|Editor", "plasma-konsole|Konsole", "x-xterm|XTerm", "y-yelp|Yelp", "files|Files" }));
    EXPECT_TRUE(unlinked.folders().contains(path("user/y")));
}

// A link is followed where applications can be (a vendor's folder elsewhere), and not where a
// mistake leads the read through the whole machine: to the root, to the home folder, into the
// kernel's file systems. Each link not followed is logged once.
TEST_F(DesktopEntryIndexTest, LinksAreFollowedOnlyWhereApplicationsCanBe)
{
    write("user/editor.desktop", application("Name=Editor\n"));
    write("system/files.desktop", application("Name=Files\n"));
    write("elsewhere/vendor/tool.desktop", application("Name=Tool\n"));
    write("home/private.desktop", application("Name=In The Home Folder\n"));
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(path("home")));
    const struct {
        const char* link;
        QString target;
        bool followed;
    } cases[] = {
        { "user/vendor", path("elsewhere/vendor"), true },
        { "user/root", QStringLiteral("/"), false },
        { "user/home", path("home"), false },
        { "user/proc", QStringLiteral("/proc/self"), false },
        { "user/sys", QStringLiteral("/sys/kernel"), false },
        { "user/dev", QStringLiteral("/dev"), false },
        // Through a link that is itself followed.
        { "elsewhere/vendor/root", QStringLiteral("/"), false },
    };
    for (const auto& testCase : cases) {
        ASSERT_TRUE(QFile::link(testCase.target, path(testCase.link))) << testCase.link;
    }
    test::LogCapture log;
    std::unique_ptr<DesktopEntryIndex> linked;
    std::atomic<bool> done = false;
    // On a worker, so that a read of the whole machine fails here rather than holding the suite.
    std::jthread reader([&](std::stop_token stop) {
        for (int read = 0; read < 2 && !stop.stop_requested(); ++read) {
            linked = std::make_unique<DesktopEntryIndex>(QStringList { path("user"), path("system") }, stop);
        }
        done = true;
    });
    const bool ended = test::waitUntil([&] { return done.load(); }, std::chrono::seconds(30));
    qputenv("HOME", savedHome);
    ASSERT_TRUE(ended) << "the read does not end";
    const auto lines = log.lines();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.link);
        const QString link = testCase.link == std::string_view("elsewhere/vendor/root") ? path("user/vendor/root")
                                                                                        : path(testCase.link);
        EXPECT_EQ(linked->folders().contains(link), testCase.followed);
        const auto said = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find("link " + link.toStdString() + " to ") != std::string::npos;
        });
        EXPECT_EQ(said, testCase.followed ? 0 : 1) << "logged once for two reads";
    }
    std::vector<std::string> ids;
    for (const DesktopEntry& entry : linked->entries()) {
        ids.push_back(entry.id.toStdString());
    }
    EXPECT_EQ(ids, (std::vector<std::string> { "editor", "vendor-tool", "files" }));
}

// Whatever the links lead to, a directory's read is bounded by what a real desktop holds: the
// folders, the entry files and the names beyond the bounds, and the folders deeper than the
// deepest read, are not read, the other directories are read whole, and the log says so once. The
// bounds are set low where a tree beyond those of a real desktop would take long to write and read.
TEST(DesktopEntryIndexBounds, ADirectoryReadsNoMoreThanItsBounds)
{
    const QByteArray entry = application("Name=App\n");
    const DesktopEntryIndex::Bounds shipped;
    const struct {
        const char* name;
        DesktopEntryIndex::Bounds bounds;
        // Writes the user's directory, more than a bound.
        std::function<void(const QString&, const DesktopEntryIndex::Bounds&)> write;
        std::string logged;
        std::size_t userEntries;
    } cases[] = {
        { "folders", { .mostFolders = 10 },
            [&](const QString& user, const DesktopEntryIndex::Bounds& bounds) {
                for (int i = 0; i <= bounds.mostFolders; ++i) {
                    const QString folder = user + QStringLiteral("/f%1").arg(i, 4, 10, QLatin1Char('0'));
                    QDir().mkpath(folder);
                    QFile file(folder + QStringLiteral("/app.desktop"));
                    file.open(QIODevice::WriteOnly) && file.write(entry);
                }
            },
            "more than 10 folders", 10 - 1 },
        { "entry files", { .mostEntryFiles = 20 },
            [&](const QString& user, const DesktopEntryIndex::Bounds& bounds) {
                QDir().mkpath(user);
                QFile first(user + QStringLiteral("/app-0.desktop"));
                first.open(QIODevice::WriteOnly) && first.write(entry);
                first.close();
                for (int i = 1; i <= bounds.mostEntryFiles; ++i) {
                    ::link(QFile::encodeName(first.fileName()).constData(),
                        QFile::encodeName(user + QStringLiteral("/app-%1.desktop").arg(i)).constData());
                }
            },
            "more than 20 desktop entries", 20 },
        { "names", { .mostNames = 100 },
            [&](const QString& user, const DesktopEntryIndex::Bounds& bounds) {
                QDir().mkpath(user + QStringLiteral("/many"));
                QDir().mkpath(user + QStringLiteral("/then"));
                // Links to nothing: names that cost no room.
                for (int i = 0; i <= bounds.mostNames; ++i) {
                    ::symlink("nothing", QFile::encodeName(user + QStringLiteral("/many/%1").arg(i)).constData());
                }
                QFile later(user + QStringLiteral("/then/app.desktop"));
                later.open(QIODevice::WriteOnly) && later.write(entry);
            },
            "more than 100 names", 0 },
        // As shipped: an entry as deep as folders are read, and one 21 folders deep.
        { "depth", shipped,
            [&](const QString& user, const DesktopEntryIndex::Bounds& bounds) {
                QString folder = user;
                for (int depth = 1; depth <= 21; ++depth) {
                    folder += QStringLiteral("/d%1").arg(depth);
                    QDir().mkpath(folder);
                    if (depth == bounds.deepestFolder || depth == 21) {
                        QFile file(folder + QStringLiteral("/app.desktop"));
                        file.open(QIODevice::WriteOnly) && file.write(entry);
                    }
                }
            },
            "more than 16 levels deep", 1 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString user = root.filePath(QStringLiteral("user"));
        testCase.write(user, testCase.bounds);
        ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("system"))));
        QFile system(root.filePath(QStringLiteral("system/files.desktop")));
        ASSERT_TRUE(system.open(QIODevice::WriteOnly) && system.write(application("Name=Files\n")) > 0);
        system.close();

        test::LogCapture log;
        const QStringList directories { user, root.filePath(QStringLiteral("system")) };
        std::vector<std::unique_ptr<DesktopEntryIndex>> reads;
        reads.push_back(std::make_unique<DesktopEntryIndex>(directories, std::stop_token(),
            DesktopEntryIndex::Progress(), DesktopEntryIndex::BeforeDirectory(), testCase.bounds));
        reads.push_back(std::make_unique<DesktopEntryIndex>(directories, std::stop_token(),
            DesktopEntryIndex::Progress(), DesktopEntryIndex::BeforeDirectory(), testCase.bounds));
        // A change that lists the user's directory again reads it within the same bounds.
        reads.push_back(
            std::make_unique<DesktopEntryIndex>(*reads.back(), std::vector<DesktopEntryIndex::FolderChange> { user }));
        for (const auto& index : reads) {
            EXPECT_TRUE(index->isComplete());
            EXPECT_EQ(index->entries().size(), testCase.userEntries + 1);
            EXPECT_TRUE(index->find(QStringLiteral("files"))) << "another directory has bounds of its own";
        }
        const auto lines = log.lines();
        const auto said = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.starts_with("warning|") && line.find(user.toStdString()) != std::string::npos
                && line.find(testCase.logged) != std::string::npos;
        });
        EXPECT_EQ(said, 1) << "logged once for three reads";
    }
}

// The directories are read side by side; whichever of them ends first, the index is the one that a
// read of one after the other makes: the first directory with an id decides it, a hidden entry
// there takes the id away, and a folder that several directories lead to is read under the first
// path that reaches it, the directories in order, and left out of the others.
TEST_F(DesktopEntryIndexTest, TheIndexIsTheSameWhicheverDirectoryEndsFirst)
{
    const auto link = [this](const QString& target, const QString& at) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path(at)).path()));
        ASSERT_TRUE(QFile::link(path(target), path(at))) << at.toStdString();
    };
    // Fifteen folders deep in the person's own directory.
    QString deep = QStringLiteral("d1");
    for (int i = 2; i <= 15; ++i) {
        deep += QStringLiteral("/d%1").arg(i);
    }
    const struct Layout {
        const char* name;
        std::function<void(const QString&)> write;
        std::vector<std::string> rows;
        // Below the layout's folder.
        QStringList folders;
    } layouts[] = {
        { "an id overridden",
            [&](const QString& at) {
                write(at + "/user/editor.desktop", application("Name=My Editor\n"));
                write(at + "/local/editor.desktop", application("Name=Local Editor\n"));
                write(at + "/local/kde/konsole.desktop", application("Name=Local Konsole\n"));
                write(at + "/system/editor.desktop", application("Name=Editor\n"));
                write(at + "/system/files.desktop", application("Name=Files\n"));
                write(at + "/system/kde/konsole.desktop", application("Name=Konsole\n"));
            },
            { "editor|My Editor", "kde-konsole|Local Konsole", "files|Files" },
            { "user", "local", "local/kde", "system", "system/kde" } },
        { "hidden in the first",
            [&](const QString& at) {
                write(at + "/user/removed.desktop", "[Desktop Entry]\nHidden=true\n");
                write(at + "/local/other.desktop", application("Name=Other\n"));
                write(at + "/system/removed.desktop", application("Name=Still here\n"));
            },
            { "removed|", "other|Other" }, { "user", "local", "system" } },
        { "a vendor folder linked from two directories",
            [&](const QString& at) {
                write(at + "/elsewhere/vendor/tool.desktop", application("Name=Tool\n"));
                write(at + "/local/other.desktop", application("Name=Other\n"));
                link(at + "/elsewhere/vendor", at + "/user/vendor");
                link(at + "/elsewhere/vendor", at + "/system/vendor");
            },
            { "vendor-tool|Tool", "other|Other" }, { "user", "user/vendor", "local", "system" } },
        { "a vendor folder linked from two directories at other depths",
            [&](const QString& at) {
                write(at + "/elsewhere/vendor/tool.desktop", application("Name=Tool\n"));
                write(at + "/local/other.desktop", application("Name=Other\n"));
                link(at + "/elsewhere/vendor", at + "/user/apps/vendor");
                link(at + "/elsewhere/vendor", at + "/system/vendor");
            },
            { "apps-vendor-tool|Tool", "other|Other" },
            { "user", "user/apps", "user/apps/vendor", "local", "system" } },
        // The first directory reaches "a" too deep to read the folder "b" below it; a later one
        // reads "b" at its own place, not below "a", which the first has read.
        { "a folder below a shared one, too deep in the first",
            [&](const QString& at) {
                write(at + "/elsewhere/b/tool.desktop", application("Name=Tool\n"));
                link(at + "/elsewhere/b", at + "/elsewhere/a/b");
                link(at + "/elsewhere/a", at + "/user/" + deep + "/a");
                write(at + "/local/other.desktop", application("Name=Other\n"));
                link(at + "/elsewhere/a", at + "/system/a");
                link(at + "/elsewhere/b", at + "/system/b");
            },
            { "other|Other", "b-tool|Tool" },
            [&] {
                QStringList folders { "user" };
                QString below = QStringLiteral("user");
                for (const QString& name : deep.split(u'/')) {
                    below += u'/' + name;
                    folders.append(below);
                }
                folders << below + QStringLiteral("/a") << "local"
                        << "system"
                        << "system/b";
                return folders;
            }() },
    };
    for (std::size_t i = 0; i < std::size(layouts); ++i) {
        const Layout& layout = layouts[i];
        SCOPED_TRACE(layout.name);
        const QString at = QStringLiteral("layout-%1").arg(i);
        layout.write(at);
        ASSERT_FALSE(HasFatalFailure());
        for (const char* directory : { "user", "local", "system" }) {
            ASSERT_TRUE(QDir().mkpath(path(at + u'/' + QLatin1StringView(directory))));
        }
        const QStringList directories { path(at + "/user"), path(at + "/local"), path(at + "/system") };
        // The folders below the layout's, as the expectation names them.
        const auto below = [&](const QStringList& folders) {
            std::vector<std::string> names;
            for (const QString& folder : folders) {
                names.push_back(folder.mid(path(at).size() + 1).toStdString());
            }
            return names;
        };
        std::vector<std::string> folders;
        for (const QString& folder : layout.folders) {
            folders.push_back(folder.toStdString());
        }
        const DesktopEntryIndex plain(directories);
        EXPECT_TRUE(plain.isComplete());
        EXPECT_EQ(rows(plain), layout.rows);
        EXPECT_EQ(below(plain.folders()), folders);
        for (const std::vector<int>& order :
            std::vector<std::vector<int>> { { 0, 1, 2 }, { 2, 1, 0 }, { 1, 2, 0 }, { 2, 0, 1 } }) {
            SCOPED_TRACE(::testing::Message() << "ending " << order[0] << order[1] << order[2]);
            const auto index = readEnding(directories, order);
            ASSERT_TRUE(index) << "the read does not end";
            EXPECT_TRUE(index->isComplete());
            EXPECT_EQ(rows(*index), layout.rows);
            EXPECT_EQ(below(index->folders()), folders);
            EXPECT_EQ(index->entryFolders(), plain.entryFolders());
        }
    }
}

// While the first directory is still read (a home folder on the network), the directories read to
// their end name windows: the part given out holds their entries, though the first directory may
// hold another entry with the same id or take it away, and the whole read names the window by the
// first directory's entry. A stop ends the read of every directory, a held one too.
TEST_F(DesktopEntryIndexTest, WhileTheFirstDirectoryIsReadTheOthersNameWindows)
{
    write("user/editor.desktop", application("Name=My Editor\nExec=editor\n"));
    write("user/removed.desktop", "[Desktop Entry]\nHidden=true\n");
    write("system/editor.desktop", application("Name=Editor\nExec=editor\n"));
    write("system/removed.desktop", application("Name=Still here\nExec=removed\n"));
    write("system/files.desktop", application("Name=Files\nExec=files\n"));
    const QStringList directories { path("user"), path("system") };
    std::vector<std::shared_ptr<const DesktopEntryIndex>> parts;
    const auto whole = readEnding(directories, { 1, 0 }, &parts);
    ASSERT_TRUE(whole) << "the read does not end";
    ASSERT_EQ(parts.size(), 1u);
    const DesktopEntryIndex& part = *parts.front();
    EXPECT_FALSE(part.isComplete());
    EXPECT_EQ(part.folders(), QStringList { path("system") });
    EXPECT_EQ(part.match("x", "Unknown", "editor")->name, "Editor");
    EXPECT_EQ(part.match("x", "Unknown", "removed")->name, "Still here");
    EXPECT_TRUE(whole->isComplete());
    EXPECT_EQ(whole->match("x", "Unknown", "editor")->name, "My Editor");
    EXPECT_FALSE(whole->match("x", "Unknown", "removed"));
    EXPECT_EQ(whole->match("x", "Unknown", "files")->name, "Files");

    std::atomic<bool> held = false;
    std::atomic<int> given = 0;
    std::atomic<bool> done = false;
    std::unique_ptr<DesktopEntryIndex> stopped;
    std::jthread reader([&](std::stop_token stop) {
        stopped = std::make_unique<DesktopEntryIndex>(
            directories, stop, [&](std::shared_ptr<const DesktopEntryIndex>) { ++given; },
            [&](const QString& directory, std::stop_token reads) {
                if (directory == directories.front()) {
                    held = true;
                    std::mutex mutex;
                    std::condition_variable_any never;
                    std::unique_lock lock(mutex);
                    never.wait(lock, reads, [] { return false; });
                }
            });
        done = true;
    });
    ASSERT_TRUE(test::waitUntil([&] { return held && given == 1; })) << "the other directory is not read meanwhile";
    reader.request_stop();
    ASSERT_TRUE(test::waitUntil([&] { return done.load(); })) << "a stop does not end the held directory's read";
    EXPECT_FALSE(stopped->isComplete());
}

// A stop asked for ends the read and what comes after it: the index is not built on.
TEST_F(DesktopEntryIndexTest, AStopEndsTheReadAndTheBuild)
{
    write("user/editor.desktop", application("Name=Editor\n"));
    write("user/kde/konsole.desktop", application("Name=Konsole\n"));
    const DesktopEntryIndex whole = index();
    ASSERT_EQ(whole.entries().size(), 2u);
    std::stop_source stop;
    stop.request_stop();
    const DesktopEntryIndex stopped({ path("user") }, stop.get_token());
    EXPECT_FALSE(stopped.isComplete());
    EXPECT_TRUE(stopped.entries().empty());
    // Nothing to read again: the stop comes in the build.
    const DesktopEntryIndex rebuilt(whole, {}, stop.get_token());
    EXPECT_FALSE(rebuilt.isComplete());
    EXPECT_TRUE(rebuilt.entries().empty());
}

TEST_F(DesktopEntryIndexTest, ListedApplicationsLeaveOutWhatMenusDoNotShow)
{
    write("user/shown.desktop", application("Name=Shown\n"));
    write("user/menu-less.desktop", application("Name=Menu-less\nNoDisplay=true\n"));
    write("user/link.desktop", "[Desktop Entry]\nType=Link\nName=Site\n");
    write("user/nameless.desktop", application("Exec=x\n"));
    write("user/gone.desktop", application("Name=Gone\nHidden=true\n"));
    const auto listed = index().listedApplications();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front().id, QStringLiteral("shown"));
}

TEST_F(DesktopEntryIndexTest, MatchesByWindowClassThenIdThenProgram)
{
    write("system/a-by-program.desktop", application("Name=By Program\nExec=/usr/bin/viewer\n"));
    write("system/b-by-class.desktop", application("Name=By Class\nStartupWMClass=Viewer\nExec=other\n"));
    write("system/viewer.desktop", application("Name=By Id\nExec=third\n"));
    write("system/zeta.desktop", application("Name=Zeta\nStartupWMClass=zeta-main\nExec=zeta\n"));
    write("user/viewer2.desktop", application("Name=User Program\nExec=viewer2\n"));
    write("system/viewer2.desktop", application("Name=System Program\nExec=viewer2\n"));
    write("system/aa-viewer2.desktop", application("Name=Other Program\nExec=viewer2\n"));
    // Ids that differ in case only: the exact spelling first.
    write("system/Mixed.desktop", application("Name=Mixed Upper\n"));
    write("system/mixed.desktop", application("Name=Mixed Lower\n"));
    // Within a folder, by id: "dup-0" before "dup-a" although "dup/" comes first by path.
    write("system/dup/a.desktop", application("Name=Dup A\nStartupWMClass=Dup\n"));
    write("system/dup-0.desktop", application("Name=Dup 0\nStartupWMClass=Dup\n"));
    // Classes that differ in case only: the exact spelling first, else the first by id; case is
    // folded beyond ASCII too.
    write("system/ab-shout.desktop", application("Name=Shout Upper\nStartupWMClass=SHOUT\n"));
    write("system/b-shout.desktop", application("Name=Shout Title\nStartupWMClass=Shout\n"));
    write("system/ecran.desktop", application("Name=Écran\nStartupWMClass=Écran\n"));
    // Never matched: not applications that can name a program.
    write("system/hidden-app.desktop", application("Name=Hidden\nHidden=true\nExec=ghost\n"));
    write("system/link.desktop", "[Desktop Entry]\nType=Link\nName=Site\nStartupWMClass=Site\n");
    write("system/nameless.desktop", application("StartupWMClass=Nameless\nExec=nameless\n"));
    write("system/menu-less.desktop", application("Name=Menu-less\nNoDisplay=true\nExec=menuless\n"));

    const DesktopEntryIndex entries = index();
    struct Case {
        QString instance, wmClass, program;
        std::optional<QString> id;
    };
    const std::vector<Case> cases {
        { "viewer", "Viewer", "viewer", "b-by-class" },
        { "viewer", "VIEWER", "viewer", "b-by-class" }, // the class ignoring case, before the id
        { "zeta-main", "Zeta", "", "zeta" }, // the instance
        { "x", "Viewer", "", "b-by-class" },
        { "x", "viewer", "", "b-by-class" },
        { "x", "VIEWER", "", "b-by-class" },
        { "x", "Unknown", "viewer", "a-by-program" },
        { "x", "Unknown", "viewer2", "viewer2" }, // the user's folder first
        { "x", "mixed", "", "mixed" },
        { "x", "Mixed", "", "Mixed" },
        { "x", "MIXED", "", "Mixed" }, // by id: "M" sorts before "m"
        { "x", "Dup", "", "dup-0" },
        { "x", "Shout", "", "b-shout" },
        { "x", "shout", "", "ab-shout" },
        { "ÉCRAN", "", "", "ecran" },
        { "x", "Ghost", "ghost", std::nullopt },
        { "x", "Site", "", std::nullopt },
        { "x", "link", "", std::nullopt }, // its id
        { "x", "Nameless", "nameless", std::nullopt },
        { "x", "Unknown", "menuless", "menu-less" },
        { "", "", "", std::nullopt },
        { "x", "Unknown", "nothing", std::nullopt },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE((testCase.instance + "/" + testCase.wmClass + "/" + testCase.program).toStdString());
        const auto found = entries.match(testCase.instance, testCase.wmClass, testCase.program);
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, testCase.id);
    }
}

} // namespace
} // namespace qst
