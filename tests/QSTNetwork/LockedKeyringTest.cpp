// The keychain over a real secret service whose keyring gets locked: a keyring that cannot be
// read is no sign-out. Runs against a keyring daemon of its own (PrivateKeyring.h), never the test
// session's.

#include "QSTNetwork/KeychainRepository.h"
#include "QSTNetwork/SecretServiceItemStore.h"

#include "Async.h"
#include "PrivateKeyring.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <future>

namespace qst {
namespace {

using Status = KeychainRepositoryProtocol::AccessTokenRead::Status;
using AccessTokenRead = KeychainRepositoryProtocol::AccessTokenRead;

constexpr const char* kMarker = "QST_PRIVATE_KEYRING";

const char* statusName(const AccessTokenRead& read)
{
    switch (read.status) {
    case Status::found:
        return "found";
    case Status::missing:
        return "missing";
    case Status::unreadable:
        return "unreadable";
    }
    return "?";
}

// Reads the token on a thread of its own while this one runs its event loop, where the prompter
// answers. Fails the test when the read has not returned within a generous bound.
AccessTokenRead readOffThisThread(KeychainRepository& keychain)
{
    std::future<AccessTokenRead> read
        = std::async(std::launch::async, [&keychain] { return keychain.readAccessToken(); });
    EXPECT_TRUE(test::waitUntil([&read] { return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        std::chrono::seconds(60)));
    return read.get();
}

// Waits until no given-up call to the secret service is still unanswered, so that the next read
// asks the service again.
void waitForAnswers()
{
    EXPECT_TRUE(
        test::waitUntil([] { return SecretServiceItemStore::unansweredCalls() == 0; }, std::chrono::seconds(60)));
}

class PrivateKeyring : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet(kMarker)) {
            GTEST_SKIP() << "runs on the bus of its own that LockedKeyring.* starts";
        }
        ASSERT_EQ(daemon.start().toStdString(), "");
        collection = daemon.defaultCollection();
        ASSERT_TRUE(prompter.start());
        ASSERT_TRUE(dir.isValid());
    }

    KeychainRepository repository()
    {
        return KeychainRepository(std::make_shared<SecretServiceItemStore>("QuellstayTest-locked"),
            "QuellstayTestGroup-locked", dir.filePath("deviceId"));
    }

    test::PrivateKeyringDaemon daemon;
    test::DismissingPrompter prompter;
    QString collection;
    QTemporaryDir dir;
};

TEST_F(PrivateKeyring, ALockedKeyringIsUnreadableAndOnlyAReadableOneWithoutTheItemIsEmpty)
{
    auto keychain = repository();

    // Unlocked, no item: no token, and nobody was asked anything.
    EXPECT_STREQ(statusName(readOffThisThread(keychain)), "missing");
    EXPECT_EQ(prompter.dismissed(), 0);

    // Unlocked, with the item: the token.
    keychain.saveAccessToken("token-1");
    const AccessTokenRead found = readOffThisThread(keychain);
    EXPECT_STREQ(statusName(found), "found");
    EXPECT_EQ(found.token, "token-1");

    // Locked with the item, and the unlock prompt dismissed: can't be read.
    ASSERT_TRUE(daemon.lock(collection));
    const AccessTokenRead locked = readOffThisThread(keychain);
    EXPECT_STREQ(statusName(locked), "unreadable");
    EXPECT_FALSE(locked.token.has_value());
    EXPECT_GE(prompter.dismissed(), 1);
    EXPECT_TRUE(daemon.isLocked(collection));
    waitForAnswers();

    // Without a prompter the daemon cannot ask at all: still can't be read.
    prompter.stop();
    EXPECT_STREQ(statusName(readOffThisThread(keychain)), "unreadable");
    waitForAnswers();
    ASSERT_TRUE(prompter.start());

    // The session was kept: unlocked again, the same token.
    ASSERT_TRUE(daemon.unlock(collection));
    const AccessTokenRead back = readOffThisThread(keychain);
    EXPECT_STREQ(statusName(back), "found");
    EXPECT_EQ(back.token, "token-1");

    // Locked without the item: can't be read either, as nothing can be said of a locked keyring.
    keychain.deleteAccessToken();
    EXPECT_STREQ(statusName(readOffThisThread(keychain)), "missing");
    ASSERT_TRUE(daemon.lock(collection));
    const int promptsBefore = prompter.dismissed();
    EXPECT_STREQ(statusName(readOffThisThread(keychain)), "unreadable");
    EXPECT_GT(prompter.dismissed(), promptsBefore);
    waitForAnswers();
}

TEST(LockedKeyring, IsUnreadableNotEmpty)
{
    const test::ChildTestRun run
        = test::runInPrivateSession(QStringLiteral("PrivateKeyring.*"), QString::fromLatin1(kMarker));
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << run.output.toStdString();
}

} // namespace
} // namespace qst
