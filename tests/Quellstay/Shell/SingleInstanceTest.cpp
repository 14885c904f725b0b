#include "Quellstay/Shell/SingleInstance.h"

#include "Async.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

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
        // The same session: the first one's window comes forward.
        { "same session, same data", 1, 1, "handedOver" },
        { "same session, other data", 1, 2, "handedOver" },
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

} // namespace
} // namespace qst
