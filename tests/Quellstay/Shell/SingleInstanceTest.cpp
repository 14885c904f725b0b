#include "Quellstay/Shell/SingleInstance.h"

#include "Async.h"
#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qst {
namespace {

using namespace std::chrono_literals;
using Claim = SingleInstance::Claim;

const char* claimName(Claim claim)
{
    switch (claim) {
    case Claim::primary:
        return "primary";
    case Claim::handedOver:
        return "handedOver";
    case Claim::handOverFailed:
        return "handOverFailed";
    case Claim::dataInUse:
        return "dataInUse";
    case Claim::unguarded:
        return "unguarded";
    }
    return "?";
}

// What qWarning() says while it lives.
class Warnings {
public:
    Warnings()
    {
        said().clear();
        previous_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { said() += text.toStdString() + "\n"; });
    }
    ~Warnings() { qInstallMessageHandler(previous_); }
    static std::string& said()
    {
        static std::string text;
        return text;
    }

private:
    QtMessageHandler previous_;
};

// Locks that a lock manager away refuses (a network home): no lock can be had, none is held.
int lockManagerAway(int, int)
{
    errno = ENOLCK;
    return -1;
}

// A network file system: its folders cannot be locked, its files can.
int foldersCannotBeLocked(int descriptor, int operation)
{
    struct stat status { };
    if (::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        errno = EBADF;
        return -1;
    }
    return ::flock(descriptor, operation);
}

// Two sessions' runtime folders and two data folders. Locks are per open file, so two instances
// in this one process stand for two processes.
class SingleInstanceTest : public ::testing::Test {
protected:
    QString runtime(int session) const { return root.filePath(QStringLiteral("runtime-%1").arg(session)); }
    QString data(int home) const { return root.filePath(QStringLiteral("home-%1/Quellstay").arg(home)); }

    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const int session : { 1, 2 }) {
            ASSERT_TRUE(QDir().mkpath(runtime(session)));
            QFile::setPermissions(
                runtime(session), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    }

    QTemporaryDir root;
};

TEST_F(SingleInstanceTest, ASecondStartHandsOverInItsSessionAndEndsInAnother)
{
    struct Case {
        const char* name;
        int session;
        int home;
        const char* expected;
    };
    const Case cases[] = {
        // The same session: the first one's window comes forward; another data folder's
        // application runs beside it.
        { "same session, same data", 1, 1, "handedOver" },
        { "same session, other data", 1, 2, "primary" },
        // Another login with the same home: the data are the first one's.
        { "other session, same data", 2, 1, "dataInUse" },
        { "other session, other data", 2, 2, "primary" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SingleInstance first(runtime(1), data(1));
        ASSERT_STREQ(claimName(first.claim()), "primary");
        int shown = 0;
        QObject::connect(&first, &SingleInstance::showRequested, [&shown] { ++shown; });

        SingleInstance second(runtime(c.session), data(c.home));
        // Never waits for the data's lock: a bound this long would show as a time-out.
        EXPECT_STREQ(claimName(second.claim(10min)), c.expected);
        if (std::string_view(c.expected) == "handedOver") {
            EXPECT_TRUE(test::waitUntil([&] { return shown == 1; }));
        } else if (std::string_view(c.expected) == "primary") {
            // Another data folder's second start hands over to the second, never to the first.
            int shownBySecond = 0;
            QObject::connect(&second, &SingleInstance::showRequested, [&shownBySecond] { ++shownBySecond; });
            SingleInstance again(runtime(c.session), data(c.home));
            EXPECT_STREQ(claimName(again.claim(10min)), "handedOver");
            EXPECT_TRUE(test::waitUntil([&] { return shownBySecond == 1; }));
            EXPECT_EQ(shown, 0);
        }
    }
}

TEST_F(SingleInstanceTest, TheDataLockGoesWithItsHolderAndLivesInTheDataFolder)
{
    auto first = std::make_unique<SingleInstance>(runtime(1), data(1));
    ASSERT_STREQ(claimName(first->claim()), "primary");
    // Made where missing, private to the user.
    EXPECT_EQ(first->dataLockPath(), data(1) + QStringLiteral("/quellstay.lock"));
    EXPECT_TRUE(QFileInfo::exists(first->dataLockPath()));
    EXPECT_EQ(QFileInfo(data(1)).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
        QFileDevice::Permissions());

    SingleInstance otherSession(runtime(2), data(1));
    EXPECT_STREQ(claimName(otherSession.claim()), "dataInUse");

    // The lock file stays behind; its lock does not.
    first.reset();
    SingleInstance next(runtime(2), data(1));
    EXPECT_STREQ(claimName(next.claim()), "primary");
}

TEST_F(SingleInstanceTest, WithoutADataFolderToLockItRunsUnguarded)
{
    QFile blocker(root.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    SingleInstance instance(runtime(1), blocker.fileName() + QStringLiteral("/Quellstay"));
    EXPECT_STREQ(claimName(instance.claim()), "unguarded");
}

// A data folder that cannot be written at launch (a read-only mount, a disk that turned read-only)
// is locked all the same: once it can be written again, a start from another session still finds
// it in use.
TEST_F(SingleInstanceTest, AFolderThatCannotBeWrittenAtLaunchIsLockedAllTheSame)
{
    test::SmallDisk disk(root.filePath(QStringLiteral("home-ro")), 256 * 1024);
    if (const auto reason = disk.unavailable()) {
        GTEST_SKIP() << *reason;
    }
    const QString data = disk.filePath(QStringLiteral("Quellstay"));
    ASSERT_TRUE(QDir().mkpath(data));
    QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(disk.setReadOnly(true));

    SingleInstance first(runtime(1), data);
    EXPECT_STREQ(claimName(first.claim()), "primary");

    ASSERT_TRUE(disk.setReadOnly(false));
    SingleInstance otherSession(runtime(2), data);
    EXPECT_STREQ(claimName(otherSession.claim()), "dataInUse");
}

// Only a lock that another process holds keeps a start out; a lock that cannot be had for another
// reason leaves it running, unguarded where nothing could be locked, with a warning that says why.
TEST_F(SingleInstanceTest, OnlyALockHeldByAnotherProcessKeepsAStartOut)
{
    struct Case {
        const char* name;
        SingleInstance::LockCall lockCall;
        const char* first;
        const char* second;
        const char* warning;
    };
    const Case cases[] = {
        { "the lock manager is away", lockManagerAway, "unguarded", "unguarded", "No locks available" },
        { "folders cannot be locked, files can", foldersCannotBeLocked, "primary", "dataInUse", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Warnings warnings;
        // The session's lock fails the same way: that is no process of this session to hand over
        // to, and nothing waits for one (the bound would end the wait).
        SingleInstance first(runtime(1), data(1));
        first.setLockCall(c.lockCall);
        EXPECT_STREQ(claimName(first.claim(30s)), c.first);

        SingleInstance otherSession(runtime(2), data(1));
        otherSession.setLockCall(c.lockCall);
        EXPECT_STREQ(claimName(otherSession.claim(30s)), c.second);
        if (std::strlen(c.warning) > 0) {
            EXPECT_NE(Warnings::said().find(c.warning), std::string::npos) << Warnings::said();
            EXPECT_NE(Warnings::said().find("another instance may use the data beside this one"), std::string::npos)
                << Warnings::said();
        } else {
            EXPECT_EQ(Warnings::said().find("another instance may use"), std::string::npos) << Warnings::said();
        }
    }
}

// A data folder that is a link to a folder of the user's (a folder moved to another disk): a start
// that reaches the folder through the link and one that reaches it by its own path lock the same
// folder.
TEST_F(SingleInstanceTest, ADataFolderThatIsALinkIsLockedAsTheFolderItNames)
{
    const QString moved = root.filePath(QStringLiteral("disk2/Quellstay"));
    ASSERT_TRUE(QDir().mkpath(moved));
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("home-1"))));
    ASSERT_TRUE(QFile::link(moved, data(1)));

    SingleInstance first(runtime(1), data(1));
    EXPECT_STREQ(claimName(first.claim()), "primary");
    EXPECT_TRUE(QFileInfo(data(1)).isSymLink());
    SingleInstance otherSession(runtime(2), moved);
    EXPECT_STREQ(claimName(otherSession.claim()), "dataInUse");

    // In the same session, a start by the other spelling (or by a link to the home's folder) is a
    // second start of the same folder: it hands over.
    int shown = 0;
    QObject::connect(&first, &SingleInstance::showRequested, [&shown] { ++shown; });
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("home-1")), root.filePath(QStringLiteral("home-link"))));
    for (const QString& spelling : { moved, root.filePath(QStringLiteral("home-link/Quellstay")),
             root.filePath(QStringLiteral("disk2/../home-1/./Quellstay")) }) {
        SCOPED_TRACE(spelling.toStdString());
        SingleInstance again(runtime(1), spelling);
        EXPECT_EQ(again.socketPath().toStdString(), first.socketPath().toStdString());
        const int before = shown;
        EXPECT_STREQ(claimName(again.claim(10min)), "handedOver");
        EXPECT_TRUE(test::waitUntil([&] { return shown == before + 1; }));
    }
}

} // namespace
} // namespace qst
