// Whether the service refuses the session is one state, set by the network client's announcement
// of a refused request of the session held now, whichever request it was, and ended by its
// announcement that the service took a request of that same session.

#include "Quellstay/Common/SessionState.h"

#include "Async.h"
#include "FakeService.h"
#include "HeldAnswer.h"

#include "QSTNetwork/NetworkClient.h"
#include "QSTNetwork/SessionError.h"
#include "QSTRepository/Account/PreferencesRepository.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qst {
namespace {

const std::string kUnauthorized
    = R"({"statusCode":401,"message":"Unauthorized","method":"GET","timestamp":"2026-12-14T10:00:00.000Z"})";

class SessionStateTest : public ::testing::Test {
protected:
    void SetUp() override { client.setAuthToken("tok-1"); }
    void TearDown() override
    {
        client.cancelAll();
        test::drainEvents();
    }

    QUrl url(const std::string& path) const { return service.url(path); }

    // Sends a GET, with the token when `authorized`; true when it failed as refused.
    bool refusedWhenSent(const std::string& path, bool authorized)
    {
        return test::await(sendAndCatch(path, authorized));
    }

    QCoro::Task<bool> sendAndCatch(std::string path, bool authorized)
    {
        try {
            co_await client.get(url(path), authorized, false);
        } catch (const SessionError& error) {
            // The state is there where the caller catches the error.
            seenByCaller = session.isRefused();
            co_return error.isUnauthorized();
        }
        co_return false;
    }

    test::FakeService service; // before the client: its connections close before the server stops
    NetworkClient client;
    QTemporaryDir folder;
    PreferencesRepository preferences { folder.filePath(QStringLiteral("preferences.ini")) };
    SessionState session { client, preferences };
    bool seenByCaller = false;
};

TEST_F(SessionStateTest, TheFirstRefusedRequestOfTheSessionRefusesItBeforeItsCallerHearsTheError)
{
    QSignalSpy changes(&session, &SessionState::refusedChanged);
    service.respond("GET", "/fine", { 200, "{}" });
    service.respond("GET", "/refused", { 401, kUnauthorized });
    service.respond("GET", "/bare", { 401, "" });

    // Answers that refuse nothing: a success, and the refusal of a request made without the token
    // (a wrong password is answered so).
    test::await(client.get(url("/fine"), true, false));
    EXPECT_TRUE(refusedWhenSent("/refused", false));
    EXPECT_FALSE(session.isRefused());

    EXPECT_TRUE(refusedWhenSent("/refused", true));
    EXPECT_TRUE(seenByCaller);
    EXPECT_TRUE(session.isRefused());
    // Further refusals of the same session change nothing.
    EXPECT_TRUE(refusedWhenSent("/bare", true));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_TRUE(changes[0][0].toBool());

    // A new session (a sign-in) ends it; so does any request of the refused session going through.
    client.setAuthToken("tok-2");
    session.clear();
    EXPECT_FALSE(session.isRefused());
    EXPECT_TRUE(refusedWhenSent("/bare", true)) << "a bare 401 to a request with the token is a refusal";
    EXPECT_TRUE(session.isRefused());
    test::await(client.get(url("/fine"), true, false));
    EXPECT_FALSE(session.isRefused());
    EXPECT_EQ(changes.count(), 4);
}

// The refusal ends with the network client's word that the service took a request of the refused
// session, whichever request it was; not with an answer of an earlier session that comes late, nor
// with a request made without the session. A new session is not refused from its install on.
TEST_F(SessionStateTest, OnlyAnAnswerOfTheRefusedSessionEndsItsRefusal)
{
    QSignalSpy changes(&session, &SessionState::refusedChanged);
    service.respond("GET", "/refused", { 401, kUnauthorized });
    service.respond("GET", "/fine", { 200, "{}" });
    test::HeldAnswer held(service, { 200, "{}" });
    auto late = client.get(url("/slow"), true, false);
    ASSERT_TRUE(test::waitUntil([&] { return held.arrived() == 1; }));

    EXPECT_TRUE(refusedWhenSent("/refused", true));
    client.setAuthToken("tok-2");
    EXPECT_FALSE(session.isRefused()) << "the new session read as refused before clear()";
    EXPECT_TRUE(refusedWhenSent("/refused", true));
    ASSERT_TRUE(session.isRefused());

    // The first session's request is taken, late: the second stays refused.
    held.release();
    test::await(std::move(late));
    EXPECT_TRUE(session.isRefused());
    test::await(client.get(url("/fine"), false, false));
    EXPECT_TRUE(session.isRefused()) << "a request without the session ended its refusal";

    // Any request of the refused session that goes through ends it.
    test::await(client.get(url("/fine"), true, true));
    EXPECT_FALSE(session.isRefused());
    ASSERT_EQ(changes.count(), 3);
    EXPECT_FALSE(changes[2][0].toBool());
}

// A request of the refused session that went out before the refusal was heard, and comes back
// taken, may have been answered before the refusal: only one sent since ends it.
TEST_F(SessionStateTest, ATakenRequestSentBeforeTheRefusalLeavesIt)
{
    service.respond("GET", "/refused", { 401, kUnauthorized });
    service.respond("GET", "/fine", { 200, "{}" });
    test::HeldAnswer held(service, { 200, "{}" });
    auto early = client.get(url("/slow"), true, false);
    ASSERT_TRUE(test::waitUntil([&] { return held.arrived() == 1; }));
    EXPECT_TRUE(refusedWhenSent("/refused", true));

    QSignalSpy changes(&session, &SessionState::refusedChanged);
    held.release();
    test::await(std::move(early));
    EXPECT_TRUE(session.isRefused()) << "the answer to a request sent before the refusal ended it";

    test::await(client.get(url("/fine"), true, false));
    EXPECT_FALSE(session.isRefused());
    ASSERT_EQ(changes.count(), 1);
    EXPECT_FALSE(changes[0][0].toBool());
}

// A launch that finds no token while an account is kept holds the kept session as refused, until a
// new session is installed; the kept account is the kept one, else the report queue's.
TEST_F(SessionStateTest, AKeptAccountWithoutItsTokenIsARefusedSession)
{
    client.clearAuthToken();
    EXPECT_FALSE(session.keptAccountId().has_value());
    session.setKeptAccountSource([] { return std::optional<std::string>("u-queue"); });
    EXPECT_EQ(session.keptAccountId(), std::optional<std::string>("u-queue"));
    session.setAccount(SessionAccount { "u-1", "tester@quellstay.test" });
    EXPECT_EQ(session.keptAccountId(), std::optional<std::string>("u-1"));

    QSignalSpy changes(&session, &SessionState::refusedChanged);
    session.refuseWithoutToken();
    EXPECT_TRUE(session.isRefused());
    session.refuseWithoutToken();
    EXPECT_EQ(changes.count(), 1);
    client.setAuthToken("tok-2");
    EXPECT_FALSE(session.isRefused());
    session.clear();
    EXPECT_EQ(changes.count(), 2);
    // With a token held, there is no session without one to refuse.
    session.refuseWithoutToken();
    EXPECT_FALSE(session.isRefused());
}

// The account that the service names is confirmed for the session it was named for, and for no
// other: not for a session installed after it, and a confirmation that comes once another session
// replaced the one it was named for (a sign-in that ended after another one began) changes
// nothing, not even the kept account.
TEST_F(SessionStateTest, AnAccountIsConfirmedForTheSessionItWasNamedFor)
{
    EXPECT_FALSE(session.confirmedAccountId().has_value());
    const std::uint64_t first = client.authSession();
    EXPECT_TRUE(session.confirmAccount(SessionAccount { "u-1", "tester@quellstay.test" }, first));
    EXPECT_EQ(session.confirmedAccountId(), std::optional<std::string>("u-1"));
    EXPECT_EQ(session.account(), (SessionAccount { "u-1", "tester@quellstay.test" }));
    client.setAuthToken("tok-2");
    EXPECT_FALSE(session.confirmedAccountId().has_value()) << "a new session took the last one's account unasked";

    QSignalSpy confirmations(&session, &SessionState::accountConfirmed);
    EXPECT_FALSE(session.confirmAccount(SessionAccount { "u-2", "other@quellstay.test" }, first));
    EXPECT_FALSE(session.confirmedAccountId().has_value()) << "confirmed for a session named for another";
    EXPECT_EQ(session.account(), (SessionAccount { "u-1", "tester@quellstay.test" }));
    EXPECT_EQ(confirmations.count(), 0);

    client.clearAuthToken();
    EXPECT_FALSE(session.confirmAccount(SessionAccount { "u-1", "tester@quellstay.test" }, client.authSession()));
    EXPECT_FALSE(session.confirmedAccountId().has_value()) << "confirmed without a session";
}

TEST_F(SessionStateTest, TheRefusalOfARequestOfAnEarlierSessionSaysNothingOfTheNewOne)
{
    test::HeldAnswer held(service, { 401, kUnauthorized });
    auto sent = client.get(url("/info"), true, false);
    ASSERT_TRUE(test::waitUntil([&] { return held.arrived() == 1; }));
    // A sign-in replaces the session while the old one's request waits for its answer.
    client.setAuthToken("tok-2");
    held.release();
    EXPECT_THROW(test::await(std::move(sent)), SessionError);
    EXPECT_FALSE(session.isRefused());

    // Nor does a session that log-out ended.
    test::HeldAnswer again(service, { 401, kUnauthorized });
    auto late = client.get(url("/info"), true, false);
    ASSERT_TRUE(test::waitUntil([&] { return again.arrived() == 1; }));
    client.clearAuthToken();
    again.release();
    EXPECT_THROW(test::await(std::move(late)), SessionError);
    EXPECT_FALSE(session.isRefused());
}

TEST_F(SessionStateTest, TheSessionsAccountIsKeptForTheNextLaunchUntilLogOut)
{
    EXPECT_FALSE(session.account().has_value());
    session.setAccount(SessionAccount { "u-1", "tester@quellstay.test" });
    SessionState nextLaunch(client, preferences);
    EXPECT_EQ(nextLaunch.account(), (SessionAccount { "u-1", "tester@quellstay.test" }));

    // Log-out empties the preferences store, and the account with it.
    preferences.removeAll();
    EXPECT_FALSE(nextLaunch.account().has_value());
    // What cannot be read is no account.
    preferences.setData(PreferenceKey::signedInAccount, QByteArray(R"({"id":"u-1"})"));
    EXPECT_FALSE(session.account().has_value());
}

} // namespace
} // namespace qst
