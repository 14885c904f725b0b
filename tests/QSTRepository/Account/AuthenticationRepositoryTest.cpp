#include "QSTRepository/Account/AuthenticationRepository.h"
#include "QSTNetwork/KeychainRepository.h"
#include "QSTPlatform/linux/LinuxPushMessagingClient.h"
#include "QSTRepository/Account/PreferencesRepository.h"
#include "QSTRepository/Account/UserRepository.h"

#include "AccountTestSupport.h"
#include "FakeKeychainRepository.h"
#include "FakePushMessagingClient.h"
#include "InMemoryKeychainItemStore.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <future>
#include <sstream>
#include <stdexcept>

namespace qst {
namespace {

constexpr std::string_view kAccessToken = "tok-abc"; // the "_id" of test::tokenJson()
constexpr std::string_view kPushToken = "push-secret-4f9a";

// The network client of the tests, telling the journal when it is handed an access token.
class RecordingNetwork final : public NetworkClientProtocol {
public:
    explicit RecordingNetwork(std::vector<std::string>& journal) : journal_(journal) { }

    std::string platform() const override { return real.platform(); }
    QCoro::Task<QByteArray> get(QUrl url, bool authorized, bool withDeviceId) override
    {
        return real.get(std::move(url), authorized, withDeviceId);
    }
    QCoro::Task<QByteArray> post(QUrl url, std::optional<Json> body, bool authorized, bool withDeviceId) override
    {
        return real.post(std::move(url), std::move(body), authorized, withDeviceId);
    }
    QCoro::Task<QByteArray> patch(QUrl url, std::optional<Json> body, bool authorized, bool withDeviceId) override
    {
        return real.patch(std::move(url), std::move(body), authorized, withDeviceId);
    }
    QCoro::Task<QByteArray> put(QUrl url, std::optional<Json> body, bool authorized, bool withDeviceId) override
    {
        return real.put(std::move(url), std::move(body), authorized, withDeviceId);
    }
    QCoro::Task<QByteArray> del(QUrl url, std::optional<Json> body, bool authorized, bool withDeviceId) override
    {
        return real.del(std::move(url), std::move(body), authorized, withDeviceId);
    }
    void setAuthToken(std::string token) override
    {
        journal_.push_back("network token " + token);
        real.setAuthToken(std::move(token));
    }
    void clearAuthToken() override
    {
        journal_.push_back("network token cleared");
        real.clearAuthToken();
    }
    void setDeviceId(std::string deviceId) override { real.setDeviceId(std::move(deviceId)); }
    std::string getDeviceId() const override { return real.getDeviceId(); }
    void cancelAll() override { real.cancelAll(); }

    NetworkClient real;

private:
    std::vector<std::string>& journal_;
};

class AuthenticationRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QUELLSTAY_API_BASE_URL", QByteArray::fromStdString(fake.baseUrl()));
        LazyURL::resetAll();

        Json answer = Json::object();
        answer["token"] = test::tokenJson();
        answer["user"] = test::userJson();
        fake.respond("POST", "/user/sign-in", { 200, answer.dump() });
        fake.respond("POST", "/user/sing-up", { 200, answer.dump() });
        fake.respond("POST", "/v1/auth/social-media", { 200, answer.dump() });
        fake.respond("GET", "/user/info", { 200, test::userJson().dump() });
        fake.respond("PUT", "/v1/devices/dev-9/notification-token", { 200, "" });

        keychain.deviceId = "dev-9";
        keychain.onSaveAccessToken = [this] {
            journal.push_back("keychain " + keychain.accessToken.value_or("-"));
            keychainWrittenOnMainThread = keychainWrittenOnMainThread || onMainThread();
        };
        keychain.onDeleteAccessToken = [this] {
            journal.push_back("keychain token deleted");
            keychainWrittenOnMainThread = keychainWrittenOnMainThread || onMainThread();
        };
        push.standing = test::FakePushMessagingClient::token(std::string(kPushToken));
        push.onRequest = [this] { journal.push_back("push token request"); };
        QObject::connect(&users, &UserRepositoryProtocol::currentUserChanged,
            [this](const User& user) { journal.push_back("current user " + user.id); });
    }

    void TearDown() override
    {
        qunsetenv("QUELLSTAY_API_BASE_URL");
        LazyURL::resetAll();
    }

    std::unique_ptr<AuthenticationRepository> makeRepository(PushMessagingClientProtocol& pushClient)
    {
        HostDescription host;
        host.modelName = [] { return std::string("Mac14,2"); };
        return std::make_unique<AuthenticationRepository>(network, users, keychain, pushClient, std::move(host), &out);
    }

    std::unique_ptr<AuthenticationRepository> makeRepository() { return makeRepository(push); }

    std::vector<std::string> printedLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    std::vector<test::FakeService::Request> requestsTo(const std::string& method, const std::string& path) const
    {
        std::vector<test::FakeService::Request> matching;
        for (const auto& request : fake.requests()) {
            if (request.method == method && request.path == path) {
                matching.push_back(request);
            }
        }
        return matching;
    }

    std::vector<test::FakeService::Request> pushRegistrations() const
    {
        return requestsTo("PUT", "/v1/devices/dev-9/notification-token");
    }

    static std::string errorBody(const std::string& message, int status)
    {
        return R"({"statusCode":)" + std::to_string(status) + R"(,"message":")" + message
            + R"(","path":"/x","method":"GET","timestamp":"2024-05-01T10:00:00.000Z"})";
    }

    std::string sendingLine() const
    {
        return "🚀 Sending a push token to the API: "
            + AuthenticationRepository::pushTokenFingerprint(std::string(kPushToken));
    }

    test::LogCapture logs; // first: sees everything the others log
    test::FakeService fake;
    std::vector<std::string> journal;
    // Whether any write of the keychain ran on the main thread.
    bool keychainWrittenOnMainThread = false;

    static bool onMainThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }
    RecordingNetwork network { journal };
    QTemporaryDir dir;
    PreferencesRepository preferences { dir.filePath("prefs.ini") };
    UserRepository users { network, preferences };
    test::FakeKeychainRepository keychain;
    test::FakePushMessagingClient push;
    std::ostringstream out;
};

using SignInCall = std::function<QCoro::Task<User>(AuthenticationRepository&)>;

struct SignInCase {
    std::string name;
    SignInCall run;
    std::string path;
};

std::vector<SignInCase> signInCases()
{
    return {
        { "signIn", [](AuthenticationRepository& r) { return r.signIn("jane@example.org", "pw", false); },
            "/user/sign-in" },
        { "signUp",
            [](AuthenticationRepository& r) {
                return r.signUp("jane@example.org", "gid", true, "Jane", "Doe", "dev-9");
            },
            "/user/sing-up" },
        { "socialSignIn", [](AuthenticationRepository& r) { return r.socialSignIn("id-token", "dev-9"); },
            "/v1/auth/social-media" },
    };
}

TEST_F(AuthenticationRepositoryTest, BuildingHandsTheKeychainsDeviceIdToTheNetworkClient)
{
    network.setDeviceId("stale");
    auto repository = makeRepository();
    EXPECT_EQ(network.getDeviceId(), "dev-9");
    test::await(repository->signIn("jane@example.org", "pw", false));
    EXPECT_EQ(requestsTo("POST", "/user/sign-in").at(0).header("device-id"), "dev-9");
}

TEST_F(AuthenticationRepositoryTest, SuccessfulSignInInstallsTheSessionInOrder)
{
    for (const auto& call : signInCases()) {
        SCOPED_TRACE(call.name);
        journal.clear();
        fake.clearRequests();
        out.str("");
        keychain.accessToken = "old-token";
        auto repository = makeRepository();

        push.answerLater = true; // the user comes back only after the registration's answer
        const User user = test::await(call.run(*repository));
        push.answerLater = false;

        EXPECT_EQ(user.id, "u-1");
        EXPECT_EQ(journal,
            (std::vector<std::string> {
                "network token tok-abc", "keychain tok-abc", "current user u-1", "push token request" }));
        EXPECT_EQ(keychain.accessToken, std::string(kAccessToken));
        EXPECT_FALSE(keychainWrittenOnMainThread) << "a locked keyring would hold up the main thread";
        ASSERT_TRUE(users.getCurrentUser());
        EXPECT_EQ(users.getCurrentUser()->id, "u-1");

        // The sign-in call, then the registration, authorised with the new token.
        const auto requests = fake.requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].path, call.path);
        EXPECT_FALSE(requests[0].hasHeader("Authorization"));
        EXPECT_EQ(requests[1].method, "PUT");
        EXPECT_EQ(requests[1].path, "/v1/devices/dev-9/notification-token");
        EXPECT_EQ(requests[1].header("Authorization"), "Bearer " + std::string(kAccessToken));
        EXPECT_EQ(requests[1].body, R"({"notificationToken":"push-secret-4f9a"})");
        EXPECT_EQ(printedLines(), std::vector<std::string> { sendingLine() });
    }
}

TEST_F(AuthenticationRepositoryTest, LogOutRemovesTheTokenOffTheMainThreadBeforeTheNetworkClientForgetsIt)
{
    auto repository = makeRepository();
    test::await(signInCases().front().run(*repository));
    journal.clear();

    test::await(repository->logOut());

    EXPECT_EQ(journal, (std::vector<std::string> { "keychain token deleted", "network token cleared" }));
    EXPECT_FALSE(keychain.accessToken.has_value());
    EXPECT_FALSE(keychainWrittenOnMainThread);
}

TEST_F(AuthenticationRepositoryTest, ALogOutTheKeychainRefusesRemovesTheTokenOnceItAnswers)
{
    auto repository = makeRepository();
    test::await(signInCases().front().run(*repository));
    journal.clear();
    keychain.refuses = true;

    test::await(repository->logOut());
    // The session ends in this run at once; the keychain keeps it marked as ended meanwhile.
    EXPECT_EQ(journal, (std::vector<std::string> { "keychain token deleted", "network token cleared" }));
    ASSERT_TRUE(keychain.keyringWatch) << "nobody waits for the keychain to answer";

    // It may have become readable, but still refuses: tried, and waited for again.
    keychain.keyringWatch();
    ASSERT_TRUE(test::waitUntil([&] { return keychain.removalRetries.load() == 1; }));
    EXPECT_TRUE(keychain.accessToken.has_value());

    // Unlocked: the token goes, off the main thread.
    keychain.refuses = false;
    keychain.keyringWatch();
    ASSERT_TRUE(test::waitUntil([&] { return keychain.removalRetries.load() == 2; }));
    EXPECT_FALSE(keychain.accessToken.has_value());
    EXPECT_FALSE(keychainWrittenOnMainThread);
    // Nothing is left to remove: the watch goes.
    EXPECT_TRUE(test::waitUntil([&] { return !keychain.keyringWatch; })) << "the keyring is watched for good";
}

// A keychain whose log-out removal is refused and whose first retry throws; the watch's handler
// and whether it is still held are there for the test.
class ThrowingRetryKeychain final : public KeychainRepositoryProtocol {
public:
    bool saveAccessToken(const std::string&) override { return true; }
    std::optional<std::string> getAccessToken() override { return std::nullopt; }
    void saveDeviceId(const std::string&) override { }
    std::string getDeviceId() override { return "dev-9"; }
    std::optional<bool> getFirstLaunch() override { return std::nullopt; }
    void setFirstLaunch(bool) override { }
    bool deleteAccessToken() override { return false; }
    bool retryAccessTokenRemoval() override
    {
        if (++retries == 1) {
            throw std::runtime_error("the keyring went away");
        }
        return true;
    }
    std::shared_ptr<void> watchKeyring(std::function<void()> handler) override
    {
        watch = std::move(handler);
        watched = true;
        return std::shared_ptr<void>(this, [](ThrowingRetryKeychain* keychain) { keychain->watched = false; });
    }

    std::atomic<int> retries { 0 };
    std::atomic<bool> watched { false };
    std::function<void()> watch;
};

TEST_F(AuthenticationRepositoryTest, ARetryThatThrowsIsLoggedAsAFailedRemovalAndTriedAgain)
{
    ThrowingRetryKeychain throwing;
    AuthenticationRepository repository(network, users, throwing, push, {}, &out);
    test::await(repository.logOut());
    ASSERT_TRUE(throwing.watched);

    throwing.watch();
    ASSERT_TRUE(test::waitUntil([&] { return throwing.retries.load() == 1; }));
    ASSERT_TRUE(test::waitUntil([&] {
        const auto lines = logs.lines();
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("Writing the keychain failed: the keyring went away") != std::string::npos;
        });
    }));
    EXPECT_TRUE(throwing.watched) << "a removal that failed is no longer retried";

    throwing.watch();
    ASSERT_TRUE(test::waitUntil([&] { return throwing.retries.load() == 2; }));
    EXPECT_TRUE(test::waitUntil([&] { return !throwing.watched; }));
}

TEST_F(AuthenticationRepositoryTest, TheRemovalWatchGoesWithTheRepository)
{
    ThrowingRetryKeychain refusing;
    {
        AuthenticationRepository repository(network, users, refusing, push, {}, &out);
        test::await(repository.logOut());
        ASSERT_TRUE(refusing.watched);
    }
    EXPECT_FALSE(refusing.watched);
}

// A step still waiting for the keychain or the service when its repository goes ends with an
// error once the wait is over, and touches nothing of the repository (the sanitizer would say).
TEST_F(AuthenticationRepositoryTest, AStepThatResumesAfterTheRepositoryHasGoneEndsWithAnError)
{
    fake.respond("GET", "/user/info", { 200, test::userJson().dump(), std::chrono::milliseconds(3000) });
    // The keychain's writes wait to be let through.
    std::atomic<bool> writing { false };
    std::promise<void> letThrough;
    std::shared_future<void> through;
    const auto held = [&writing, &through] {
        writing = true;
        through.wait();
    };
    keychain.onSaveAccessToken = held;
    keychain.onDeleteAccessToken = held;

    struct Case {
        std::string name;
        std::function<QCoro::Task<void>(AuthenticationRepository&)> run;
        // The step now waits.
        std::function<bool()> waiting;
    };
    const std::vector<Case> cases {
        { "sign-in at the keychain",
            [](AuthenticationRepository& repository) -> QCoro::Task<void> {
                co_await repository.signIn("jane@example.org", "pw", false);
            },
            [&writing] { return writing.load(); } },
        { "log-out at the keychain", [](AuthenticationRepository& repository) { return repository.logOut(); },
            [&writing] { return writing.load(); } },
        { "refresh at the service",
            [](AuthenticationRepository& repository) -> QCoro::Task<void> { co_await repository.refreshUser(); },
            [this] { return !requestsTo("GET", "/user/info").empty(); } },
    };
    for (const Case& step : cases) {
        SCOPED_TRACE(step.name);
        fake.clearRequests();
        writing = false;
        letThrough = std::promise<void>();
        through = letThrough.get_future().share();
        auto repository = makeRepository();
        QCoro::Task<void> task = step.run(*repository);
        ASSERT_TRUE(test::waitUntil(step.waiting));
        // A write ends while the repository goes; its outcome is taken in only after.
        letThrough.set_value();
        repository.reset();
        try {
            test::await(std::move(task));
            ADD_FAILURE() << "the step ended as if its repository were still there";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "The step ended after its account repository had gone");
        }
    }
    // The refresh's answer came after the repository had gone: it was not taken in.
    EXPECT_FALSE(users.getCurrentUser());
}

TEST_F(AuthenticationRepositoryTest, ASignInTheKeychainDoesNotKeepIsASessionOfThisRunOnly)
{
    auto repository = makeRepository();
    EXPECT_TRUE(repository->isSessionKept());
    keychain.refuses = true;
    const User user = test::await(signInCases().front().run(*repository));
    EXPECT_EQ(user.id, "u-1");
    EXPECT_FALSE(repository->isSessionKept());
    const auto lines = logs.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("the keychain did not keep the session") != std::string::npos;
    }));

    keychain.refuses = false;
    test::await(signInCases().front().run(*repository));
    EXPECT_TRUE(repository->isSessionKept());
}

TEST_F(AuthenticationRepositoryTest, FailedSignInLeavesNoSessionBehind)
{
    auto repository = makeRepository();
    keychain.accessToken = "old-token";
    const std::vector<std::pair<std::string, test::FakeService::Response>> answers {
        { "service error", { 401, errorBody("Wrong e-mail or password", 401) } },
        { "status without error body", { 502, "" } },
        { "answer without its token", { 200, R"({"user":)" + test::userJson().dump() + "}" } },
    };
    for (const auto& call : signInCases()) {
        for (const auto& [name, answer] : answers) {
            SCOPED_TRACE(call.name + ": " + name);
            journal.clear();
            fake.clearRequests();
            fake.respond("POST", call.path, answer);
            EXPECT_ANY_THROW(test::await(call.run(*repository)));
            EXPECT_TRUE(journal.empty()) << journal.front();
            EXPECT_EQ(keychain.accessToken, "old-token");
            EXPECT_EQ(keychain.accessTokenSaves, 0);
            EXPECT_FALSE(users.getCurrentUser());
            EXPECT_EQ(push.tokenRequests, 0);
            EXPECT_EQ(fake.requestCount(), 1u);
        }
    }

    // The service's error reaches the caller unchanged.
    fake.respond("POST", "/user/sign-in", { 401, errorBody("Wrong e-mail or password", 401) });
    try {
        test::await(repository->signIn("jane@example.org", "pw", false));
        FAIL() << "no error";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.message(), "Wrong e-mail or password");
    }
}

TEST_F(AuthenticationRepositoryTest, SignInCompletesWhenThePushRegistrationFails)
{
    // No push service at all: the token request fails at once and nothing is printed or sent.
    LinuxPushMessagingClient linuxPush;
    auto withoutPush = makeRepository(linuxPush);
    EXPECT_EQ(test::await(withoutPush->signIn("jane@example.org", "pw", false)).id, "u-1");
    EXPECT_TRUE(pushRegistrations().empty());
    EXPECT_TRUE(printedLines().empty());
    EXPECT_EQ(keychain.accessToken, std::string(kAccessToken));

    // The registration is refused by the service: the failure is printed, the user returned.
    fake.respond("PUT", "/v1/devices/dev-9/notification-token", { 404, errorBody("Device not found", 404) });
    auto repository = makeRepository();
    EXPECT_EQ(test::await(repository->signIn("jane@example.org", "pw", false)).id, "u-1");
    EXPECT_EQ(pushRegistrations().size(), 1u);
    EXPECT_EQ(printedLines(),
        (std::vector<std::string> { sendingLine(), "❌ Failed to send a push token to the API: Device not found" }));
}

TEST_F(AuthenticationRepositoryTest, RestoreSession)
{
    struct Case {
        std::optional<std::string> stored;
        bool restored;
        std::optional<std::string> authorization; // on the next authorised request
    };
    const std::vector<Case> cases {
        { "stored-1", true, "Bearer stored-1" },
        { std::nullopt, false, std::nullopt },
        // An empty stored token still counts as a session; the service will reject it. (The fake
        // service's parser drops headers with empty values, so "Bearer " is seen as sent.)
        { "", true, "Bearer" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("<none>"));
        RecordingNetwork freshNetwork(journal);
        UserRepository freshUsers(freshNetwork, preferences);
        keychain.accessToken = c.stored;
        AuthenticationRepository repository(freshNetwork, freshUsers, keychain, push, {}, &out);

        EXPECT_EQ(repository.restoreSession(), c.restored);
        fake.clearRequests();
        test::await(repository.refreshUser());
        const auto request = requestsTo("GET", "/user/info").at(0);
        if (c.authorization) {
            EXPECT_EQ(request.header("Authorization").value_or("<none>").substr(0, c.authorization->size()),
                *c.authorization);
        } else {
            EXPECT_FALSE(request.hasHeader("Authorization"));
        }
    }
}

TEST_F(AuthenticationRepositoryTest, RefreshUserTellsObserversBeforeAndAfterThePushRegistration)
{
    auto repository = makeRepository();
    const User user = test::await(repository->refreshUser());
    EXPECT_EQ(user.id, "u-1");
    EXPECT_EQ(journal, (std::vector<std::string> { "current user u-1", "push token request", "current user u-1" }));
    EXPECT_EQ(pushRegistrations().size(), 1u);
    EXPECT_EQ(preferences.data(PreferenceKey::blockMethod), QByteArray("\"both\""));
}

TEST_F(AuthenticationRepositoryTest, FailedRefreshKeepsTheUserAndRegistersNothing)
{
    auto repository = makeRepository();
    test::await(repository->refreshUser());
    journal.clear();
    fake.clearRequests();

    fake.respond("GET", "/user/info", { 401, errorBody("Unauthorized", 401) });
    try {
        test::await(repository->refreshUser());
        FAIL() << "no error";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.message(), "Unauthorized");
    }
    fake.respond("GET", "/user/info", { 200, R"({"_id":"u-2"})" });
    EXPECT_THROW(test::await(repository->refreshUser()), JsonDecodeError);

    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(pushRegistrations().empty());
    ASSERT_TRUE(users.getCurrentUser());
    EXPECT_EQ(users.getCurrentUser()->id, "u-1");
}

TEST_F(AuthenticationRepositoryTest, PushRegistrationCompletesNormallyWhateverHappens)
{
    struct Case {
        std::string name;
        test::FakePushMessagingClient::Answer answer;
        std::string deviceId;
        test::FakeService::Response service;
        std::size_t sent;
        std::vector<std::string> printed;
    };
    const std::string sending = sendingLine();
    const std::vector<Case> cases {
        { "sent", test::FakePushMessagingClient::token(std::string(kPushToken)), "dev-9", { 200, "" }, 1, { sending } },
        { "no token to be had", test::FakePushMessagingClient::failure("no service"), "dev-9", { 200, "" }, 0, {} },
        // An empty token would overwrite the service's good one: never sent.
        { "empty token", test::FakePushMessagingClient::token(""), "dev-9", { 200, "" }, 0, {} },
        { "send refused", test::FakePushMessagingClient::token(std::string(kPushToken)), "dev-9",
            { 500, errorBody("Storage down", 500) }, 1,
            { sending, "❌ Failed to send a push token to the API: Storage down" } },
        // A service message that echoes the token does not print it.
        { "message echoing the token", test::FakePushMessagingClient::token(std::string(kPushToken)), "dev-9",
            { 422, errorBody("Token push-secret-4f9a is malformed", 422) }, 1,
            { sending, "❌ Failed to send a push token to the API: Token <redacted> is malformed" } },
        // Without a device identifier the address cannot be formed: nothing goes out.
        { "no device id", test::FakePushMessagingClient::token(std::string(kPushToken)), "", { 200, "" }, 0,
            { sending, "❌ Failed to send a push token to the API: bad URL" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.clearRequests();
        out.str("");
        push.standing = c.answer;
        keychain.deviceId = c.deviceId;
        fake.respond("PUT", "/v1/devices/dev-9/notification-token", c.service);
        auto repository = makeRepository();

        EXPECT_NO_THROW(test::await(repository->registerPushToken()));
        EXPECT_EQ(fake.requestCount(), c.sent);
        for (const auto& request : fake.requests()) {
            EXPECT_EQ(request.body, R"({"notificationToken":"push-secret-4f9a"})");
        }
        EXPECT_EQ(printedLines(), c.printed);
    }
}

TEST_F(AuthenticationRepositoryTest, PushTokenFingerprint)
{
    const std::string fingerprint = AuthenticationRepository::pushTokenFingerprint("abc");
    // The first 8 hex digits of SHA-256("abc").
    EXPECT_EQ(fingerprint, "sha256:ba7816bf");
    EXPECT_NE(AuthenticationRepository::pushTokenFingerprint("abd"), fingerprint);
}

TEST_F(AuthenticationRepositoryTest, TokensReachNoLogNoOutputAndNoFileButTheKeychain)
{
    // The real keychain store over an item store in memory, with its device id file in `dir`.
    auto items = std::make_shared<test::InMemoryKeychainItemStore>();
    KeychainRepository realKeychain(
        items, std::string(KeychainRepository::kSharedAccessGroup), dir.filePath("deviceId"), dir.path());
    realKeychain.saveDeviceId("dev-9");
    AuthenticationRepository repository(network, users, realKeychain, push, {}, &out);

    test::await(repository.signIn("jane@example.org", "pw", false));
    EXPECT_TRUE(repository.restoreSession());
    test::await(repository.refreshUser());
    EXPECT_EQ(pushRegistrations().size(), 2u);

    EXPECT_EQ(realKeychain.getAccessToken(), std::string(kAccessToken));
    const auto stored = items->keychain().item("", "accessToken", QDir::cleanPath(dir.path()).toStdString());
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, QByteArray(kAccessToken.data()));

    QDirIterator files(dir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray contents = file.readAll();
        EXPECT_FALSE(contents.contains(kAccessToken.data())) << file.fileName().toStdString();
        EXPECT_FALSE(contents.contains(kPushToken.data())) << file.fileName().toStdString();
    }
    // Whatever logs the push token later (a diagnostic, a service message) shows it masked.
    QST_LOG_DEBUG("push token {} registered", kPushToken);
    for (const auto& line : logs.lines()) {
        EXPECT_EQ(line.find(kAccessToken), std::string::npos) << line;
        EXPECT_EQ(line.find(kPushToken), std::string::npos) << line;
    }
    EXPECT_TRUE(logs.contains("debug|push token <redacted> registered"));
    EXPECT_FALSE(out.str().empty());
    EXPECT_EQ(out.str().find(kAccessToken), std::string::npos);
    EXPECT_EQ(out.str().find(kPushToken), std::string::npos);
}

TEST(LinuxPushMessagingClientTest, HasNoTokenAndFailsAtOnce)
{
    LinuxPushMessagingClient client;
    client.setDeviceToken("device-token");
    EXPECT_FALSE(client.currentRegistrationToken());
    auto task = client.fetchRegistrationToken();
    EXPECT_TRUE(task.isReady()); // no waiting
    try {
        test::await(std::move(task));
        FAIL() << "a token";
    } catch (const PushMessagingError& error) {
        EXPECT_STREQ(error.what(), LinuxPushMessagingClient::kUnavailable);
    }
}

} // namespace
} // namespace qst
