#include "QSTShared/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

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

// A folder of the application may be a link (a dotfiles manager, a folder moved to another disk):
// it is followed to a folder of the user's, which is used as it is, never changed; anything else
// in the folder's place is refused, and the refusal says why.
TEST(PrivateFolder, FollowsALinkToTheUsersOwnFolderAndRefusesAnythingElseSayingWhy)
{
    QTemporaryDir dir;
    const QString own = dir.filePath("disk2/Quellstay");
    ASSERT_TRUE(QDir().mkpath(own));
    ::chmod(own.toLocal8Bit().constData(), 0750);
    make(own + "/notes.txt", 0644);
    const QString file = dir.filePath("file");
    make(file, 0600);
    const QString others = dir.filePath("others");
    ASSERT_TRUE(QDir().mkpath(others));
    // Only root can give a folder away.
    const bool othersExist = ::chown(others.toLocal8Bit().constData(), 65534, 65534) == 0;

    struct Case {
        const char* name;
        QString target; // what the link names; empty: `path` itself stands in the folder's place
        QString path;
        int error;
        const char* says;
        bool needsOthers = false;
    };
    const Case cases[] = {
        { "a link to the user's own folder", own, {}, 0, "" },
        { "a link to another user's folder", others, {}, EACCES, "is a link to a folder of another user", true },
        { "a link to a file", file, {}, ENOTDIR, "is a link to something other than a folder" },
        { "a link to nothing", dir.filePath("missing"), {}, ENOENT, "which does not exist" },
        { "a file", {}, file, ENOTDIR, "is not a folder" },
        { "another user's folder", {}, others, EACCES, "is a folder of another user", true },
    };
    int links = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsOthers && !othersExist) {
            continue;
        }
        QString path = c.path;
        if (!c.target.isEmpty()) {
            path = dir.filePath(QStringLiteral("link-%1").arg(++links));
            ASSERT_EQ(::symlink(c.target.toLocal8Bit().constData(), path.toLocal8Bit().constData()), 0);
        }
        const auto problem = PrivateFolder::prepare(path);
        EXPECT_EQ(PrivateFolder::make(path), !problem);
        if (c.error == 0) {
            EXPECT_FALSE(problem) << problem->message.toStdString();
            continue;
        }
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->error, c.error);
        EXPECT_TRUE(problem->refused);
        EXPECT_TRUE(problem->message.contains(path)) << problem->message.toStdString();
        EXPECT_TRUE(problem->message.contains(QString::fromLatin1(c.says))) << problem->message.toStdString();
    }

    // The folder that the link names is the user's choice, and holds more than ours: neither it nor
    // what it holds changes, whichever way the application secures its folders.
    PrivateFolder::secure(dir.filePath("link-1"));
    EXPECT_EQ(mode(own), 0750u);
    EXPECT_EQ(mode(own + "/notes.txt"), 0644u);
}

// Whoever may change a link decides where the application writes: a chain of links is followed
// only while each link lies in a folder of the user's (or the system's), and nothing is made
// inside a refused folder, not even the folder asked for (the logs' folder inside the data folder).
TEST(PrivateFolder, JudgesAChainLinkByLinkAndMakesNothingInsideARefusedFolder)
{
    QTemporaryDir dir;
    const QString own = dir.filePath("disk2/Quellstay");
    ASSERT_TRUE(QDir().mkpath(own));
    const QString others = dir.filePath("others");
    ASSERT_TRUE(QDir().mkpath(others));
    const QString file = dir.filePath("file");
    make(file, 0600);
    const auto link = [&](const QString& target, const QString& at) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
    };
    // A link that lies in another user's folder, to the user's own folder; and one to that folder.
    link(own, others + "/middle");
    // Only root can give a folder away.
    if (::chown(QFile::encodeName(others).constData(), 65534, 65534) != 0) {
        GTEST_SKIP() << "no other user's folder can be made here";
    }

    struct Case {
        const char* name;
        QString target; // what the link at dir/<name> names
        int error; // 0: used
        QString says;
    };
    const Case cases[] = {
        { "own", own, 0, {} },
        { "relative", QStringLiteral("disk2/Quellstay"), 0, {} },
        { "through-own-link", dir.filePath("own"), 0, {} },
        { "through-others-link", others + "/middle", EACCES,
            QStringLiteral("leads through %1, a link that another user can change").arg(others + "/middle") },
        { "to-others", others, EACCES, QStringLiteral("is a link to a folder of another user") },
        { "dangling", dir.filePath("gone/Quellstay"), ENOENT, QStringLiteral("which does not exist") },
        { "to-file", file, ENOTDIR, QStringLiteral("is a link to something other than a folder") },
        { "loop", dir.filePath("loop-back"), ELOOP, QStringLiteral("is a chain of more than 40 links") },
    };
    link(dir.filePath("loop"), dir.filePath("loop-back"));
    for (const Case& c : cases) {
        link(c.target, dir.filePath(c.name));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(c.name);
        const auto problem = PrivateFolder::prepare(folder);
        if (c.error == 0) {
            EXPECT_FALSE(problem) << problem->message.toStdString();
            continue;
        }
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->error, c.error);
        EXPECT_TRUE(problem->refused);
        EXPECT_TRUE(problem->message.startsWith(folder + " ")) << problem->message.toStdString();
        EXPECT_TRUE(problem->message.contains(c.says)) << problem->message.toStdString();
        // The logs' folder inside it is refused for the same reason.
        const auto inside = PrivateFolder::prepare(folder + "/Logs");
        ASSERT_TRUE(inside);
        EXPECT_EQ(inside->message, problem->message);
    }
    // Inside a folder that can be used, it is made in the folder that the link names.
    EXPECT_FALSE(PrivateFolder::prepare(dir.filePath("through-own-link/Logs")));
    EXPECT_TRUE(QFileInfo(own + "/Logs").isDir());
    // Nothing was made where a refused link leads.
    EXPECT_FALSE(QFileInfo::exists(others + "/Logs"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("gone")));
    EXPECT_EQ(QDir(others).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList { "middle" });

    // A folder of another user in the place of the folder: nothing is made in it either.
    const auto inOthers = PrivateFolder::prepare(others + "/Quellstay/Logs");
    ASSERT_TRUE(inOthers);
    EXPECT_TRUE(inOthers->refused);
    EXPECT_EQ(inOthers->message, others + " is a folder of another user");
    EXPECT_FALSE(QFileInfo::exists(others + "/Quellstay"));
}

} // namespace
} // namespace qst
