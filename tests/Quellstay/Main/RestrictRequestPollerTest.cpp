// Partners' decisions on Linux, end to end: the development service keeps a restrict request, the
// partner decides it on the service's control routes, the poll finds the new decision and hands
// the request it fetched to the main window's decision queue, which shows it once and acts on it
// without fetching it again. Log-out stops the poll. Time moves by hand; the service answers over
// loopback.

#include "Quellstay/Main/RestrictRequestPoller.h"
#include "Quellstay/Main/MainTabBarViewModel.h"

#include "Async.h"
#include "LogCapture.h"
#include "ManualScheduler.h"
#include "SignedInSession.h"

#include "devservice/DevControlService.h"
#include "QSTNetwork/SessionError.h"
#include "QSTNetwork/URLError.h"
#include "QSTRepository/Protection/SafeWallApprovalRequest.h"
#include "QSTToolKit/PushRouter.h"
#include "Quellstay/Common/SessionState.h"
#include "Quellstay/Main/RestrictRequestCardTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace qst::test {
namespace {

using dev::DevControlService;
using dev::DevelopmentService;
using dev::LoopbackService;

// The account that the service names for the session.
const SessionAccount kAccount { "u-demo", "demo@quellstay.test" };

class DecisionPoll : public ::testing::Test {
protected:
    SignedInSession session;
    DevelopmentService& service = session.service;
    UserRepository& users = session.users;
    PushRouter router;
    ManualScheduler scheduler;
    RestrictRequestPoller poller { [this] { return users.refreshRestrictRequests(); },
        [this](std::vector<RestrictRequest> decided) { viewModel.enqueueDecisions(decided); }, scheduler };
    int logouts = 0;
    std::vector<std::string> cards;
    // Another installation of the account (preferences of its own), signed in with the same session.
    QTemporaryDir elsewhere;
    PreferencesRepository otherPreferences { elsewhere.filePath(QStringLiteral("preferences.ini")) };
    UserRepository otherInstallation { session.network, otherPreferences };
    MainTabBarViewModel viewModel { [this] { return users.refreshRestrictRequests(); }, router, scheduler,
        [this] {
            ++logouts;
            // What log-out does to the session's state.
            viewModel.clearSessionState();
            poller.clearSessionState();
        },
        [] {} };

    void SetUp() override
    {
        session.signIn();
        QObject::connect(&viewModel, &MainTabBarViewModel::currentRequestChanged, [this] {
            if (viewModel.currentRequest()) {
                cards.push_back(viewModel.currentRequest()->requestId);
            }
        });
    }

    // A log-out request that waits for the partner; its id.
    std::string waitingLogOut()
    {
        await(users.requestLogOutFromApp(SafeWallApprovalRequest("Time to sign out", firstPartner())));
        const auto waiting = service.model().waitingRestrictRequests();
        std::istringstream line(waiting.back());
        std::string id;
        line >> id;
        return id;
    }

    // The partner's decision, through the control routes.
    PreferencesRepository& preferences() { return session.preferences; }

    // As the main window does: a log-out is carried out, and shown, only where it was asked for.
    void actOnlyOnLogOutsAskedHere()
    {
        viewModel.setLogOutAskedHere([this](const std::string& requestId) { return users.askedForLogOut(requestId); });
        poller.setAwaited([this](const RestrictRequest& request) {
            return request.method == RestrictRequestMethod::logOut && request.status == RestrictMeStatus::approved
                && users.askedForLogOut(request.requestId);
        });
    }

    Recipient firstPartner()
    {
        const auto partners = await(users.fetchAccountabilityPartners());
        return Recipient { partners.front().email, partners.front().fullName, "", partners.front().id };
    }

    // A log-out that the other installation asks for; its id.
    std::string othersLogOut(const Recipient& partner)
    {
        await(otherInstallation.requestLogOutFromApp(SafeWallApprovalRequest("Elsewhere", partner)));
        const auto waiting = service.model().waitingRestrictRequests();
        std::istringstream line(waiting.back());
        std::string id;
        line >> id;
        return id;
    }

    int decide(const std::string& id, const std::string& action)
    {
        LoopbackService::Request request;
        request.method = "POST";
        request.path = "/requests/" + id + "/" + action;
        return DevControlService::handle(service.model(), request).status;
    }

    std::size_t polls()
    {
        const auto requests = service.server().requests();
        return static_cast<std::size_t>(
            std::count_if(requests.begin(), requests.end(), [](const LoopbackService::Request& request) {
                return request.method == "GET" && request.path == "/requests";
            }));
    }

    // Lets the poll due now run and its message, if any, go the whole road.
    void nextPoll(std::size_t expectedPolls)
    {
        scheduler.advance(RestrictRequestPoller::kInterval);
        ASSERT_TRUE(waitUntil([&] { return polls() >= expectedPolls && !poller.isFetching(); }));
        ASSERT_TRUE(waitUntil([&] { return router.processedMessages().empty(); }));
    }
};

TEST_F(DecisionPoll, ADecisionMadeOnTheServiceReachesTheCardOnceAndLogOutStopsThePoll)
{
    const std::string rejected = waitingLogOut();
    const std::string approved = waitingLogOut();
    service.server().clearRequests();

    // The first poll only takes note: the demo account's earlier decisions are not shown again.
    poller.start();
    ASSERT_TRUE(waitUntil([&] { return polls() == 1 && !poller.isFetching(); }));
    EXPECT_TRUE(router.processedMessages().empty());
    EXPECT_TRUE(cards.empty());

    EXPECT_EQ(decide(rejected, "reject"), 200);
    EXPECT_EQ(decide(rejected, "approve"), 404); // decided already
    // The poll finds it and its own answer fills the card: one fetch for the decision.
    nextPoll(2);
    ASSERT_TRUE(waitUntil([&] { return !cards.empty(); }));
    drainEvents();
    EXPECT_EQ(polls(), 2u);
    EXPECT_EQ(cards, std::vector<std::string> { rejected });
    EXPECT_EQ(viewModel.cardTitle(), RestrictRequestCardTexts::forStatus(RestrictMeStatus::rejected).title);
    EXPECT_TRUE(router.processedMessages().empty()) << "nothing goes through the push router";
    EXPECT_EQ(logouts, 0);

    // Later polls do not bring it again.
    scheduler.advance(MainTabBarViewModel::kCardDuration);
    nextPoll(3);
    nextPoll(4);
    EXPECT_EQ(cards, std::vector<std::string> { rejected });

    // An approved log-out signs out once; the poll stops with the session.
    EXPECT_EQ(decide(approved, "approve"), 200);
    nextPoll(5);
    ASSERT_TRUE(waitUntil([&] { return logouts == 1; }));
    EXPECT_EQ(polls(), 5u);
    EXPECT_EQ(cards, (std::vector<std::string> { rejected, approved }));
    EXPECT_FALSE(poller.isPolling());
    const std::size_t pollsAtLogOut = polls();
    scheduler.advance(RestrictRequestPoller::kInterval * 3);
    drainEvents();
    EXPECT_EQ(polls(), pollsAtLogOut);
    EXPECT_EQ(logouts, 1);
}

// Two installations of the account: this one and another (preferences of its own). A log-out is
// carried out only where it was asked for: this installation's, approved before its first poll (as
// while Quellstay was closed), signs out at that poll; the other's, approved later, is neither shown
// nor acted on here.
TEST_F(DecisionPoll, OnlyTheLogOutAskedForHereSignsOutAlsoWhenApprovedBeforeTheFirstPoll)
{
    actOnlyOnLogOutsAskedHere();
    const Recipient partner = firstPartner();

    const std::string own = waitingLogOut();
    EXPECT_EQ(decide(own, "approve"), 200);
    poller.start();
    ASSERT_TRUE(waitUntil([&] { return logouts == 1; })) << "the log-out asked for here was not carried out";
    EXPECT_EQ(cards, std::vector<std::string> { own });

    // Signed in again here; the other installation asks, and its partner approves.
    viewModel.clearSessionState();
    preferences().removeAll();
    poller.start();
    ASSERT_TRUE(waitUntil([&] { return !poller.isFetching() && polls() >= 2; }));
    EXPECT_EQ(decide(othersLogOut(partner), "approve"), 200);
    nextPoll(3);
    drainEvents();
    EXPECT_EQ(logouts, 1) << "another installation's log-out signed this one out";
    EXPECT_EQ(cards, std::vector<std::string> { own }) << "another installation's log-out was shown here";
    EXPECT_TRUE(poller.isPolling());
}

// A log-out asked for here whose request was never sent (cancelled while it waited for the
// session's account to be named) leaves this installation out of every log-out: another
// installation's, approved later, neither signs this one out nor shows here.
TEST_F(DecisionPoll, ALogOutAskedForHereButNeverSentLeavesAnotherInstallationsLogOutToIt)
{
    actOnlyOnLogOutsAskedHere();
    const Recipient partner = firstPartner();
    poller.start();
    ASSERT_TRUE(waitUntil([&] { return polls() == 1 && !poller.isFetching(); }));

    const std::size_t waitingBefore = service.model().waitingRestrictRequests().size();
    const std::uint64_t held = session.network.authSession();
    session.network.holdSession(QUrl(QString::fromStdString(service.baseUrl() + "/user/info")));
    QCoro::Task<void> asked = users.requestLogOutFromApp(SafeWallApprovalRequest("Time to sign out", partner));
    session.network.cancelAll();
    EXPECT_THROW(await(std::move(asked)), URLError);
    session.network.confirmSession(held);
    EXPECT_EQ(service.model().waitingRestrictRequests().size(), waitingBefore) << "the cancelled request went";

    EXPECT_EQ(decide(othersLogOut(partner), "approve"), 200);
    nextPoll(2);
    drainEvents();
    EXPECT_EQ(logouts, 0) << "another installation's log-out signed this one out";
    EXPECT_TRUE(cards.empty()) << "another installation's log-out was shown here";
    EXPECT_TRUE(poller.isPolling());
}

TEST_F(DecisionPoll, APollAskedForWhileOneIsUnderWayFollowsIt)
{
    service.server().clearRequests();
    poller.start();
    ASSERT_TRUE(poller.isFetching());
    // A change has just been sent: what the service made of it is not in the answer under way.
    poller.pollNow();
    ASSERT_TRUE(waitUntil([&] { return polls() == 1 && !poller.isFetching(); }));
    scheduler.advance(std::chrono::milliseconds(0));
    ASSERT_TRUE(waitUntil([&] { return polls() == 2 && !poller.isFetching(); }));
    drainEvents();
    EXPECT_EQ(polls(), 2u) << "one more, not one for each request";
}

// While the service refuses the session nothing is polled, neither on the tick nor when asked for
// (the header's refresh); once it takes the session again (a new sign-in), a poll runs at once.
TEST_F(DecisionPoll, NothingIsPolledWhileTheSessionIsRefusedAndAPollRunsOnceItIsTakenAgain)
{
    SessionState state(session.network, session.preferences);
    poller.setSessionState(&state);
    ASSERT_TRUE(state.confirmAccount(kAccount, session.network.authSession()));
    service.server().clearRequests();
    poller.start();
    ASSERT_TRUE(waitUntil([&] { return polls() == 1 && !poller.isFetching(); }));

    // The service no longer knows the session: the next poll is refused, and that is the last.
    session.network.setAuthToken("revoked-on-another-device");
    ASSERT_TRUE(state.confirmAccount(kAccount, session.network.authSession()));
    nextPoll(2);
    ASSERT_TRUE(state.isRefused());
    for (int tick = 0; tick < 3; ++tick) {
        scheduler.advance(RestrictRequestPoller::kInterval);
        EXPECT_FALSE(poller.isFetching());
    }
    poller.pollNow();
    EXPECT_FALSE(poller.isFetching());
    drainEvents();
    EXPECT_EQ(polls(), 2u);
    EXPECT_TRUE(poller.isPolling());

    // Signed in again: the decisions made meanwhile are looked for at once.
    session.signIn();
    ASSERT_TRUE(state.confirmAccount(kAccount, session.network.authSession()));
    state.clear();
    ASSERT_TRUE(waitUntil([&] { return polls() == 3 && !poller.isFetching(); }));
    nextPoll(4);
}

// A session read from the keyring may be another account's than the one kept: its decisions are
// not looked for, on the tick or when asked for, until the service has named its account; then the
// poll that waited for it runs, once.
TEST_F(DecisionPoll, NothingIsPolledBeforeTheServiceNamesTheSessionsAccount)
{
    SessionState state(session.network, session.preferences);
    poller.setSessionState(&state);
    service.server().clearRequests();
    poller.start();
    scheduler.advance(RestrictRequestPoller::kInterval);
    poller.pollNow();
    drainEvents();
    EXPECT_FALSE(poller.isFetching());
    EXPECT_EQ(polls(), 0u);

    ASSERT_TRUE(state.confirmAccount(kAccount, session.network.authSession()));
    ASSERT_TRUE(waitUntil([&] { return polls() == 1 && !poller.isFetching(); }));
    // Named again (a refresh): nothing waited for it.
    ASSERT_TRUE(state.confirmAccount(kAccount, session.network.authSession()));
    drainEvents();
    EXPECT_EQ(polls(), 1u);
    nextPoll(2);
}

TEST(DecisionPollLog, ARunOfFailuresIsLoggedOnceAndTheRecoveryOnce)
{
    ManualScheduler scheduler;
    bool failing = true;
    int fetches = 0;
    RestrictRequestSource source = [&failing, &fetches]() -> QCoro::Task<std::vector<RestrictRequest>> {
        ++fetches;
        if (failing) {
            throw SessionError::serverError("Service unavailable");
        }
        co_return std::vector<RestrictRequest> {};
    };
    RestrictRequestPoller poller(source, {}, scheduler);
    LogCapture log;
    const auto linesStartingWith = [&log](const std::string& start) {
        const auto lines = log.lines();
        return std::count_if(
            lines.begin(), lines.end(), [&start](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    const auto poll = [&](int expected) {
        scheduler.advance(RestrictRequestPoller::kInterval);
        ASSERT_TRUE(waitUntil([&] { return fetches == expected && !poller.isFetching(); }));
    };

    poller.start();
    ASSERT_TRUE(waitUntil([&] { return fetches == 1 && !poller.isFetching(); }));
    poll(2);
    poll(3);
    EXPECT_EQ(linesStartingWith("warning|Polling the partners' decisions failed"), 1);
    EXPECT_TRUE(log.contains("warning|Polling the partners' decisions failed: Service unavailable"));

    failing = false;
    poll(4);
    poll(5);
    EXPECT_EQ(linesStartingWith("info|Polling the partners' decisions works again."), 1);

    // A new run of failures is logged again.
    failing = true;
    poll(6);
    poll(7);
    EXPECT_EQ(linesStartingWith("warning|Polling the partners' decisions failed"), 2);
}

TEST(DevControl, RefusesWhatIsNotADecisionOnAWaitingRequest)
{
    dev::DevServiceModel model("me@quellstay.test", "pass");
    const auto answer = [&](const std::string& method, const std::string& path) {
        LoopbackService::Request request;
        request.method = method;
        request.path = path;
        return DevControlService::handle(model, request).status;
    };
    EXPECT_EQ(answer("GET", "/requests"), 200);
    EXPECT_EQ(answer("POST", "/requests/unknown/approve"), 404);
    EXPECT_EQ(answer("POST", "/requests/x/delete"), 400);
    EXPECT_EQ(answer("POST", "/requests/..%2F/approve"), 400);
    EXPECT_EQ(answer("POST", "/user/sign-in"), 404);
    EXPECT_EQ(answer("GET", "/requests/x/approve"), 404);
}

} // namespace
} // namespace qst::test
