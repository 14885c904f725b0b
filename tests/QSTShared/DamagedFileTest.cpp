#include "QSTShared/DamagedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace qst {
namespace {

unsigned modeOf(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0xFFFFu;
}

void writeAt(const QString& path, const QByteArray& bytes, unsigned mode = 0644)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SettingAside : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir dir;
    QString kept = dir.filePath(QStringLiteral("kept.json"));
};

TEST_F(SettingAside, KeepsOneOwnerOnlyCopyPerFileWhichTheNextOneReplaces)
{
    writeAt(kept, "first damage", 0644);
    const QString copy = DamagedFile::setAside(kept);
    EXPECT_EQ(copy, dir.filePath(QStringLiteral("kept.json.damaged")));
    EXPECT_EQ(contentsOf(copy), "first damage");
    EXPECT_EQ(modeOf(copy), 0600u);

    writeAt(kept, "second damage", 0664);
    EXPECT_EQ(DamagedFile::setAside(kept), copy);
    EXPECT_EQ(contentsOf(copy), "second damage");
    EXPECT_EQ(modeOf(copy), 0600u);
    EXPECT_EQ(files(), QStringList { QStringLiteral("kept.json.damaged") });
}

TEST_F(SettingAside, RemovesTheCopiesEarlierVersionsStampedOrNamedOtherwiseAndNoOtherFile)
{
    const QStringList old { QStringLiteral("kept.json.damaged-1765000000000"),
        QStringLiteral("kept.json.damaged-1765000000000-1"), QStringLiteral("kept.json.unreadable"),
        QStringLiteral("kept.json.unreadable-2") };
    for (const QString& name : old) {
        writeAt(dir.filePath(name), "old");
    }
    const QStringList others { QStringLiteral("other.json.damaged-1765000000000"), QStringLiteral("kept.json.bak") };
    for (const QString& name : others) {
        writeAt(dir.filePath(name), "not ours");
    }
    writeAt(kept, "damaged");

    ASSERT_FALSE(DamagedFile::setAside(kept, { QStringLiteral(".unreadable") }).isEmpty());
    EXPECT_EQ(files(),
        (QStringList { QStringLiteral("kept.json.bak"), QStringLiteral("kept.json.damaged"),
            QStringLiteral("other.json.damaged-1765000000000") }));

    // A read that finds the file sound clears the old copies too.
    writeAt(dir.filePath(old.front()), "old");
    EXPECT_EQ(DamagedFile::removeOldCopies(kept), 1);
    EXPECT_TRUE(QFile::exists(DamagedFile::copyPath(kept)));
}

TEST_F(SettingAside, WithoutAFileNothingIsMoved)
{
    EXPECT_TRUE(DamagedFile::setAside(kept).isEmpty());
    // Nor through a link.
    writeAt(dir.filePath(QStringLiteral("target")), "target");
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("target")), kept));
    EXPECT_TRUE(DamagedFile::setAside(kept).isEmpty());
    EXPECT_TRUE(QFileInfo(kept).isSymLink());
}

// A folder where a file belongs would make every write of the file fail for good: it goes aside
// like a damaged file, into the one copy, whether that copy was a file or a folder before.
TEST_F(SettingAside, AFolderWhereTheFileBelongsGoesAsideAsTheOneCopy)
{
    const QString copy = DamagedFile::copyPath(kept);
    writeAt(copy, "an earlier copy");
    ASSERT_TRUE(QDir().mkpath(kept + QStringLiteral("/inside")));
    writeAt(kept + QStringLiteral("/inside/note"), "note", 0644);
    EXPECT_EQ(DamagedFile::setAside(kept), copy);
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_TRUE(QFileInfo(copy).isDir());
    EXPECT_EQ(modeOf(copy), 0700u);
    EXPECT_EQ(modeOf(copy + QStringLiteral("/inside/note")), 0600u);

    ASSERT_TRUE(QDir().mkpath(kept + QStringLiteral("/second")));
    EXPECT_EQ(DamagedFile::setAside(kept), copy);
    EXPECT_TRUE(QFileInfo::exists(copy + QStringLiteral("/second")));
    EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral("/inside")));

    writeAt(kept, "a file again");
    EXPECT_EQ(DamagedFile::setAside(kept), copy);
    EXPECT_EQ(contentsOf(copy), "a file again");
    EXPECT_EQ(files(), QStringList { QStringLiteral("kept.json.damaged") });
}

} // namespace
} // namespace qst
