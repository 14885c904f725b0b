#include "QSTPlatform/linux/DesktopEntryLookup.h"

#include "Async.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qst {
namespace {

// The parsing, precedence and matching rules are those of DesktopEntry and DesktopEntryIndex
// (DesktopEntryTest.cpp); these tests cover what the lookup adds: applications only, reading once
// and again after a change.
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
    EXPECT_EQ(entries.match("viewer", "VIEWER", "viewer")->name, "By Class");
    EXPECT_EQ(entries.match("x", "Unknown", "viewer")->name, "By Program");
    EXPECT_FALSE(entries.match("x", "Unknown", "nothing"));
    const quint64 generation = entries.generation();

    write("system/third-by-id.desktop", "Name=Third\nExec=t\n");
    EXPECT_FALSE(entries.entry("third-by-id")) << "read once, until invalidated";
    EXPECT_EQ(entries.generation(), generation);
    entries.invalidate();
    EXPECT_EQ(entries.match("x", "third-by-id", "")->id, "third-by-id");
    EXPECT_GT(entries.generation(), generation);
}

TEST_F(DesktopEntries, NewEntriesAreSeenAfterTheFolderChanges)
{
    write("user/first.desktop", "Name=First\nExec=first\n");
    DesktopEntryLookup entries({ path("user"), path("system") });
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

} // namespace
} // namespace qst
