// Partners' decisions on Linux, end to end: the development service keeps a restrict request, the
// partner decides it on the service's control routes, the poll finds the new decision and hands
// the push router a request-status message, and the main window's view model shows it once and
// acts on it. Log-out stops the poll. Time moves by hand; the service answers over loopback.

#include "Quellstay/Main/RestrictRequestPoller.h"
#include "Quellstay/Main/MainTabBarViewModel.h"

#include "Async.h"
#include "ManualScheduler.h"
#include "SignedInSession.h"

#include "devservice/DevControlService.h"
#include "QSTRepository/Protection/SafeWallApprovalRequest.h"
#include "QSTToolKit/PushRouter.h"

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

class DecisionPoll : public ::testing::Test {
protected:
    SignedInSession session;
    DevelopmentService& service = session.service;
    UserRepository& users = session.users;
    PushRouter router;
    ManualScheduler scheduler;
    RestrictRequestPoller poller { [this] { return users.refreshRestrictRequests(); }, router, scheduler };
    int logouts = 0;
    std::vector<std::string> cards;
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
        const auto partners = await(users.fetchAccountabilityPartners());
        const Recipient partner { partners.front().email, partners.front().fullName, "", partners.front().id };
        await(users.requestLogOutFromApp(SafeWallApprovalRequest("Time to sign out", partner)));
        const auto waiting = service.model().waitingRestrictRequests();
        std::istringstream line(waiting.back());
        std::string id;
        line >> id;
        return id;
    }

    // The partner's decision, through the control routes.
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
    // The poll finds it, and the view model fetches once more for the card.
    nextPoll(2);
    ASSERT_TRUE(waitUntil([&] { return !cards.empty(); }));
    EXPECT_EQ(cards, std::vector<std::string> { rejected });
    EXPECT_EQ(logouts, 0);

    // Later polls do not bring it again.
    scheduler.advance(MainTabBarViewModel::kCardDuration);
    nextPoll(4);
    nextPoll(5);
    EXPECT_EQ(cards, std::vector<std::string> { rejected });

    // An approved log-out signs out once; the poll stops with the session.
    EXPECT_EQ(decide(approved, "approve"), 200);
    nextPoll(6);
    ASSERT_TRUE(waitUntil([&] { return logouts == 1; }));
    EXPECT_EQ(cards, (std::vector<std::string> { rejected, approved }));
    EXPECT_FALSE(poller.isPolling());
    const std::size_t pollsAtLogOut = polls();
    scheduler.advance(RestrictRequestPoller::kInterval * 3);
    drainEvents();
    EXPECT_EQ(polls(), pollsAtLogOut);
    EXPECT_EQ(logouts, 1);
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
