// The keychain over a real secret service whose keyring gets locked: a keyring that cannot be
// read is no sign-out. Runs against a keyring daemon of its own (PrivateKeyring.h), never the test
// session's.

#include "QSTNetwork/KeychainRepository.h"
#include "QSTNetwork/SecretServiceItemStore.h"

#include "Async.h"
#include "PrivateKeyring.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <future>
#include <string>
#include <vector>

namespace qst {
namespace {

using Status = KeychainRepositoryProtocol::AccessTokenRead::Status;
using AccessTokenRead = KeychainRepositoryProtocol::AccessTokenRead;

using DeviceIdRead = KeychainRepositoryProtocol::DeviceIdRead;

constexpr const char* kMarker = "QST_PRIVATE_KEYRING";
constexpr const char* kNoServiceMarker = "QST_NO_SECRET_SERVICE";
constexpr const char* kDeviceId = "0c6a3f2e-8f7b-4a44-9d3e-5b2f1a9c7d10";

const char* statusName(const AccessTokenRead& read)
{
    switch (read.status) {
    case Status::found:
        return "found";
    case Status::missing:
        return "missing";
    case Status::locked:
        return "locked";
    case Status::unreadable:
        return "unreadable";
    }
    return "?";
}

const char* statusName(const DeviceIdRead& read)
{
    switch (read.status) {
    case DeviceIdRead::Status::found:
        return "found";
    case DeviceIdRead::Status::made:
        return "made";
    case DeviceIdRead::Status::locked:
        return "locked";
    case DeviceIdRead::Status::unreadable:
        return "unreadable";
    }
    return "?";
}

// Runs `read` on a thread of its own while this one runs its event loop, where the prompter
// answers. Fails the test when it has not returned within a generous bound.
template <typename Read> auto offThisThread(Read read)
{
    auto done = std::async(std::launch::async, std::move(read));
    EXPECT_TRUE(test::waitUntil([&done] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        std::chrono::seconds(60)));
    return done.get();
}

// The child test program ran and passed every test it was given, none skipped.
void expectChildPassed(const test::ChildTestRun& run)
{
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ]"))) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("[  SKIPPED ]"))) << run.output.toStdString();
}

AccessTokenRead readOffThisThread(KeychainRepository& keychain)
{
    return offThisThread([&keychain] { return keychain.readAccessToken(); });
}

DeviceIdRead establishOffThisThread(KeychainRepository& keychain)
{
    return offThisThread([&keychain] { return keychain.establishDeviceId(); });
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
            "QuellstayTestGroup-locked", dir.filePath("deviceId"), dir.path());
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
    EXPECT_STREQ(statusName(locked), "locked");
    EXPECT_FALSE(locked.token.has_value());
    // The read ends once the prompt shows; the person answers after.
    EXPECT_TRUE(test::waitUntil([&] { return prompter.dismissed() >= 1; }));
    EXPECT_TRUE(daemon.isLocked(collection));
    waitForAnswers();

    // Without a prompter the daemon cannot ask at all: still can't be read.
    prompter.stop();
    EXPECT_STREQ(statusName(readOffThisThread(keychain)), "locked");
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
    EXPECT_STREQ(statusName(readOffThisThread(keychain)), "locked");
    EXPECT_TRUE(test::waitUntil([&] { return prompter.dismissed() > promptsBefore; }));
    waitForAnswers();
}

// A device id and a session, stored before the keyring was locked; unlocks of the keyring counted
// by `heard`.
class LockedAtLaunch : public PrivateKeyring {
protected:
    void SetUp() override
    {
        PrivateKeyring::SetUp();
        if (IsSkipped()) {
            return;
        }
        watch = repository().watchKeyring([this] { ++heard; });
        ASSERT_TRUE(watch);
        auto keychain = repository();
        keychain.saveDeviceId(kDeviceId);
        keychain.saveAccessToken("token-1");
        ASSERT_TRUE(daemon.lock(collection));
    }

    void TearDown() override { watch.reset(); }

    // The keyring unlocked in the keyring manager: heard, and read as it was.
    void expectTheUnlockHeard(KeychainRepository& keychain)
    {
        const int heardBefore = heard;
        ASSERT_TRUE(daemon.unlock(collection));
        EXPECT_TRUE(test::waitUntil([&] { return heard > heardBefore; }, std::chrono::seconds(60)));
        waitForAnswers();
        const DeviceIdRead back = establishOffThisThread(keychain);
        EXPECT_STREQ(statusName(back), "found");
        EXPECT_EQ(back.deviceId, kDeviceId);
        EXPECT_EQ(readOffThisThread(keychain).token, "token-1");
        EXPECT_FALSE(QFile::exists(dir.filePath("deviceId")));
    }

    // The stores the token was saved in, as they are now, each read without a mark of an ended
    // session: "missing" for each when none holds a token.
    std::vector<std::string> tokenInEachStore()
    {
        using Outcome = KeychainItemStore::ItemRead::Outcome;
        const std::unique_ptr<KeychainItemStore> defaultStore
            = SecretServiceItemStore("QuellstayTest-locked").withFolder(QDir::cleanPath(dir.path()).toStdString());
        const std::unique_ptr<KeychainItemStore> sharedGroup
            = defaultStore->withAccessGroup("QuellstayTestGroup-locked");
        std::vector<std::string> found;
        KeychainItemStore* const stores[] = { defaultStore.get(), sharedGroup.get() };
        for (KeychainItemStore* store : stores) {
            const Outcome outcome = offThisThread([store] { return store->read("accessToken").outcome; });
            found.push_back(outcome == Outcome::missing ? "missing" : outcome == Outcome::found ? "found" : "unread");
        }
        return found;
    }

    // Logs out while the keyring is locked, then unlocks it and waits until that is heard.
    void logOutWhileLockedThenUnlock(KeychainRepository& loggingOut)
    {
        EXPECT_FALSE(offThisThread([&loggingOut] { return loggingOut.deleteAccessToken(); }));
        waitForAnswers();
        ASSERT_TRUE(daemon.unlock(collection));
        EXPECT_TRUE(test::waitUntil([&] { return heard > 0; }, std::chrono::seconds(60)));
        waitForAnswers();
    }

    std::atomic<int> heard { 0 };
    std::shared_ptr<void> watch;
};

TEST_F(LockedAtLaunch, AnUnlockIsHeardWhileItsPromptIsStillOpen)
{
    // The person has not answered the prompt yet: the read does not wait for them, and no device
    // id is made, nor read from anywhere else.
    prompter.setHolding(true);
    auto launch = repository();
    const DeviceIdRead waiting = establishOffThisThread(launch);
    EXPECT_STREQ(statusName(waiting), "locked");
    EXPECT_TRUE(waiting.deviceId.empty());
    EXPECT_TRUE(test::waitUntil([&] { return prompter.shown() == 1; }));
    // While that prompt is open, the next reads are locked at once, without a prompt of their own.
    EXPECT_STREQ(statusName(readOffThisThread(launch)), "locked");
    EXPECT_STREQ(statusName(establishOffThisThread(launch)), "locked");
    EXPECT_EQ(prompter.shown(), 1);
    EXPECT_EQ(launch.getDeviceId(), "");
    EXPECT_FALSE(QFile::exists(dir.filePath("deviceId")));

    expectTheUnlockHeard(launch);
}

TEST_F(LockedAtLaunch, AnUnlockIsHeardAfterItsPromptWasDismissed)
{
    auto launch = repository();
    EXPECT_STREQ(statusName(establishOffThisThread(launch)), "locked");
    EXPECT_TRUE(test::waitUntil([&] { return prompter.dismissed() == 1; }));
    waitForAnswers();
    EXPECT_STREQ(statusName(establishOffThisThread(launch)), "locked");

    expectTheUnlockHeard(launch);
}

TEST_F(LockedAtLaunch, ALogOutWhileItIsLockedEndsTheSessionForGood)
{
    // The log-out cannot remove the token from the locked keyring, and says so.
    auto loggingOut = repository();
    logOutWhileLockedThenUnlock(loggingOut);

    // The next launch resumes no session, and the token leaves every store on the way.
    auto nextLaunch = repository();
    EXPECT_STREQ(statusName(readOffThisThread(nextLaunch)), "missing");
    EXPECT_FALSE(nextLaunch.getAccessToken().has_value());
    EXPECT_EQ(tokenInEachStore(), (std::vector<std::string> { "missing", "missing" }))
        << "the token stayed in the keyring";

    // A sign-in after it keeps its own session.
    EXPECT_TRUE(nextLaunch.saveAccessToken("token-2"));
    auto launchAfterThat = repository();
    EXPECT_EQ(readOffThisThread(launchAfterThat).token, "token-2");
}

TEST_F(LockedAtLaunch, TheRetryAfterTheUnlockRemovesTheTokenFromEveryStore)
{
    auto session = repository();
    logOutWhileLockedThenUnlock(session);
    EXPECT_EQ(tokenInEachStore(), (std::vector<std::string> { "found", "found" }));

    // The retry of the same run, with no launch in between.
    EXPECT_TRUE(offThisThread([&session] { return session.retryAccessTokenRemoval(); }));
    EXPECT_EQ(tokenInEachStore(), (std::vector<std::string> { "missing", "missing" }))
        << "the token stayed in the keyring";
    EXPECT_FALSE(QFile::exists(dir.filePath("endedSession")));
}

// Each in a child of its own: the keyring library keeps the daemon it first talked to.
TEST(LockedKeyring, IsUnreadableNotEmpty)
{
    expectChildPassed(test::runInPrivateSession(
        QStringLiteral("PrivateKeyring.ALockedKeyringIsUnreadable*"), QString::fromLatin1(kMarker)));
}

TEST(LockedKeyring, ItsUnlockIsHeardWhileItsPromptIsOpen)
{
    expectChildPassed(test::runInPrivateSession(
        QStringLiteral("LockedAtLaunch.AnUnlockIsHeardWhileItsPromptIsStillOpen"), QString::fromLatin1(kMarker)));
}

TEST(LockedKeyring, ItsUnlockIsHeardAfterItsPromptWasDismissed)
{
    expectChildPassed(test::runInPrivateSession(
        QStringLiteral("LockedAtLaunch.AnUnlockIsHeardAfterItsPromptWasDismissed"), QString::fromLatin1(kMarker)));
}

TEST(LockedKeyring, ALogOutWhileItIsLockedEndsTheSessionForGood)
{
    expectChildPassed(test::runInPrivateSession(
        QStringLiteral("LockedAtLaunch.ALogOutWhileItIsLockedEndsTheSessionForGood"), QString::fromLatin1(kMarker)));
}

TEST(LockedKeyring, TheRetryAfterItsUnlockRemovesTheTokenFromEveryStore)
{
    expectChildPassed(
        test::runInPrivateSession(QStringLiteral("LockedAtLaunch.TheRetryAfterTheUnlockRemovesTheTokenFromEveryStore"),
            QString::fromLatin1(kMarker)));
}

// A session bus without any secret service.
TEST(NoSecretService, TheDeviceIdIsKeptInAFileAndTheTokenNowhere)
{
    if (!qEnvironmentVariableIsSet(kNoServiceMarker)) {
        GTEST_SKIP() << "runs on the bus of its own that LockedKeyring.* starts";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("Quellstay/deviceId");
    const auto repository = [&] {
        return KeychainRepository(std::make_shared<SecretServiceItemStore>("QuellstayTest-none"), "group", file);
    };

    auto first = repository();
    const DeviceIdRead made = first.establishDeviceId();
    EXPECT_STREQ(statusName(made), "made");
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll().toStdString(), made.deviceId);

    // The next launch: the same device.
    auto second = repository();
    const DeviceIdRead again = second.establishDeviceId();
    EXPECT_STREQ(statusName(again), "found");
    EXPECT_EQ(again.deviceId, made.deviceId);
    second.saveAccessToken("token-1");
    EXPECT_STREQ(statusName(second.readAccessToken()), "unreadable");
}

TEST(LockedKeyring, WithoutAnySecretServiceTheDeviceIdIsKeptInAFile)
{
    expectChildPassed(
        test::runInPrivateSession(QStringLiteral("NoSecretService.*"), QString::fromLatin1(kNoServiceMarker)));
}

} // namespace
} // namespace qst
