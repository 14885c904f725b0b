// libsecret (GLib) first: Qt's keyword macros would clash with its headers.
#include <libsecret/secret.h>

#include "QSTNetwork/KeychainRepository.h"
#include "QSTNetwork/SecretServiceItemStore.h"
#include "QSTShared/LogHub.h"

#include "Async.h"
#include "FileSizeLimit.h"
#include "InMemoryKeychainItemStore.h"
#include "SmallDisk.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QDBusVirtualObject>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <future>
#include <optional>

namespace qst {
namespace {

// The schema of SecretServiceItemStore, to look at its items from outside.
const SecretSchema* itemSchema()
{
    static const SecretSchema value = [] {
        SecretSchema created {};
        created.name = SecretServiceItemStore::kSchemaName.data();
        created.flags = SECRET_SCHEMA_NONE;
        created.attributes[0] = { "service", SECRET_SCHEMA_ATTRIBUTE_STRING };
        created.attributes[1] = { "account", SECRET_SCHEMA_ATTRIBUTE_STRING };
        created.attributes[2] = { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING };
        return created;
    }();
    return &value;
}

// How many items of the schema carry `service` and `account` (and the folder's mark `folder`, when
// given), asked of the secret service over D-Bus: a search through libsecret builds an item proxy
// for each item found, and gio leaves a few bytes behind for every proxy, which the sanitizer's leak
// check would count against this test.
int secretServiceItemCount(
    const std::string& service, const std::string& account, const std::optional<std::string>& folder = std::nullopt)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
        QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
        QStringLiteral("SearchItems"));
    static const QMetaType attributesType = qDBusRegisterMetaType<QMap<QString, QString>>();
    Q_UNUSED(attributesType);
    QMap<QString, QString> attributes {
        { QStringLiteral("xdg:schema"), QString::fromUtf8(SecretServiceItemStore::kSchemaName) },
        { QStringLiteral("service"), QString::fromStdString(service) },
        { QStringLiteral("account"), QString::fromStdString(account) },
    };
    if (folder) {
        attributes.insert(QString::fromUtf8(SecretServiceItemStore::kFolderAttribute), QString::fromStdString(*folder));
    }
    call << QVariant::fromValue(attributes);
    QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>> found
        = QDBusConnection::sessionBus().asyncCall(call);
    found.waitForFinished();
    if (found.isError()) {
        ADD_FAILURE() << found.error().message().toStdString();
        return -1;
    }
    // Unlocked and locked items.
    return static_cast<int>(found.argumentAt<0>().size() + found.argumentAt<1>().size());
}

void clearSecretService(const std::string& service)
{
    GError* error = nullptr;
    secret_password_clear_sync(itemSchema(), nullptr, &error, "service", service.c_str(), nullptr);
    if (error) {
        g_error_free(error);
    }
}

// Whether an unlocked secret service answers on this session bus. Without a session bus nothing
// is tried, so that no bus is launched on the developer's desktop.
bool secretServiceAnswers()
{
    static const bool answers = [] {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            return false;
        }
        SecretServiceItemStore probe(
            "QuellstayTest-probe-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
        const bool written = probe.setString("probe", "value");
        const bool read = probe.getString("probe") == std::optional<std::string>("value");
        probe.deleteItem("probe");
        return written && read;
    }();
    return answers;
}

class CapturingSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::string text()
    {
        const std::lock_guard lock(mutex_);
        return text_;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& record) override
    {
        text_.append(record.payload.data(), record.payload.size());
        text_ += '\n';
    }
    void flush_() override { }

private:
    std::string text_;
};

enum class Backend { memory, secretService };

// Every case runs on the in-memory store and on the real Secret Service of the test session
// (scripts/test starts gnome-keyring); items of the real one use names of this test run only.
class KeychainRepositoryTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        const std::string run = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        group = "QuellstayTestGroup-" + run;
        if (GetParam() == Backend::secretService) {
            if (!secretServiceAnswers()) {
                if (!qEnvironmentVariableIsEmpty("QST_TEST_SESSION")) {
                    FAIL() << "the test session has no unlocked Secret Service";
                }
                GTEST_SKIP() << "No unlocked Secret Service on this session bus; run the tests through scripts/test, "
                                "which starts gnome-keyring";
            }
            service = "QuellstayTest-" + run;
            store = std::make_shared<SecretServiceItemStore>(service);
        } else {
            memory = std::make_shared<test::InMemoryKeychainItemStore::Keychain>();
            store = std::make_shared<test::InMemoryKeychainItemStore>(memory);
        }
        ASSERT_TRUE(dir.isValid());
    }

    void TearDown() override
    {
        if (GetParam() == Backend::secretService && !service.empty()) {
            clearSecretService(service);
            clearSecretService(group);
        }
    }

    QString deviceIdFile() const { return dir.path() + "/Quellstay/deviceId"; }
    // The data folder whose session the repository keeps.
    QString dataFolder() const { return dir.path() + "/Quellstay"; }

    KeychainRepository repository() const { return KeychainRepository(store, group, deviceIdFile(), dataFolder()); }

    // A new store object over the same keychain, as another part of the application makes one.
    std::shared_ptr<KeychainItemStore> freshStore() const
    {
        if (GetParam() == Backend::secretService) {
            return std::make_shared<SecretServiceItemStore>(service);
        }
        return std::make_shared<test::InMemoryKeychainItemStore>(memory);
    }

    // How many items of `account` the keychain holds, whatever folder they are of.
    int itemCount(bool sharedGroup, const std::string& account) const
    {
        if (GetParam() == Backend::secretService) {
            return secretServiceItemCount(sharedGroup ? group : service, account);
        }
        const std::lock_guard lock(memory->mutex);
        return static_cast<int>(std::count_if(memory->items.begin(), memory->items.end(), [&](const auto& item) {
            return std::get<0>(item.first) == (sharedGroup ? group : "") && std::get<2>(item.first) == account;
        }));
    }

    QTemporaryDir dir;
    std::string service;
    std::string group;
    std::shared_ptr<test::InMemoryKeychainItemStore::Keychain> memory;
    std::shared_ptr<KeychainItemStore> store;
};

TEST_P(KeychainRepositoryTest, DeviceIdIsEmptyUntilSavedAndOutlivesTheAccessToken)
{
    auto keychain = repository();
    EXPECT_EQ(keychain.getDeviceId(), "");
    keychain.saveDeviceId("0c6a3f2e-8f7b-4a44-9d3e-5b2f1a9c7d10");
    keychain.saveAccessToken("token-1");
    keychain.deleteAccessToken();
    EXPECT_EQ(keychain.getDeviceId(), "0c6a3f2e-8f7b-4a44-9d3e-5b2f1a9c7d10");
    EXPECT_EQ(
        KeychainRepository(freshStore(), group, deviceIdFile()).getDeviceId(), "0c6a3f2e-8f7b-4a44-9d3e-5b2f1a9c7d10");
    // Kept in the keychain, so no fallback file.
    EXPECT_FALSE(QFile::exists(deviceIdFile()));
}

TEST_P(KeychainRepositoryTest, AccessTokenIsOneItemInEachStoreAndDeletedFromBoth)
{
    auto keychain = repository();
    EXPECT_FALSE(keychain.getAccessToken().has_value());

    keychain.saveAccessToken("first-token");
    keychain.saveAccessToken("second-token");
    EXPECT_EQ(keychain.getAccessToken(), "second-token");
    EXPECT_EQ(itemCount(false, "accessToken"), 1);
    EXPECT_EQ(itemCount(true, "accessToken"), 1);
    EXPECT_EQ(keychain.sessionKeychain().withAccessGroup(group)->getString("accessToken"), "second-token");
    EXPECT_EQ(KeychainRepository(freshStore(), group, deviceIdFile(), dataFolder()).getAccessToken(), "second-token");

    keychain.deleteAccessToken();
    EXPECT_FALSE(keychain.getAccessToken().has_value());
    EXPECT_EQ(itemCount(false, "accessToken"), 0);
    EXPECT_EQ(itemCount(true, "accessToken"), 0);
    // Deleting what is not there is no failure.
    keychain.deleteAccessToken();
}

TEST_P(KeychainRepositoryTest, FlagsAreOneByte)
{
    auto keychain = repository();
    EXPECT_FALSE(keychain.getFirstLaunch().has_value());
    EXPECT_FALSE(keychain.getShouldTrackChangeScreen().has_value());

    keychain.setFirstLaunch(true);
    keychain.setShouldTrackChangeScreen(false);
    EXPECT_EQ(keychain.getFirstLaunch(), true);
    EXPECT_EQ(keychain.getShouldTrackChangeScreen(), false);
    EXPECT_EQ(store->data("firstLaunch"), QByteArray("\x01", 1));
    EXPECT_EQ(store->data("shouldTrackChangeScreen"), QByteArray("\x00", 1));

    struct Case {
        QByteArray bytes;
        std::optional<bool> read;
    };
    for (const Case& c : { Case { QByteArray("\x02", 1), false }, Case { QByteArray(), std::nullopt },
             Case { QByteArray("\x01\x00", 2), true }, Case { QByteArray("1"), false } }) {
        ASSERT_TRUE(store->setData("firstLaunch", c.bytes));
        EXPECT_EQ(keychain.getFirstLaunch(), c.read) << c.bytes.toHex().toStdString();
    }
}

TEST_P(KeychainRepositoryTest, TextsThatAreNotUtf8ReadAsMissing)
{
    auto keychain = repository();
    ASSERT_TRUE(keychain.sessionKeychain().setData("accessToken", QByteArray("\xff\xfe token")));
    EXPECT_FALSE(keychain.getAccessToken().has_value());
    ASSERT_TRUE(keychain.sessionKeychain().setData("accessToken", QByteArray("tökén")));
    EXPECT_EQ(keychain.getAccessToken(), "tökén");
}

TEST_P(KeychainRepositoryTest, SetValueAndDeleteValueWorkOnTheSharedGroupOnly)
{
    auto keychain = repository();
    keychain.saveDeviceId("device-1");
    keychain.setValue("deviceId", "shared-device");
    EXPECT_EQ(store->withAccessGroup(group)->getString("deviceId"), "shared-device");
    EXPECT_EQ(keychain.getDeviceId(), "device-1");

    keychain.deleteValue(KeyChainKey::deviceId);
    EXPECT_FALSE(store->withAccessGroup(group)->getString("deviceId").has_value());
    EXPECT_EQ(keychain.getDeviceId(), "device-1");
}

TEST_P(KeychainRepositoryTest, ReadingTheTokenTellsAStoredOneFromNone)
{
    using Status = KeychainRepositoryProtocol::AccessTokenRead::Status;
    auto keychain = repository();
    EXPECT_EQ(keychain.readAccessToken().status, Status::missing);
    keychain.saveAccessToken("token-1");
    const auto read = keychain.readAccessToken();
    EXPECT_EQ(read.status, Status::found);
    EXPECT_EQ(read.token, "token-1");
    ASSERT_TRUE(keychain.sessionKeychain().setData("accessToken", QByteArray("\xff\xfe token")));
    EXPECT_EQ(keychain.readAccessToken().status, Status::missing);
    keychain.deleteAccessToken();
    EXPECT_EQ(keychain.readAccessToken().status, Status::missing);
}

// Two data folders of one user (another HOME) in the one keyring: each keeps a session of its own,
// which the other neither reads nor replaces nor removes.
TEST_P(KeychainRepositoryTest, EachDataFolderKeepsASessionOfItsOwn)
{
    auto first = repository();
    const QString otherFolder = dir.path() + "/other/Quellstay";
    KeychainRepository second(freshStore(), group, otherFolder + "/deviceId", otherFolder);
    ASSERT_TRUE(first.saveAccessToken("token-a"));
    ASSERT_TRUE(second.saveAccessToken("token-b"));
    EXPECT_EQ(first.getAccessToken(), "token-a");
    EXPECT_EQ(second.readAccessToken().token, "token-b");
    EXPECT_EQ(itemCount(false, "accessToken"), 2);
    EXPECT_EQ(itemCount(true, "accessToken"), 2);
    EXPECT_FALSE(store->getString("accessToken").has_value()) << "a folder's token reads as one of no folder";

    EXPECT_TRUE(second.deleteAccessToken());
    EXPECT_FALSE(second.getAccessToken().has_value());
    EXPECT_EQ(first.getAccessToken(), "token-a");
    EXPECT_EQ(itemCount(false, "accessToken"), 1);
    EXPECT_EQ(itemCount(true, "accessToken"), 1);
}

// A folder that keeps an account reads the earlier version's token without taking it: the items
// stay where they are, for another folder, until the folder takes it (the service having named its
// account); a token that the earlier item no longer holds, or a folder that has one of its own by
// then, takes nothing.
TEST_P(KeychainRepositoryTest, AnEarlierVersionsTokenReadWithoutTakingItStaysUntilTaken)
{
    if (GetParam() == Backend::secretService) {
        clearSecretService(service);
        clearSecretService(group);
    }
    ASSERT_TRUE(store->setString("accessToken", "earlier-token"));
    ASSERT_TRUE(store->withAccessGroup(group)->setString("accessToken", "earlier-token"));
    auto keychain = repository();

    const auto read = keychain.readAccessToken(false);
    EXPECT_EQ(read.status, KeychainRepositoryProtocol::AccessTokenRead::Status::found);
    EXPECT_EQ(read.token, "earlier-token");
    EXPECT_TRUE(read.unmarked);
    EXPECT_EQ(store->getString("accessToken"), "earlier-token") << "the earlier item was taken";
    EXPECT_FALSE(keychain.sessionKeychain().getString("accessToken").has_value());
    const QString otherFolder = dir.path() + "/other/Quellstay";
    EXPECT_TRUE(KeychainRepository(freshStore(), group, otherFolder + "/deviceId", otherFolder)
                    .readAccessToken(false)
                    .unmarked);

    EXPECT_FALSE(keychain.takeUnmarkedToken("another-token")) << "took a token the earlier item does not hold";
    EXPECT_EQ(store->getString("accessToken"), "earlier-token");
    EXPECT_TRUE(keychain.takeUnmarkedToken("earlier-token"));
    EXPECT_FALSE(store->getString("accessToken").has_value());
    EXPECT_FALSE(store->withAccessGroup(group)->getString("accessToken").has_value());
    const auto own = keychain.readAccessToken(false);
    EXPECT_EQ(own.token, "earlier-token");
    EXPECT_FALSE(own.unmarked);
    EXPECT_EQ(keychain.sessionKeychain().withAccessGroup(group)->getString("accessToken"), "earlier-token");

    // Once the folder keeps a session of its own, an earlier item is left alone.
    ASSERT_TRUE(store->setString("accessToken", "later-earlier-token"));
    ASSERT_TRUE(keychain.saveAccessToken("own-token"));
    EXPECT_FALSE(keychain.takeUnmarkedToken("later-earlier-token"));
    EXPECT_EQ(keychain.getAccessToken(), "own-token");
}

// The token that an earlier version kept for every data folder (an item without a folder's mark,
// and its copy in the shared access group): a folder that holds no token of its own takes it as its
// own at its first read, and the earlier items go; a folder with a token of its own leaves them for
// another; where a log-out here was marked as ended, it is that session's token, and goes unused,
// also where the keychain takes no write (a keychain in memory only).
TEST_P(KeychainRepositoryTest, AnEarlierVersionsTokenIsTakenByTheFirstFolderWithoutOneOfItsOwn)
{
    struct Case {
        const char* name;
        std::optional<std::string> own;
        bool endedHere;
        std::optional<std::string> read;
        bool earlierStays;
        bool writesRefused = false;
    };
    const QString ended = QFileInfo(deviceIdFile()).absolutePath() + "/endedSession";
    for (const Case& item : {
             Case { "a folder with a token of its own", "own-token", false, "own-token", true },
             Case { "a folder without", std::nullopt, false, "earlier-token", false },
             Case { "a folder whose log-out was marked as ended", std::nullopt, true, std::nullopt, false },
             Case { "the same, where no write is taken", std::nullopt, true, std::nullopt, false, true },
         }) {
        SCOPED_TRACE(item.name);
        if (GetParam() == Backend::secretService) {
            if (item.writesRefused) {
                continue;
            }
            clearSecretService(service);
            clearSecretService(group);
        } else {
            memory->items.clear();
            memory->writesRefused = false;
        }
        QFile::remove(ended);
        // The earlier items first: the secret service replaces, on a write of an item of no
        // folder, an item of a folder with the same key as well.
        ASSERT_TRUE(store->setString("accessToken", "earlier-token"));
        ASSERT_TRUE(store->withAccessGroup(group)->setString("accessToken", "earlier-token"));
        auto keychain = repository();
        if (item.own) {
            ASSERT_TRUE(keychain.saveAccessToken(*item.own));
        }
        if (item.endedHere) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(ended).absolutePath()));
            QFile mark(ended);
            ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
        }
        if (item.writesRefused) {
            memory->writesRefused = true;
        }

        EXPECT_EQ(keychain.readAccessToken().token, item.read);
        EXPECT_EQ(store->getString("accessToken").has_value(), item.earlierStays);
        EXPECT_EQ(store->withAccessGroup(group)->getString("accessToken").has_value(), item.earlierStays);
        EXPECT_EQ(keychain.sessionKeychain().withAccessGroup(group)->getString("accessToken"), item.read);
        EXPECT_FALSE(QFile::exists(ended));
        // What the folder took is its own from now on.
        EXPECT_EQ(KeychainRepository(freshStore(), group, deviceIdFile(), dataFolder()).getAccessToken(), item.read);
        const QString otherFolder = dir.path() + "/other/Quellstay";
        EXPECT_EQ(KeychainRepository(freshStore(), group, otherFolder + "/deviceId", otherFolder).getAccessToken(),
            item.earlierStays ? std::optional<std::string>("earlier-token") : std::nullopt);
    }
}

// A log-out ends every copy of the session that the folder could take: where the earlier version's
// item of no folder is still there beside the folder's own (the keyring refused its removal when
// the folder took it), it goes too, so that the next start of the folder, with no account kept,
// finds no session; one that holds another folder's token stays for that folder.
TEST_P(KeychainRepositoryTest, ALogOutEndsTheEarlierVersionsCopyOfItsSession)
{
    struct Case {
        const char* name;
        std::string earlier;
        std::optional<std::string> own;
        bool earlierStays;
    };
    for (const Case& item : {
             Case { "a copy of the folder's session", "session-token", "session-token", false },
             Case { "the session used from it, the folder holding none", "session-token", std::nullopt, false },
             Case { "another folder's session", "other-token", "session-token", true },
         }) {
        SCOPED_TRACE(item.name);
        if (GetParam() == Backend::secretService) {
            clearSecretService(service);
            clearSecretService(group);
        } else {
            memory->items.clear();
        }
        // The earlier items first: a write of an item of no folder replaces a folder's as well.
        ASSERT_TRUE(store->setString("accessToken", item.earlier));
        ASSERT_TRUE(store->withAccessGroup(group)->setString("accessToken", item.earlier));
        auto keychain = repository();
        if (item.own) {
            ASSERT_TRUE(keychain.sessionKeychain().setString("accessToken", *item.own));
        }

        EXPECT_TRUE(keychain.deleteAccessToken());
        EXPECT_EQ(store->getString("accessToken").has_value(), item.earlierStays);
        EXPECT_EQ(store->withAccessGroup(group)->getString("accessToken").has_value(), item.earlierStays);
        EXPECT_FALSE(keychain.sessionKeychain().getString("accessToken").has_value());
        if (!item.earlierStays) {
            // The next start finds no session to take.
            EXPECT_FALSE(KeychainRepository(freshStore(), group, deviceIdFile(), dataFolder()).readAccessToken().token)
                << "the logged-out session came back";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, KeychainRepositoryTest, ::testing::Values(Backend::memory, Backend::secretService),
    [](const auto& info) { return info.param == Backend::memory ? "memory" : "secretService"; });

TEST(SecretServiceItemStore, ItemsCarryTheServiceAndTheKeyAsAccount)
{
    if (!secretServiceAnswers()) {
        GTEST_SKIP() << "No unlocked Secret Service on this session bus; run the tests through scripts/test";
    }
    const std::string service = "QuellstayTest-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    SecretServiceItemStore store(service, "prefix.");
    ASSERT_TRUE(store.setString("key", "value"));
    EXPECT_EQ(secretServiceItemCount(service, "prefix.key"), 1);
    EXPECT_EQ(store.withAccessGroup("QuellstayTestGroup")->getString("key"), std::nullopt);
    EXPECT_EQ(store.itemService(), service);
    EXPECT_EQ(dynamic_cast<SecretServiceItemStore&>(*store.withAccessGroup("Group-x")).itemService(), "Group-x");
    clearSecretService(service);
    EXPECT_FALSE(store.getString("key").has_value());
}

// Takes every call and never answers, as a secret service that hangs while it starts: calls to
// it fail only with the bus's time-out (25 s).
class SilentObject final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override
    {
        ++calls;
        return true;
    }

    // How many calls reached it.
    std::atomic<int> calls { 0 };
};

// The secret service's name on this process's session bus, held by `silent` through a connection
// of its own named `connectionName`.
void ownTheSecretServiceName(SilentObject& silent, const QString& connectionName)
{
    QDBusConnection owner = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
    ASSERT_TRUE(owner.registerService(QStringLiteral("org.freedesktop.secrets")));
    ASSERT_TRUE(owner.registerVirtualObject(QStringLiteral("/"), &silent, QDBusConnection::SubPath));
}

// Runs the tests of this program that match `filter` in a child program on a session bus of its
// own, with `marker` set: the keyring library keeps its bus for the process.
void expectPassesOnABusOfItsOwn(const QString& marker, const QString& filter)
{
    const QString runner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    if (runner.isEmpty()) {
        GTEST_SKIP() << "no dbus-run-session to start a session bus with";
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(marker, QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(runner,
        { QStringLiteral("--"), QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + filter });
    ASSERT_TRUE(child.waitForFinished(100'000)) << child.readAll().toStdString();
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// The secret service's name on a session bus of its own, held by an object that never answers.
// Runs in a child test program (see below): the keyring library keeps its bus for the process.
TEST(SilentSecretService, CallsAreGivenUpWithinTheBoundAndNotQueuedBehindAnUnansweredOne)
{
    if (!qEnvironmentVariableIsSet("QST_SILENT_SECRET_SERVICE")) {
        GTEST_SKIP() << "runs in the bus of its own that the case below starts";
    }
    using Outcome = KeychainItemStore::ItemRead::Outcome;
    const QString connectionName = QStringLiteral("silent-secret-service");
    SilentObject silent;
    ASSERT_NO_FATAL_FAILURE(ownTheSecretServiceName(silent, connectionName));
    auto store = std::make_shared<SecretServiceItemStore>("QuellstayTest-silent");

    // The first call waits for the bound, not for the bus's time-out, and says the keychain is
    // unavailable rather than empty.
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(store->read("accessToken").outcome, Outcome::unavailable);
    EXPECT_LT(elapsed.elapsed(), 15'000);
    EXPECT_EQ(SecretServiceItemStore::unansweredCalls(), 1);

    // While that call is unanswered, the next ones fail at once instead of waiting behind it.
    QTemporaryDir dir;
    KeychainRepository keychain(store, "QuellstayTestGroup-silent", dir.filePath("deviceId"));
    elapsed.restart();
    EXPECT_EQ(keychain.readAccessToken().status, KeychainRepositoryProtocol::AccessTokenRead::Status::unreadable);
    EXPECT_FALSE(keychain.getAccessToken().has_value());
    EXPECT_FALSE(store->setString("accessToken", "token"));
    EXPECT_FALSE(store->deleteItem("accessToken"));
    EXPECT_LT(elapsed.elapsed(), SecretServiceItemStore::kAnswerBound.count());

    // The name goes: the bus fails the waiting call, and later calls ask the service again.
    QDBusConnection::disconnectFromBus(connectionName);
    EXPECT_TRUE(
        test::waitUntil([] { return SecretServiceItemStore::unansweredCalls() == 0; }, std::chrono::seconds(60)));
}

TEST(SecretServiceItemStore, ASecretServiceThatNeverAnswersIsGivenUpWithinTheBound)
{
    expectPassesOnABusOfItsOwn(QStringLiteral("QST_SILENT_SECRET_SERVICE"), QStringLiteral("SilentSecretService.*"));
}

// The application quits while a call (a sign-in's save) waits for a secret service that does not
// answer: the call is given up then, not at the bound, and every later call is refused without
// being sent, also once no given-up call waits any more. Runs in a child test program (see below):
// the quit is for the rest of the process.
TEST(SilentSecretServiceAtQuit, AWaitingCallIsGivenUpAndNoLaterOneIsSent)
{
    if (!qEnvironmentVariableIsSet("QST_SILENT_SECRET_SERVICE_AT_QUIT")) {
        GTEST_SKIP() << "runs in the bus of its own that the case below starts";
    }
    const std::string quitting = "Quellstay quits before the secret service answered";
    auto log = std::make_shared<CapturingSink>();
    LogHub::shared().addSink(log);
    const QString connectionName = QStringLiteral("silent-secret-service");
    SilentObject silent;
    ASSERT_NO_FATAL_FAILURE(ownTheSecretServiceName(silent, connectionName));
    auto store = std::make_shared<SecretServiceItemStore>("QuellstayTest-quit");

    // The save waits on a thread of its own, as on the keychain writer's: its call has reached the
    // secret service, which does not answer.
    auto save = std::async(std::launch::async, [&store] { return store->setString("accessToken", "token"); });
    ASSERT_TRUE(test::waitUntil([&silent] { return silent.calls > 0; }));
    SecretServiceItemStore::giveUpAtQuit();
    ASSERT_TRUE(
        test::waitUntil([&save] { return save.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_FALSE(save.get());
    LogHub::shared().flush();
    EXPECT_NE(log->text().find("could not save the item \"accessToken\" of \"QuellstayTest-quit\" in the Secret "
                               "Service: "
                  + quitting),
        std::string::npos)
        << log->text();
    EXPECT_EQ(log->text().find("no answer within"), std::string::npos) << "the save waited for the bound";

    // The name goes: the given-up call fails, and nothing waits any more. Later calls are refused
    // all the same, without a word to the bus.
    QDBusConnection::disconnectFromBus(connectionName);
    ASSERT_TRUE(
        test::waitUntil([] { return SecretServiceItemStore::unansweredCalls() == 0; }, std::chrono::seconds(60)));
    EXPECT_EQ(store->read("accessToken").outcome, KeychainItemStore::ItemRead::Outcome::unavailable);
    EXPECT_FALSE(store->deleteItem("accessToken"));
    LogHub::shared().flush();
    for (const char* action : { "read", "delete" }) {
        EXPECT_NE(log->text().find(std::string("could not ") + action
                      + " the item \"accessToken\" of \"QuellstayTest-quit\" in the Secret Service: " + quitting),
            std::string::npos)
            << action << ":\n"
            << log->text();
    }
    LogHub::shared().removeSink(log);
}

TEST(SecretServiceItemStore, AQuitGivesUpTheCallsThatWaitForASecretServiceThatDoesNotAnswer)
{
    expectPassesOnABusOfItsOwn(
        QStringLiteral("QST_SILENT_SECRET_SERVICE_AT_QUIT"), QStringLiteral("SilentSecretServiceAtQuit.*"));
}

// A store of no folder reads and removes only the items without a folder's mark; a store of a
// folder only that folder's. A search by service and account alone, as `secret-tool` makes it,
// finds them all.
TEST(SecretServiceItemStore, AStoreReachesOnlyTheItemsOfItsFolder)
{
    using Outcome = KeychainItemStore::ItemRead::Outcome;
    if (!secretServiceAnswers()) {
        GTEST_SKIP() << "No unlocked Secret Service on this session bus; run the tests through scripts/test";
    }
    const std::string service = "QuellstayTest-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    SecretServiceItemStore noFolder(service);
    const auto folder = noFolder.withFolder("/home/a/.local/share/Quellstay");
    ASSERT_TRUE(noFolder.setString("key", "of no folder"));
    ASSERT_TRUE(folder->setString("key", "the folder's"));
    EXPECT_EQ(secretServiceItemCount(service, "key"), 2);
    EXPECT_EQ(noFolder.getString("key"), "of no folder");
    EXPECT_EQ(folder->getString("key"), "the folder's");
    EXPECT_EQ(folder->withAccessGroup("Group-x")->folder(), folder->folder());
    EXPECT_EQ(noFolder.withFolder("/home/b/.local/share/Quellstay")->read("key").outcome, Outcome::missing);

    EXPECT_TRUE(noFolder.deleteItem("key"));
    EXPECT_EQ(noFolder.read("key").outcome, Outcome::missing);
    EXPECT_EQ(folder->getString("key"), "the folder's");
    EXPECT_TRUE(folder->deleteItem("key"));
    EXPECT_EQ(secretServiceItemCount(service, "key"), 0);
    clearSecretService(service);
}

// One data folder reached by two spellings (a link to the home's folder, another XDG_DATA_HOME
// that leads to it): its session is marked with the folder as the system resolves it, whichever
// spelling the repository was given, and an item marked with another spelling of it (as an earlier
// version marked it, with the path as written) is the folder's: read, kept under the resolved mark
// from then on, and removed by a log-out. Another folder's item is never taken.
TEST(SecretServiceItemStore, AFolderReachedByAnotherSpellingIsOneFolder)
{
    if (!secretServiceAnswers()) {
        GTEST_SKIP() << "No unlocked Secret Service on this session bus; run the tests through scripts/test";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString real = QFileInfo(dir.path()).canonicalFilePath() + "/var/home/Quellstay";
    const QString other = QFileInfo(dir.path()).canonicalFilePath() + "/var/other/Quellstay";
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(QFile::link(dir.path() + "/var/home", dir.path() + "/home"));
    const QString linked = dir.path() + "/home/Quellstay";
    const std::string group = "QuellstayTestGroup-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    const std::string key = "accessToken";

    struct Case {
        const char* name;
        // The spelling the earlier item was marked with, and the one the repository is given.
        QString marked;
        QString given;
    };
    for (const Case& c : {
             Case { "marked through the link, started through it", linked, linked },
             Case { "marked through the link, started by the resolved path", linked, real },
             Case { "marked by the resolved path, started through the link", real, linked },
             Case {
                 "marked with dots, started through the link", dir.path() + "/var/other/../home/./Quellstay", linked },
         }) {
        SCOPED_TRACE(c.name);
        const std::string service = "QuellstayTest-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        SecretServiceItemStore keyring(service);
        // The other folder's session, and the folder's own as an earlier version marked it.
        ASSERT_TRUE(keyring.withFolder(other.toStdString())->setString(key, "other-token"));
        ASSERT_TRUE(keyring.withFolder(c.marked.toStdString())->setString(key, "own-token"));

        KeychainRepository repository(
            std::make_shared<SecretServiceItemStore>(service), group, c.given + "/deviceId", c.given);
        EXPECT_EQ(repository.sessionKeychain().folder(), real.toStdString());
        EXPECT_EQ(repository.getAccessToken(), "own-token");
        // Kept under the resolved mark from now on; the other folder's stays its own.
        EXPECT_EQ(secretServiceItemCount(service, key, real.toStdString()), 1);
        EXPECT_EQ(secretServiceItemCount(service, key), 2);
        EXPECT_EQ(keyring.withFolder(other.toStdString())->getString(key), "other-token");
        // Read again, as every spelling reads it.
        for (const QString& spelling : { linked, real }) {
            KeychainRepository again(
                std::make_shared<SecretServiceItemStore>(service), group, spelling + "/deviceId", spelling);
            EXPECT_EQ(again.getAccessToken(), "own-token") << spelling.toStdString();
        }

        // A log-out removes the folder's items under every spelling, and no other folder's.
        ASSERT_TRUE(keyring.withFolder(c.marked.toStdString())->setString(key, "left-behind"));
        EXPECT_TRUE(repository.deleteAccessToken());
        EXPECT_FALSE(repository.getAccessToken().has_value());
        EXPECT_EQ(secretServiceItemCount(service, key), 1);
        EXPECT_EQ(keyring.withFolder(other.toStdString())->getString(key), "other-token");
        clearSecretService(service);
    }
    clearSecretService(group);
}

// Without a working keychain: the device id goes to a file, the access token goes nowhere.
class UnavailableKeychainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        memory->available = false;
        LogHub::shared().addSink(log);
    }
    void TearDown() override { LogHub::shared().removeSink(log); }

    QString deviceIdFile() const { return dir.path() + "/data/Quellstay/deviceId"; }
    // The data folder whose session the repository keeps, as its items are marked.
    std::string folder() const { return QDir::cleanPath(dir.path() + "/data/Quellstay").toStdString(); }
    KeychainRepository repository()
    {
        return KeychainRepository(std::make_shared<test::InMemoryKeychainItemStore>(memory), "group", deviceIdFile(),
            QString::fromStdString(folder()));
    }
    std::string logged()
    {
        LogHub::shared().flush();
        return log->text();
    }

    QTemporaryDir dir;
    std::shared_ptr<test::InMemoryKeychainItemStore::Keychain> memory
        = std::make_shared<test::InMemoryKeychainItemStore::Keychain>();
    std::shared_ptr<CapturingSink> log = std::make_shared<CapturingSink>();
};

TEST_F(UnavailableKeychainTest, TheDeviceIdFallsBackToAFileAndStaysTheSame)
{
    EXPECT_EQ(repository().getDeviceId(), "");
    repository().saveDeviceId("0c6a3f2e-8f7b-4a44-9d3e-5b2f1a9c7d10");

    QFile file(deviceIdFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "0c6a3f2e-8f7b-4a44-9d3e-5b2f1a9c7d10");
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    EXPECT_NE(logged().find("kept in " + deviceIdFile().toStdString()), std::string::npos) << logged();

    // Next launch, same machine: the same device.
    EXPECT_EQ(repository().getDeviceId(), "0c6a3f2e-8f7b-4a44-9d3e-5b2f1a9c7d10");
    // The keychain came back but holds no device id: still the same device.
    memory->available = true;
    EXPECT_EQ(repository().getDeviceId(), "0c6a3f2e-8f7b-4a44-9d3e-5b2f1a9c7d10");
}

// On a full disk the device id is not kept, and says so: no empty file is left that a later launch
// would read as damaged and replace with a new device. The new file is made, and its bytes are
// refused: a writer that took a refused write for done would leave an empty file.
TEST_F(UnavailableKeychainTest, ADeviceIdThatAFullDiskCannotKeepLeavesNoFileBehind)
{
    test::SmallDisk disk(64 * 1024);
    // Without the right to mount a small disk, no file may grow instead.
    std::optional<test::FileSizeLimit> noRoom;
    const QString file = disk.unavailable() ? deviceIdFile() : disk.filePath(QStringLiteral("Quellstay/deviceId"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    if (disk.unavailable()) {
        noRoom.emplace(0);
    } else {
        disk.fill();
    }
    KeychainRepository(std::make_shared<test::InMemoryKeychainItemStore>(memory), "group", file)
        .saveDeviceId("0c6a3f2e-8f7b-4a44-9d3e-5b2f1a9c7d10");
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_NE(logged().find("could not be written"), std::string::npos) << logged();
}

TEST_F(UnavailableKeychainTest, ADamagedFileGivesNoDeviceId)
{
    QDir().mkpath(dir.path() + "/data/Quellstay");
    for (const QByteArray& bytes :
        { QByteArray("\xff\xfe\xfd"), QByteArray("   \n"), QByteArray("a\nb"), QByteArray(300, 'a') }) {
        QFile file(deviceIdFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        EXPECT_EQ(repository().getDeviceId(), "") << bytes.toHex().toStdString();
    }
}

TEST_F(UnavailableKeychainTest, TheAccessTokenIsNeverKeptElsewhereNorLogged)
{
    const std::string token = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1c2VyIn0.c2VjcmV0LXNpZ25hdHVyZQ";
    repository().saveAccessToken(token);
    EXPECT_FALSE(repository().getAccessToken().has_value());
    EXPECT_TRUE(memory->items.empty());

    QDirIterator files(dir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(QByteArray::fromStdString(token))) << file.fileName().toStdString();
    }
    const std::string text = logged();
    EXPECT_NE(text.find("access token could not be saved"), std::string::npos) << text;
    EXPECT_EQ(text.find(token), std::string::npos) << text;
}

// A save that did not succeed says what becomes of the session at the next launch: a save the
// keychain refused is lost; one it has not answered (given up on its bound, or as the application
// quits) may still be kept once it answers, unless a log-out's session is marked as ended: the
// next launch then removes whatever token it finds.
TEST_F(UnavailableKeychainTest, ASaveThatDidNotSucceedSaysWhetherTheNextLaunchMayRestoreTheSession)
{
    struct Case {
        const char* name;
        bool unanswered;
        bool endedSession;
        bool mayBeRestored;
    };
    const std::string lost = "the session will not be restored at the next launch";
    const std::string mayStay = "the session is restored at the next launch if the keychain keeps it once it answers";
    for (const Case& item : {
             Case { "refused", false, false, false },
             Case { "unanswered", true, false, true },
             Case { "unanswered, after a log-out that could not remove its token", true, true, false },
         }) {
        SCOPED_TRACE(item.name);
        memory->items.clear();
        memory->available = true;
        if (item.endedSession) {
            ASSERT_TRUE(repository().saveAccessToken("old-token"));
            memory->available = false;
            ASSERT_FALSE(repository().deleteAccessToken());
            memory->available = true;
        }
        memory->writesRefused = !item.unanswered;
        memory->writesUnanswered = item.unanswered;
        const std::size_t before = logged().size();

        EXPECT_FALSE(repository().saveAccessToken("new-token"));
        const std::string text = logged().substr(before);
        EXPECT_EQ(text.find(lost) != std::string::npos, !item.mayBeRestored) << text;
        EXPECT_EQ(text.find(mayStay) != std::string::npos, item.mayBeRestored) << text;
        memory->writesRefused = false;
        memory->writesUnanswered = false;
        repository().retryAccessTokenRemoval();
    }
}

// A log-out while the keychain cannot be asked (locked, or not answering in time): the session
// ends for good all the same. The next launch resumes nothing, and the token goes once the
// keychain answers; a later sign-in's token is the one kept.
TEST_F(UnavailableKeychainTest, ATokenThatALogOutCouldNotRemoveIsNeverUsedAgain)
{
    using Outcome = KeychainItemStore::ItemRead::Outcome;
    using Status = KeychainRepositoryProtocol::AccessTokenRead::Status;
    for (const Outcome refusal : { Outcome::locked, Outcome::unavailable }) {
        SCOPED_TRACE(static_cast<int>(refusal));
        memory->available = true;
        ASSERT_TRUE(repository().saveAccessToken("old-token"));
        memory->unavailableAs = refusal;
        memory->available = false;

        auto session = repository();
        EXPECT_FALSE(session.deleteAccessToken());
        EXPECT_FALSE(session.retryAccessTokenRemoval());
        // Still unreadable at the next launch: it waits for the keychain, as for any session.
        EXPECT_EQ(
            repository().readAccessToken().status, refusal == Outcome::locked ? Status::locked : Status::unreadable);

        memory->available = true;
        EXPECT_EQ(repository().readAccessToken().status, Status::missing);
        EXPECT_FALSE(memory->item("", "accessToken", folder()).has_value()) << "the token stayed in the keychain";
        EXPECT_FALSE(memory->item("group", "accessToken", folder()).has_value()) << "the shared copy stayed";
        EXPECT_FALSE(repository().getAccessToken().has_value());
    }

    // Removed by the retry, once the keychain answers, with no launch in between.
    ASSERT_TRUE(repository().saveAccessToken("old-token"));
    memory->available = false;
    auto session = repository();
    EXPECT_FALSE(session.deleteAccessToken());
    memory->available = true;
    EXPECT_TRUE(session.retryAccessTokenRemoval());
    EXPECT_FALSE(memory->item("", "accessToken", folder()).has_value());
    EXPECT_FALSE(memory->item("group", "accessToken", folder()).has_value()) << "the shared copy stayed";

    // A sign-in after such a log-out keeps its own token.
    ASSERT_TRUE(repository().saveAccessToken("old-token"));
    memory->available = false;
    EXPECT_FALSE(repository().deleteAccessToken());
    memory->available = true;
    EXPECT_TRUE(repository().saveAccessToken("new-token"));
    EXPECT_TRUE(repository().retryAccessTokenRemoval());
    EXPECT_EQ(repository().readAccessToken().token, "new-token");
    EXPECT_EQ(repository().getAccessToken(), "new-token");
}

// A log-out whose first attempt removed the folder's own item but could not ask about the earlier
// version's item of no folder (the keyring gave up on it): the mark of the ended session stays, and
// a later attempt finishes the log-out, in the same run (a retry) or at the next launch (a read).
// The earlier version's item there holds another data folder's session: it stays for that folder.
TEST_F(UnavailableKeychainTest, ALaterAttemptOfALogOutLeavesAnotherFoldersEarlierItem)
{
    for (const bool nextLaunch : { false, true }) {
        SCOPED_TRACE(nextLaunch ? "a read at the next launch" : "a retry in the same run");
        memory->available = true;
        memory->items.clear();
        for (const std::string group : { "", "group" }) {
            memory->items[{ group, "", "accessToken" }] = "others-token";
        }
        auto session = repository();
        ASSERT_TRUE(session.saveAccessToken("own-token"));

        memory->silentFolder = "";
        EXPECT_FALSE(session.deleteAccessToken());
        EXPECT_FALSE(memory->item("", "accessToken", folder()).has_value()) << "the folder's item stayed";
        memory->silentFolder.reset();

        if (nextLaunch) {
            EXPECT_FALSE(repository().readAccessToken().token.has_value()) << "the logged-out session came back";
        } else {
            EXPECT_TRUE(session.retryAccessTokenRemoval());
        }
        EXPECT_EQ(memory->item("", "accessToken"), QByteArray("others-token")) << "another folder's session went";
        EXPECT_EQ(memory->item("group", "accessToken"), QByteArray("others-token")) << "its shared copy went";
        EXPECT_FALSE(QFile::exists(QFileInfo(deviceIdFile()).absolutePath() + "/endedSession"))
            << "the log-out was not finished";
        EXPECT_FALSE(memory->item("", "accessToken", folder()).has_value());
    }
}

// Which identifier start-up gets, by what the keychain can say and what a file of an earlier
// version holds: a new one is made only where the keychain is readable and holds none.
TEST_F(UnavailableKeychainTest, ADeviceIdIsMadeOnlyWhereTheKeychainIsReadableAndHoldsNone)
{
    using Outcome = KeychainItemStore::ItemRead::Outcome;
    using Status = KeychainRepositoryProtocol::DeviceIdRead::Status;
    // Which identifier: none, the keychain's, the file's, or one made now.
    enum class Id { none, keychain, file, made };
    struct Case {
        const char* name;
        // found: readable (holding `stored`), else what a read of the keychain gives.
        Outcome keychain;
        Id stored;
        bool fileKept;
        Id gotBefore; // getDeviceId() before start-up establishes it
        Status status;
        Id established;
        Id keychainAfter;
        Id fileAfter;
    };
    const std::vector<Case> cases {
        { "readable, holding one", Outcome::found, Id::keychain, false, Id::keychain, Status::found, Id::keychain,
            Id::keychain, Id::none },
        { "readable, holding one, another in a file", Outcome::found, Id::keychain, true, Id::keychain, Status::found,
            Id::keychain, Id::keychain, Id::none },
        { "readable, holding none, one in a file", Outcome::found, Id::none, true, Id::file, Status::found, Id::file,
            Id::file, Id::none },
        { "readable, holding none", Outcome::found, Id::none, false, Id::none, Status::made, Id::made, Id::made,
            Id::none },
        { "locked, holding one, another in a file", Outcome::locked, Id::keychain, true, Id::none, Status::locked,
            Id::none, Id::keychain, Id::file },
        { "locked, holding none", Outcome::locked, Id::none, false, Id::none, Status::locked, Id::none, Id::none,
            Id::none },
        { "not answering, one in a file", Outcome::unavailable, Id::none, true, Id::none, Status::unreadable, Id::none,
            Id::none, Id::file },
        { "no secret service, one in a file", Outcome::noService, Id::none, true, Id::file, Status::found, Id::file,
            Id::none, Id::file },
        { "no secret service", Outcome::noService, Id::none, false, Id::none, Status::made, Id::made, Id::none,
            Id::made },
    };
    const std::string keychainId = "0c6a3f2e-8f7b-4a44-9d3e-5b2f1a9c7d10";
    const std::string fileId = "7d1e9b40-2c55-4f0e-8a1b-3e6f0d9c2a47";
    const QRegularExpression uuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));

    for (const Case& item : cases) {
        memory->items.clear();
        memory->available = true;
        QFile::remove(deviceIdFile());
        QDir().mkpath(QFileInfo(deviceIdFile()).absolutePath());
        if (item.stored == Id::keychain) {
            memory->items[{ "", "", "deviceId" }] = QByteArray::fromStdString(keychainId);
        }
        if (item.fileKept) {
            QFile file(deviceIdFile());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::fromStdString(fileId));
        }
        memory->available = item.keychain == Outcome::found;
        memory->unavailableAs = item.keychain;

        std::string made;
        const auto expected = [&](Id id) {
            switch (id) {
            case Id::none:
                return std::string();
            case Id::keychain:
                return keychainId;
            case Id::file:
                return fileId;
            case Id::made:
                return made;
            }
            return std::string("?");
        };
        EXPECT_EQ(repository().getDeviceId(), expected(item.gotBefore)) << item.name;
        auto keychain = repository();
        const auto established = keychain.establishDeviceId();
        if (item.established == Id::made) {
            made = established.deviceId;
            EXPECT_TRUE(uuid.match(QString::fromStdString(made)).hasMatch()) << item.name << ": " << made;
        }
        EXPECT_EQ(established.status, item.status) << item.name;
        EXPECT_EQ(established.deviceId, expected(item.established)) << item.name;
        EXPECT_EQ(memory->item("", "deviceId").value_or(QByteArray()).toStdString(), expected(item.keychainAfter))
            << item.name;
        QFile file(deviceIdFile());
        EXPECT_EQ(
            file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string(), expected(item.fileAfter))
            << item.name;
        if (established.isKnown()) {
            // Known from now on without asking the keychain; the next launch gets the same.
            memory->available = false;
            memory->unavailableAs = Outcome::locked;
            EXPECT_EQ(keychain.getDeviceId(), established.deviceId) << item.name;
            memory->available = item.keychain == Outcome::found;
            memory->unavailableAs = item.keychain;
            const auto next = repository().establishDeviceId();
            EXPECT_EQ(next.status, Status::found) << item.name;
            EXPECT_EQ(next.deviceId, established.deviceId) << item.name;
        }
    }
    // The identifiers go with requests as credentials do: the log names none of them.
    const std::string text = logged();
    EXPECT_NE(text.find("📱 Device id doesn't exist, generate new one: <redacted>"), std::string::npos) << text;
    EXPECT_EQ(text.find(keychainId), std::string::npos) << text;
    EXPECT_EQ(text.find(fileId), std::string::npos) << text;
}

TEST(KeyChainKey, RawValuesAreTheCaseNames)
{
    for (const auto& [key, text] : { std::pair { KeyChainKey::accessToken, "accessToken" },
             std::pair { KeyChainKey::deviceId, "deviceId" }, std::pair { KeyChainKey::firstLaunch, "firstLaunch" },
             std::pair { KeyChainKey::shouldTrackChangeScreen, "shouldTrackChangeScreen" } }) {
        EXPECT_EQ(keyChainKeyRawValue(key), text);
        EXPECT_EQ(keyChainKeyFromRawValue(text), key);
    }
    for (const char* other : { "AccessToken", "accessToken ", "", "device_id" }) {
        EXPECT_FALSE(keyChainKeyFromRawValue(other).has_value()) << other;
    }
}

} // namespace
} // namespace qst
