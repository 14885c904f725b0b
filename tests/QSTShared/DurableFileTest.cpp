#include "QSTShared/DurableFile.h"

#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace qst {
namespace {

QByteArray durableBytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

TEST(DurableFile, ReplacesTheFileWholeOwnerOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new/kept.json"));
    ASSERT_FALSE(DurableFile::replace(path, "first"));
    ASSERT_FALSE(DurableFile::replace(path, "second"));
    EXPECT_EQ(durableBytesOf(path), "second");
    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("new"))).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("kept.json") });
}

// On a disk without room, whether the write fails at once or part way: the file stays as it was,
// no new file is left beside it, and the failure says the disk is full.
TEST(DurableFile, AWriteThatFailsLeavesTheFileAsItWas)
{
    test::SmallDisk disk(64 * 1024);
    if (const auto reason = disk.unavailable()) {
        GTEST_SKIP() << *reason;
    }
    const QString path = disk.filePath(QStringLiteral("kept.json"));
    ASSERT_FALSE(DurableFile::replace(path, "good"));
    struct Case {
        const char* name;
        bool full;
        qsizetype size;
    };
    for (const Case& each : { Case { "no room at all", true, 10 }, Case { "room for a part", false, 200 * 1024 } }) {
        SCOPED_TRACE(each.name);
        disk.free();
        if (each.full) {
            disk.fill();
        }
        const DurableFile::Result failure = DurableFile::replace(path, QByteArray(each.size, 'x'));
        ASSERT_TRUE(failure);
        EXPECT_TRUE(DurableFile::isFull(*failure)) << failure->message.toStdString();
        EXPECT_EQ(durableBytesOf(path), "good");
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files), QStringList { QStringLiteral("kept.json") });
    }
    disk.free();
    EXPECT_FALSE(DurableFile::replace(path, "better"));
    EXPECT_EQ(durableBytesOf(path), "better");
}

TEST(DurableFile, AFolderInThePlaceOfTheFileIsNotReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.json"));
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_TRUE(DurableFile::replace(path, "bytes"));
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

} // namespace
} // namespace qst
