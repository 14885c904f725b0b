#include "QSTShared/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace qst {
namespace {

unsigned mode(const QString& path)
{
    struct stat info { };
    return ::lstat(path.toLocal8Bit().constData(), &info) == 0 ? info.st_mode & 07777 : 0xFFFFu;
}

void make(const QString& path, unsigned fileMode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    ::chmod(path.toLocal8Bit().constData(), fileMode);
}

TEST(PrivateFolder, SecuresEveryFolderAndFileBelowButNothingALinkPointsTo)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("Quellstay");
    const QString outside = dir.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(root + "/Logs/old"));
    ASSERT_TRUE(QDir().mkpath(outside));
    make(root + "/buckets.json", 0644);
    make(root + "/Logs/quellstay.log", 0664);
    make(root + "/Logs/old/quellstay.log", 0600);
    make(outside + "/shared.txt", 0644);
    ::chmod(outside.toLocal8Bit().constData(), 0755);
    for (const QString& folder : { root, root + "/Logs", root + "/Logs/old" }) {
        ::chmod(folder.toLocal8Bit().constData(), 0755);
    }
    ASSERT_EQ(::symlink(outside.toLocal8Bit().constData(), (root + "/linked-folder").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink((outside + "/shared.txt").toLocal8Bit().constData(),
                  (root + "/linked-file").toLocal8Bit().constData()),
        0);

    PrivateFolder::secure(root);

    for (const QString& folder : { root, root + "/Logs", root + "/Logs/old" }) {
        EXPECT_EQ(mode(folder), 0700u) << folder.toStdString();
    }
    for (const QString& file :
        { root + "/buckets.json", root + "/Logs/quellstay.log", root + "/Logs/old/quellstay.log" }) {
        EXPECT_EQ(mode(file), 0600u) << file.toStdString();
    }
    // What the links point to is not the application's.
    EXPECT_EQ(mode(outside), 0755u);
    EXPECT_EQ(mode(outside + "/shared.txt"), 0644u);
}

TEST(PrivateFolder, MakesMissingFoldersPrivateAndLeavesWhatIsMissingAlone)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("share/Quellstay");
    EXPECT_TRUE(PrivateFolder::make(folder));
    EXPECT_EQ(mode(folder), 0700u);
    ::chmod(folder.toLocal8Bit().constData(), 0755);
    EXPECT_TRUE(PrivateFolder::make(folder));
    EXPECT_EQ(mode(folder), 0700u);

    PrivateFolder::secure(dir.filePath("absent"));
    EXPECT_FALSE(QFile::exists(dir.filePath("absent")));
    EXPECT_FALSE(PrivateFolder::secureFile(dir.filePath("absent.ini")));
    EXPECT_FALSE(PrivateFolder::make(QString()));
}

} // namespace
} // namespace qst
