#include "QSTRepository/Account/UserRepository.h"
#include "QSTRepository/Account/PreferencesRepository.h"

#include "AccountTestSupport.h"
#include "HeldAnswer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

namespace qst {
namespace {

User decodedUser(const Json& json)
{
    return decodeJson<User>(json);
}

class UserRepositoryTest : public test::AccountClientTest {
protected:
    void SetUp() override
    {
        AccountClientTest::SetUp();
        fake.respondToOthers({ 200, "" });
        fake.respond("PATCH", "/user/", { 200, test::userJson().dump() });
        QObject::connect(&repository, &UserRepositoryProtocol::currentUserChanged, [this](const User& user) {
            heardUsers.push_back(user.id);
            heardOnThread.push_back(QThread::currentThread());
        });
        QObject::connect(&repository, &UserRepositoryProtocol::restrictedRequestsChanged,
            [this](const std::vector<RestrictRequest>& requests) { heardRequestLists.push_back(requests.size()); });
    }

    std::optional<QByteArray> storedBlockMethod() const { return preferences.data(PreferenceKey::blockMethod); }

    QTemporaryDir dir;
    PreferencesRepository preferences { dir.filePath("prefs.ini") };
    UserRepository repository { network, preferences };
    std::vector<std::string> heardUsers;
    std::vector<QThread*> heardOnThread;
    std::vector<std::size_t> heardRequestLists;
};

TEST_F(UserRepositoryTest, EveryAssignmentOfTheCurrentUserIsHeardAndKeepsTheAnswer)
{
    EXPECT_FALSE(repository.getCurrentUser());
    User user = decodedUser(test::userJson());
    repository.setCurrentUser(user);
    repository.setCurrentUser(user); // an equal value is announced again
    EXPECT_EQ(heardUsers, (std::vector<std::string> { "u-1", "u-1" }));
    EXPECT_EQ(storedBlockMethod(), QByteArray("\"both\""));

    // A user without an answer replaces the stored one with null.
    user.id = "u-2";
    user.howCanWeHelp.reset();
    repository.setCurrentUser(user);
    EXPECT_EQ(repository.getCurrentUser()->id, "u-2");
    EXPECT_EQ(storedBlockMethod(), QByteArray("null"));
}

TEST_F(UserRepositoryTest, ReadsOfTheCurrentUser)
{
    EXPECT_FALSE(repository.getHowCanWeHelp());
    EXPECT_FALSE(repository.isOnboardingCompleted());

    struct Case {
        std::string progress;
        std::optional<HowCanWeHelp> answer;
        bool completed;
    };
    const std::vector<Case> cases {
        { "OnboardingProgress.home", HowCanWeHelp::monitoring, true },
        { "OnboardingProgress.Home", std::nullopt, false },
        { "OnboardingProgress.review", HowCanWeHelp::both, false },
        { "", std::nullopt, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        User user = decodedUser(test::userJson());
        user.isOnBoardingDone = c.progress;
        user.howCanWeHelp = c.answer;
        repository.setCurrentUser(user);
        EXPECT_EQ(repository.isOnboardingCompleted(), c.completed);
        EXPECT_EQ(repository.getHowCanWeHelp(), c.answer);
    }
}

using UserCall = std::function<QCoro::Task<void>(UserRepository&)>;

TEST_F(UserRepositoryTest, OperationsAnsweringWithAUserMakeItCurrent)
{
    const std::vector<std::pair<std::string, UserCall>> calls {
        { "updateWhy", [](UserRepository& r) { return r.updateWhy("family"); } },
        { "updateHowCanWeHelp", [](UserRepository& r) { return r.updateHowCanWeHelp(HowCanWeHelp::both); } },
        { "updateWhatToChange",
            [](UserRepository& r) { return r.updateWhatToChange(WhatToChange::unhealthyDigitalUsage()); } },
        { "completeOnboarding", [](UserRepository& r) { return r.completeOnboarding(); } },
        { "updateOnboardingProgress",
            [](UserRepository& r) { return r.updateOnboardingProgress(OnboardingProgress::setup); } },
    };
    for (const auto& [name, run] : calls) {
        SCOPED_TRACE(name);
        heardUsers.clear();
        preferences.removeAll();
        fake.respond("PATCH", "/user/", { 200, test::userJson().dump() });
        test::await(run(repository));
        EXPECT_EQ(heardUsers, std::vector<std::string> { "u-1" });
        EXPECT_EQ(repository.getCurrentUser()->id, "u-1");
        EXPECT_EQ(storedBlockMethod(), QByteArray("\"both\""));

        // An answer that is no user, or an error, changes nothing.
        Json other = test::userJson();
        other["_id"] = "u-9";
        other.erase("email");
        fake.respond("PATCH", "/user/", { 200, other.dump() });
        EXPECT_THROW(test::await(run(repository)), JsonDecodeError);
        fake.respond("PATCH", "/user/", { 422, errorBody("Nope") });
        EXPECT_THROW(test::await(run(repository)), SessionError);
        EXPECT_EQ(heardUsers.size(), 1u);
        EXPECT_EQ(repository.getCurrentUser()->id, "u-1");
        preferences.removeAll();
        EXPECT_FALSE(storedBlockMethod());
    }
    // The step travels as its text.
    fake.respond("PATCH", "/user/", { 200, test::userJson().dump() });
    fake.clearRequests();
    test::await(repository.updateOnboardingProgress(OnboardingProgress::setup));
    EXPECT_EQ(fake.lastRequest().body, R"({"isOnBoardingDone":"OnboardingProgress.review"})");
}

TEST_F(UserRepositoryTest, ForwardedOperationsSendTheClientsRequests)
{
    using C = UserRepository;
    const std::vector<Call<C>> calls {
        { "addAccountabilityPartner",
            [](C& r) -> QCoro::Task<void> { co_await r.addAccountabilityPartner("p@x.org", "Pat", "+1"); }, "POST",
            "/accountability-partner", true, false,
            R"({"partner":{"phone":"+1","email":"p@x.org","fullName":"Pat"}})" },
        { "updateAccountabilityPartner",
            [](C& r) -> QCoro::Task<void> {
                co_await r.updateAccountabilityPartner("p-1", "p@x.org", "Pat", "+1", std::nullopt);
            },
            "PATCH", "/accountability-partner/p-1", true, false,
            R"({"partner":{"phone":"+1","email":"p@x.org","fullName":"Pat"}})" },
        { "deleteAccountabilityPartner",
            [](C& r) -> QCoro::Task<void> { co_await r.deleteAccountabilityPartner("p-1", std::nullopt); }, "DELETE",
            "/accountability-partner/p-1", true, true, std::nullopt },
        { "sms on (e-mail setting not sent)",
            [](C& r) -> QCoro::Task<void> { co_await r.setPartnerSMSNotification("p-1", std::nullopt, std::string()); },
            "PATCH", "/partner-notification/p-1/enable-sms-notification", true, true, std::nullopt },
        { "sms off",
            [](C& r) -> QCoro::Task<void> {
                co_await r.setPartnerSMSNotification("p-1", std::string("on"), std::nullopt);
            },
            "PATCH", "/partner-notification/p-1/disable-sms-notification", true, true, std::nullopt },
        { "deleteRestrictRequest", [](C& r) -> QCoro::Task<void> { co_await r.deleteRestrictRequest("a", "b"); },
            "DELETE", "/requests/a/b", true, true, std::nullopt },
        { "requestLogOutFromApp", [](C& r) -> QCoro::Task<void> { co_await r.requestLogOutFromApp(std::nullopt); },
            "POST", "/requests/logOutFromApp", true, true, std::nullopt },
    };
    expectRequests(repository, calls);
    expectServiceErrors(repository, calls);
}

TEST_F(UserRepositoryTest, ListsAndValidationComeBackUnchanged)
{
    fake.respond("GET", "/user/partners", { 200, R"([{"_id":"p-1","email":"pat@example.org","fullName":"Pat Lee"}])" });
    fake.respond("GET", "/partner-notification", { 200, "[]" });
    fake.respond("POST", "/accountability-partner/validate-phone-number",
        { 200, R"({"valid":false,"validationErrors":["too short"]})" });

    const auto partners = test::await(repository.fetchAccountabilityPartners());
    ASSERT_EQ(partners.size(), 1u);
    EXPECT_EQ(partners[0].id, "p-1");
    EXPECT_TRUE(test::await(repository.fetchPartnerNotifications()).empty());
    const auto validation = test::await(repository.validatePhoneNumber("+1"));
    EXPECT_FALSE(validation.valid);
    EXPECT_EQ(validation.validationErrors, std::vector<std::string> { "too short" });
}

TEST_F(UserRepositoryTest, PrimaryPartnerIsAddedOrElseUpdated)
{
    const std::string path = "/trigger-blocker/primaryPartner/p-1";
    struct Case {
        std::string name;
        test::FakeService::Response post;
        test::FakeService::Response patch;
        std::vector<std::string> methods;
        std::optional<std::string> error;
    };
    const std::vector<Case> cases {
        { "added", { 200, "" }, { 200, "" }, { "POST" }, std::nullopt },
        { "already there: updated", { 409, errorBody("Already primary") }, { 200, "" }, { "POST", "PATCH" },
            std::nullopt },
        { "both fail: the update's error", { 409, errorBody("Already primary") }, { 500, errorBody("Update failed") },
            { "POST", "PATCH" }, "Update failed" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.clearRequests();
        fake.respond("POST", path, c.post);
        fake.respond("PATCH", path, c.patch);
        std::optional<std::string> error;
        try {
            test::await(repository.setPrimaryPartner("p-1"));
        } catch (const SessionError& e) {
            error = e.message();
        }
        EXPECT_EQ(error, c.error);
        std::vector<std::string> methods;
        for (const auto& request : fake.requests()) {
            EXPECT_EQ(request.path, path);
            methods.push_back(request.method);
        }
        EXPECT_EQ(methods, c.methods);
    }
}

TEST_F(UserRepositoryTest, RestrictRequestsAreKeptAsLastFetched)
{
    EXPECT_TRUE(test::await(repository.getRestrictedRequests()).empty());

    Json two = Json::array({ test::restrictRequestJson(), test::restrictRequestJson() });
    two[1]["requestId"] = "r-2";
    fake.respond("GET", "/requests", { 200, two.dump() });
    const auto fetched = test::await(repository.refreshRestrictRequests());
    ASSERT_EQ(fetched.size(), 2u);
    EXPECT_EQ(fetched[1].requestId, "r-2");
    EXPECT_EQ(test::await(repository.getRestrictedRequests()), fetched);

    // A failed refresh keeps the list; an equal list is announced again; an empty one empties it.
    fake.respond("GET", "/requests", { 500, errorBody("Down") });
    EXPECT_THROW(test::await(repository.refreshRestrictRequests()), SessionError);
    fake.respond("GET", "/requests", { 200, R"([{"requestId":"r-1"}])" });
    EXPECT_THROW(test::await(repository.refreshRestrictRequests()), JsonDecodeError);
    EXPECT_EQ(test::await(repository.getRestrictedRequests()).size(), 2u);

    fake.respond("GET", "/requests", { 200, two.dump() });
    test::await(repository.refreshRestrictRequests());
    fake.respond("GET", "/requests", { 200, "[]" });
    EXPECT_TRUE(test::await(repository.refreshRestrictRequests()).empty());
    EXPECT_TRUE(test::await(repository.getRestrictedRequests()).empty());
    EXPECT_EQ(heardRequestLists, (std::vector<std::size_t> { 2, 2, 0 }));
}

// A log-out request is this installation's when it sent it: the id that the service's answer names
// is kept across launches (a new repository over the same preferences), and until the preferences
// are cleared (the log-out). An answer that names no id, or a request whose answer did not come,
// leaves every log-out request counting as this one's; one that the service refused, none.
TEST_F(UserRepositoryTest, ALogOutRequestIsThisInstallationsOnlyWhenItSentIt)
{
    EXPECT_FALSE(repository.askedForLogOut("r-elsewhere")) << "nothing was asked for here";

    fake.respond("POST", "/requests/logOutFromApp", { 201, R"({"requestId":"r-7","method":"logOut"})" });
    test::await(repository.requestLogOutFromApp(std::nullopt));
    EXPECT_TRUE(repository.askedForLogOut("r-7"));
    EXPECT_FALSE(repository.askedForLogOut("r-elsewhere")) << "another installation's log-out taken as this one's";
    {
        UserRepository afterARestart { network, preferences };
        EXPECT_TRUE(afterARestart.askedForLogOut("r-7")) << "forgotten across launches";
        EXPECT_FALSE(afterARestart.askedForLogOut("r-elsewhere"));
    }
    preferences.removeAll();
    EXPECT_FALSE(repository.askedForLogOut("r-7")) << "kept after the log-out";

    fake.respond("POST", "/requests/logOutFromApp", { 503, errorBody("Down") });
    EXPECT_THROW(test::await(repository.requestLogOutFromApp(std::nullopt)), SessionError);
    EXPECT_FALSE(repository.askedForLogOut("r-elsewhere")) << "a refused request counts";

    fake.respond("POST", "/requests/logOutFromApp", { 201, "" });
    test::await(repository.requestLogOutFromApp(std::nullopt));
    EXPECT_TRUE(repository.askedForLogOut("r-unknown")) << "a request whose id is not known counts for none";
}

// A log-out request that was never sent (held for the session's account and given up at its
// deadline, or cancelled meanwhile; its connection refused) made no request on the service: it
// counts for none, here and at a later start, so that another installation's log-out is not taken
// for this one's. Each attempt keeps a place of its own: one that failed unsent leaves another,
// still on its way, counting, and that one's answer names its request alone.
TEST_F(UserRepositoryTest, ALogOutRequestThatWasNeverSentCountsForNone)
{
    enum class Road { givenUpWhileHeld, cancelledWhileHeld, connectionRefused };
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
    const QByteArray nobody = "http://127.0.0.1:" + QByteArray::number(gone.serverPort());
    gone.close();
    // An attempt of this installation (the same preferences) that fails unsent on `road`.
    const auto failUnsent = [&](Road road) {
        NetworkClient client(nullptr, std::chrono::milliseconds(300));
        client.setAuthToken("tok-held");
        UserRepository attempt { client, preferences };
        if (road == Road::connectionRefused) {
            qputenv("QUELLSTAY_API_BASE_URL", nobody);
            LazyURL::resetAll();
        } else {
            client.holdSession(QUrl(QString::fromStdString(fake.baseUrl() + "/user/info")));
        }
        QCoro::Task<void> asked = attempt.requestLogOutFromApp(std::nullopt);
        if (road == Road::cancelledWhileHeld) {
            client.cancelAll();
        }
        try {
            test::await(std::move(asked));
            ADD_FAILURE() << "the log-out request went";
        } catch (const std::exception& error) {
            EXPECT_TRUE(failedUnsent(std::current_exception())) << error.what();
        }
        qputenv("QUELLSTAY_API_BASE_URL", QByteArray::fromStdString(fake.baseUrl()));
        LazyURL::resetAll();
    };

    for (const Road road : { Road::givenUpWhileHeld, Road::cancelledWhileHeld, Road::connectionRefused }) {
        SCOPED_TRACE(static_cast<int>(road));
        preferences.removeAll();
        fake.clearRequests();
        failUnsent(road);
        EXPECT_EQ(fake.requestCount(), 0u);
        EXPECT_FALSE(repository.askedForLogOut("r-elsewhere")) << "a request never sent counts";
        UserRepository afterARestart { network, preferences };
        EXPECT_FALSE(afterARestart.askedForLogOut("r-elsewhere")) << "a request never sent counts at a later start";
    }

    // Two attempts at once: the service holds the first one's answer while the second fails unsent.
    preferences.removeAll();
    {
        test::HeldAnswer held(fake, { 201, R"({"requestId":"r-9","method":"logOut"})" });
        QCoro::Task<void> first = repository.requestLogOutFromApp(std::nullopt);
        ASSERT_TRUE(test::waitUntil([&] { return held.arrived() == 1; }));
        failUnsent(Road::cancelledWhileHeld);
        EXPECT_TRUE(repository.askedForLogOut("r-9")) << "the request on its way no longer counts";
        held.release();
        test::await(std::move(first));
    }
    EXPECT_TRUE(repository.askedForLogOut("r-9"));
    EXPECT_FALSE(repository.askedForLogOut("r-elsewhere")) << "another attempt's place was taken";
}

TEST_F(UserRepositoryTest, AWriteFromAnotherThreadIsMadeOnTheMainThread)
{
    const User user = decodedUser(test::userJson());
    bool done = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        repository.setCurrentUser(user);
        // The write has happened once the call returns.
        EXPECT_EQ(repository.getCurrentUser()->id, "u-1");
    }));
    QObject::connect(worker.get(), &QThread::finished, [&] { done = true; });
    worker->start();
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    worker->wait();
    EXPECT_EQ(heardOnThread, std::vector<QThread*> { QCoreApplication::instance()->thread() });
    EXPECT_EQ(storedBlockMethod(), QByteArray("\"both\""));
}

} // namespace
} // namespace qst
