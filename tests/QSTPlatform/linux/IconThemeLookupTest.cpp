#include "QSTPlatform/linux/IconThemeLookup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qst {
namespace {

// Three base folders: the user's icons, the system's icons and the loose pixmaps. "Papy" (in the
// user's folder) inherits "Adwy" (in the system's), which inherits hicolor.
class IconThemeLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        write("user/Papy/index.theme",
            "[Icon Theme]\nName=Papy\nInherits=Adwy\nDirectories=16x16/apps,64x64/apps,256x256/apps\n\n"
            "[16x16/apps]\nSize=16\nType=Fixed\n\n[64x64/apps]\nSize=64\nType=Fixed\n\n"
            "[256x256/apps]\nSize=256\nType=Fixed\n");
        write("system/Adwy/index.theme",
            "[Icon Theme]\nName=Adwy\nInherits=hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
        write("system/hicolor/index.theme",
            "[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps,64x64/apps\n\n[32x32/apps]\nSize=32\nType=Fixed\n\n"
            "[64x64/apps]\nSize=64\nType=Fixed\n");
    }

    QString path(const QString& relative) const { return root.filePath(relative); }

    void write(const QString& relative, const QByteArray& contents = "x")
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path(relative)).path()));
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    void link(const QString& target, const QString& relative)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path(relative)).path()));
        ASSERT_TRUE(QFile::link(target, path(relative)));
    }

    QStringList bases() const { return { path("user"), path("system"), path("pixmaps") }; }

    QTemporaryDir root;
};

TEST_F(IconThemeLookupTest, FindsTheFileTheThemeRulesGive)
{
    // The nearest size wins over the base folder; a theme's index in one base folder names its
    // sizes in all of them.
    write("user/Papy/16x16/apps/sized.png");
    write("user/Papy/256x256/apps/sized.png");
    write("system/Papy/64x64/apps/sized.png");
    // png before svg before xpm.
    write("user/Papy/64x64/apps/formats.xpm");
    write("user/Papy/64x64/apps/formats.svg");
    write("user/Papy/64x64/apps/formats.png");
    // The theme before the one it inherits, even at a worse size; hicolor last among themes.
    write("system/Adwy/48x48/apps/inherited.png");
    write("system/hicolor/64x64/apps/inherited.png");
    write("system/hicolor/32x32/apps/fallback.png");
    // A link to a file counts (by its own path); a broken link, a link to a folder and a folder
    // named like an icon do not.
    write("elsewhere/target.png");
    link(path("elsewhere/target.png"), "user/Papy/64x64/apps/linked.png");
    link(path("elsewhere/nothing.png"), "user/Papy/64x64/apps/broken.png");
    write("system/hicolor/64x64/apps/broken.png");
    link(path("elsewhere"), "user/Papy/64x64/apps/folder-link.png");
    ASSERT_TRUE(QDir().mkpath(path("user/Papy/64x64/apps/folder.png")));
    write("pixmaps/folder.png");
    write("pixmaps/folder-link.xpm");
    // Loose pixmaps, also where the entry names the file.
    write("pixmaps/loose.png");
    write("user/loose-in-base.xpm");

    const struct {
        QString icon;
        std::optional<QString> expected;
    } cases[] = {
        { "sized", "system/Papy/64x64/apps/sized.png" },
        { "formats", "user/Papy/64x64/apps/formats.png" },
        { "inherited", "system/Adwy/48x48/apps/inherited.png" },
        { "fallback", "system/hicolor/32x32/apps/fallback.png" },
        { "linked", "user/Papy/64x64/apps/linked.png" },
        { "broken", "system/hicolor/64x64/apps/broken.png" },
        { "folder", "pixmaps/folder.png" },
        { "folder-link", "pixmaps/folder-link.xpm" },
        { "loose", "pixmaps/loose.png" },
        { "loose.png", "pixmaps/loose.png" },
        { "loose-in-base", "user/loose-in-base.xpm" },
        { "missing", std::nullopt },
        { "Sized", std::nullopt }, // names are exact
        { "apps/sized", std::nullopt }, // a relative path is not a name
        { "", std::nullopt },
    };
    const IconThemeLookup lookup(QStringLiteral("Papy"), bases());
    for (int round = 0; round < 2; ++round) { // the second from what the first has read
        for (const auto& c : cases) {
            SCOPED_TRACE(c.icon.toStdString());
            const std::optional<QString> expected = c.expected ? std::optional(path(*c.expected)) : std::nullopt;
            EXPECT_EQ(lookup.find(c.icon).value_or("none").toStdString(), expected.value_or("none").toStdString());
        }
    }

    // An absolute path is taken when it is a file; a theme that is not installed leaves hicolor.
    EXPECT_EQ(lookup.find(path("elsewhere/target.png")), path("elsewhere/target.png"));
    EXPECT_EQ(lookup.find(path("elsewhere/none.png")), std::nullopt);
    EXPECT_EQ(IconThemeLookup(QStringLiteral("Absent"), bases()).find("inherited"),
        path("system/hicolor/64x64/apps/inherited.png"));
}

} // namespace
} // namespace qst
