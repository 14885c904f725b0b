#include "QSTShared/DurableFile.h"

#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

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

// A data folder that is a link to a folder of the user's: the file lands in the folder it names,
// and the link stays a link. A link that cannot be followed fails with its real cause.
TEST(DurableFile, WritesThroughAFolderThatIsALinkAndSaysWhyWhereItCannot)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("disk2/Quellstay"));
    ASSERT_TRUE(QDir().mkpath(target));
    const QString linked = dir.filePath(QStringLiteral("share/Quellstay"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("share"))));
    ASSERT_TRUE(QFile::link(target, linked));

    const DurableFile::Result written = DurableFile::replace(linked + QStringLiteral("/kept.json"), "kept");
    EXPECT_FALSE(written) << written->message.toStdString();
    EXPECT_EQ(durableBytesOf(target + QStringLiteral("/kept.json")), "kept");
    EXPECT_TRUE(QFileInfo(linked).isSymLink());

    ASSERT_TRUE(QDir(target).removeRecursively());
    const DurableFile::Result failure = DurableFile::replace(linked + QStringLiteral("/kept.json"), "kept");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->error, ENOENT);
    EXPECT_TRUE(failure->folderRefused);
    EXPECT_EQ(failure->message, QStringLiteral("%1 is a link to %2, which does not exist").arg(linked, target))
        << failure->message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
}

// A write cut short by a kill or a power cut may leave its new file beside the one it was to
// replace, under the writer's own name: the next write of that file removes it, and nothing else,
// whatever else a person named after the file (a backup of it, say).
TEST(DurableFile, TheNextWriteRemovesWhatACutWriteLeftBesideItAndNothingElse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.json"));
    const QString outside = dir.filePath(QStringLiteral("outside.txt"));
    QFile(outside).open(QIODevice::WriteOnly);
    const auto makeFile = [&](const QString& name) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1000, 'x'));
    };
    struct Entry {
        const char* name;
        const char* kind; // "file", "link", "folder", "others' file"
        bool leftover; // what a cut write left: removed
    };
    const Entry entries[] = {
        { ".kept.json.quellstay-new-Ab3xYz", "file", true },
        { ".kept.json.quellstay-new-000000", "file", true },
        // A person's files: six letters after the name are no sign of a writer's.
        { "kept.json.backup", "file", false },
        { "kept.json.Ab3xYz", "file", false },
        { "kept.json.damaged", "file", false },
        { "kept.json.quellstay-new-Ab3xYz", "file", false },
        { ".kept.json.quellstay-new-Ab3xY", "file", false },
        { ".kept.json.quellstay-new-Ab3x-z", "file", false },
        { ".kept.json.quellstay-new-Ab3xYzz", "file", false },
        { ".other.json.quellstay-new-Ab3xYz", "file", false },
        { ".kept.json.quellstay-new-Lnk123", "link", false },
        { ".kept.json.quellstay-new-Dir123", "folder", false },
        { ".kept.json.quellstay-new-Usr123", "others' file", false },
    };
    for (const Entry& entry : entries) {
        const QString name = QString::fromLatin1(entry.name);
        const QString kind = QString::fromLatin1(entry.kind);
        if (kind == QStringLiteral("link")) {
            ASSERT_TRUE(QFile::link(outside, dir.filePath(name)));
        } else if (kind == QStringLiteral("folder")) {
            ASSERT_TRUE(QDir().mkpath(dir.filePath(name)));
        } else {
            makeFile(name);
            // Only root can give a file away; the user's own would be swept.
            if (kind == QStringLiteral("others' file")
                && ::chown(QFile::encodeName(dir.filePath(name)).constData(), 65534, 65534) != 0) {
                QFile::remove(dir.filePath(name));
            }
        }
    }

    ASSERT_FALSE(DurableFile::replace(path, "new"));

    EXPECT_EQ(durableBytesOf(path), "new");
    EXPECT_TRUE(QFile::exists(outside));
    for (const Entry& entry : entries) {
        const QFileInfo info(dir.filePath(QString::fromLatin1(entry.name)));
        if (QString::fromLatin1(entry.kind) != QStringLiteral("others' file") || info.exists()) {
            EXPECT_EQ(info.exists() || info.isSymLink(), !entry.leftover) << entry.name;
        }
    }
}

// Writes of one file from several threads at once: none takes another's new file for one that a
// cut write left.
TEST(DurableFile, WritesOfOneFileAtOnceFromSeveralThreadsAllLand)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.json"));
    std::atomic<int> failures { 0 };
    std::vector<std::thread> writers;
    for (int writer = 0; writer < 4; ++writer) {
        writers.emplace_back([&, writer] {
            const QByteArray bytes(256 * 1024, char('a' + writer));
            for (int write = 0; write < 20; ++write) {
                if (DurableFile::replace(path, bytes)) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(durableBytesOf(path).size(), 256 * 1024);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("kept.json") });
}

} // namespace
} // namespace qst
