#include "QSTPlatform/linux/DesktopEntryLookup.h"

#include "Async.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qst {
namespace {

using Entry = DesktopEntryLookup::Entry;

std::optional<std::tuple<QString, QString, QString>> fields(const std::optional<Entry>& entry)
{
    if (!entry) {
        return std::nullopt;
    }
    return std::tuple { entry->name, entry->startupWMClass, entry->executable };
}

TEST(DesktopEntryParsing, ReadsTheMainGroupOfShownApplications)
{
    struct Case {
        const char* name;
        QByteArray text;
        QString locale;
        std::optional<std::tuple<QString, QString, QString>> expected; // name, class, program
    };
    const auto entry = [](const char* body) { return QByteArray("[Desktop Entry]\nType=Application\n") + body; };
    const std::vector<Case> cases {
        { "plain", entry("Name=Text Editor\nStartupWMClass=Gedit\nExec=/usr/bin/gedit %U\n"), {},
            std::tuple { "Text Editor", "Gedit", "gedit" } },
        { "escapes and spaces around =", entry("Name = Two\\sWords\\\\ \nExec=two\n"), {},
            std::tuple { "Two Words\\", "", "two" } },
        { "country beats language", entry("Name=Files\nName[de]=Dateien\nName[de_AT]=Dateien AT\nExec=f\n"),
            "de_AT.UTF-8", std::tuple { "Dateien AT", "", "f" } },
        { "language when the country has none", entry("Name=Files\nName[de]=Dateien\nName[de_AT]=AT\nExec=f\n"),
            "de_CH.UTF-8", std::tuple { "Dateien", "", "f" } },
        { "modifier", entry("Name=Files\nName[sr]=Cyr\nName[sr@latin]=Lat\nExec=f\n"), "sr_RS.UTF-8@latin",
            std::tuple { "Lat", "", "f" } },
        { "untranslated for another language", entry("Name=Files\nName[de]=Dateien\nExec=f\n"), "fr_FR.UTF-8",
            std::tuple { "Files", "", "f" } },
        { "quoted program with spaces", entry("Name=A\nExec=\"/opt/My App/bin/my-app\" --new %f\n"), {},
            std::tuple { "A", "", "my-app" } },
        { "program behind env", entry("Name=A\nExec=env FOO=1 BAR=x /usr/lib/thing/thing --x\n"), {},
            std::tuple { "A", "", "thing" } },
        { "TryExec names the program", entry("Name=A\nTryExec=/usr/bin/real\nExec=wrapper real\n"), {},
            std::tuple { "A", "", "real" } },
        { "first value of a key wins", entry("Name=First\nName=Second\nExec=a\n"), {},
            std::tuple { "First", "", "a" } },
        { "actions are another group", entry("Exec=a\n[Desktop Action new]\nName=New Window\n"), {}, std::nullopt },
        { "a group before the main one", "[Other]\nName=Wrong\n[Desktop Entry]\nType=Application\nName=Right\nExec=r\n",
            {}, std::tuple { "Right", "", "r" } },
        { "hidden: deleted", entry("Name=A\nHidden=true\nExec=a\n"), {}, std::nullopt },
        { "not shown in menus, still an application", entry("Name=A\nNoDisplay=true\nExec=a\n"), {},
            std::tuple { "A", "", "a" } },
        { "a link", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.com\n", {}, std::nullopt },
        { "no name", entry("Exec=a\n"), {}, std::nullopt },
        { "not UTF-8", entry("Name=Caf\xe9\nExec=a\n"), {}, std::nullopt },
        { "empty", "", {}, std::nullopt },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(
            fields(DesktopEntryLookup::parse(testCase.text, QStringLiteral("id"), testCase.locale)), testCase.expected);
    }
}

class DesktopEntries : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("user/kde")));
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("system")));
    }

    QString path(const QString& relative) const { return folder.path() + QLatin1Char('/') + relative; }

    void write(const QString& relative, const QByteArray& body)
    {
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\n" + body);
    }

    QTemporaryDir folder;
};

TEST_F(DesktopEntries, EarlierFoldersHideLaterOnesAndSubfoldersMakeDashedIds)
{
    write("user/editor.desktop", "Name=My Editor\nExec=editor\n");
    write("system/editor.desktop", "Name=Editor\nExec=editor\n");
    write("user/kde/konsole.desktop", "Name=Konsole\nExec=konsole\n");
    write("user/removed.desktop", "Name=Removed\nHidden=true\n");
    write("system/removed.desktop", "Name=Still here\nExec=removed\n");
    write("system/notes.txt", "Name=Not an entry\n");

    DesktopEntryLookup entries({ path("user"), path("system") }, QString(), false);
    EXPECT_EQ(entries.entry("editor")->name, "My Editor");
    EXPECT_EQ(entries.entry("kde-konsole")->name, "Konsole");
    EXPECT_FALSE(entries.entry("removed"));
    EXPECT_FALSE(entries.entry("notes"));
    EXPECT_FALSE(entries.entry("konsole"));
}

TEST_F(DesktopEntries, MatchesByWindowClassThenIdThenProgram)
{
    write("system/a-by-program.desktop", "Name=By Program\nExec=/usr/bin/viewer\n");
    write("system/b-by-class.desktop", "Name=By Class\nStartupWMClass=Viewer\nExec=other\n");
    write("system/viewer.desktop", "Name=By Id\nExec=third\n");
    write("system/zeta.desktop", "Name=Zeta\nStartupWMClass=zeta-main\nExec=zeta\n");
    write("user/viewer2.desktop", "Name=User Program\nExec=viewer2\n");
    write("system/viewer2.desktop", "Name=System Program\nExec=viewer2\n");
    write("system/aa-viewer2.desktop", "Name=Other Program\nExec=viewer2\n");

    DesktopEntryLookup entries({ path("user"), path("system") }, QString(), false);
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
        { "", "", "", std::nullopt },
        { "x", "Unknown", "nothing", std::nullopt },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE((testCase.instance + "/" + testCase.wmClass + "/" + testCase.program).toStdString());
        const auto found = entries.match(testCase.instance, testCase.wmClass, testCase.program);
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, testCase.id);
    }
    write("system/third-by-id.desktop", "Name=Third\nExec=t\n");
    EXPECT_FALSE(entries.entry("third-by-id")) << "read once, until invalidated";
    entries.invalidate();
    EXPECT_EQ(entries.match("x", "third-by-id", "")->id, "third-by-id");
}

TEST_F(DesktopEntries, NewEntriesAreSeenAfterTheFolderChanges)
{
    write("user/first.desktop", "Name=First\nExec=first\n");
    DesktopEntryLookup entries({ path("user"), path("system") }, QString());
    ASSERT_TRUE(entries.entry("first"));
    const quint64 generation = entries.generation();

    write("system/second.desktop", "Name=Second\nExec=second\n");
    EXPECT_TRUE(test::waitUntil([&] { return entries.entry("second").has_value(); }));
    EXPECT_GT(entries.generation(), generation);
}

} // namespace
} // namespace qst
