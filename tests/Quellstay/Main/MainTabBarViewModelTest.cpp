// The road of partners' decisions from the push router to the card: which decisions are shown,
// that each is handled exactly once (log-out, sync), and how the card's one timer and its close
// button move on to the next decision. Time moves by hand.

#include "Quellstay/Main/MainTabBarViewModel.h"

#include "Async.h"
#include "DecisionTestSupport.h"
#include "ManualScheduler.h"

#include "QSTToolKit/PushRouter.h"

#include <gtest/gtest.h>

#include <QVariantMap>

#include <chrono>
#include <string>
#include <vector>

namespace qst::test {
namespace {

using Method = RestrictRequestMethod;
using Status = RestrictMeStatus;
using std::chrono::milliseconds;

class Decisions : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    PushRouter router;
    ScriptedRequests requests;
    int logouts = 0;
    int syncs = 0;
    // The request on the card each time the card changes to a request.
    std::vector<std::string> cards;
    MainTabBarViewModel viewModel { requests.source(), router, scheduler,
        [this] {
            ++logouts;
            // The log-out empties the session, as the application's does.
            viewModel.clearSessionState();
        },
        [this] { ++syncs; } };

    void SetUp() override
    {
        QObject::connect(&viewModel, &MainTabBarViewModel::currentRequestChanged, [this] {
            if (viewModel.currentRequest()) {
                cards.push_back(viewModel.currentRequest()->requestId);
            }
        });
    }

    // One batch of pushes naming `ids` (all delivered before the window hears of them), handled
    // to the end.
    void push(const std::vector<std::string>& ids) { deliver(router, ids); }

    static void deliver(PushRouter& to, const std::vector<std::string>& ids)
    {
        to.blockSignals(true);
        for (const std::string& id : ids) {
            to.route({ { QStringLiteral("link"), QStringLiteral("requests") },
                { QStringLiteral("request"), QString::fromStdString(id) } });
        }
        to.blockSignals(false);
        emit to.processedMessagesChanged();
        ASSERT_TRUE(waitUntil([&to] { return to.processedMessages().empty(); }));
    }

    std::string onCard() const
    {
        return viewModel.currentRequest() ? viewModel.currentRequest()->requestId : std::string("none");
    }
};

TEST_F(Decisions, OnlyDecidedRequestsThatTheMessagesNameAreShownAndEachIdOnlyOnce)
{
    requests.served = { request("waiting", Method::update, std::nullopt),
        request("decided", Method::update, Status::rejected), request("other", Method::create, Status::approved) };

    // An unknown id and a request still waiting for its partner show nothing.
    push({ "unknown", "waiting" });
    EXPECT_EQ(onCard(), "none");
    EXPECT_TRUE(viewModel.requestsQueue().empty());

    // The same id twice in one batch, and again in a later one, is shown once.
    push({ "decided", "decided" });
    EXPECT_EQ(onCard(), "decided");
    EXPECT_EQ(viewModel.cardTitle().toStdString(), "Partner denied your request");
    EXPECT_TRUE(viewModel.requestsQueue().empty());
    scheduler.advance(MainTabBarViewModel::kCardDuration);
    push({ "decided", "other" });
    scheduler.advance(MainTabBarViewModel::kCardDuration);
    EXPECT_EQ(cards, (std::vector<std::string> { "decided", "other" }));
    EXPECT_EQ(syncs, 2);
    EXPECT_EQ(onCard(), "none");
}

TEST_F(Decisions, AFailedFetchShowsNothingAndTheDecisionComesWithALaterMessage)
{
    requests.served = { request("r1", Method::delete_, Status::approved) };
    requests.fails = true;
    push({ "r1" });
    EXPECT_EQ(onCard(), "none");
    EXPECT_TRUE(viewModel.processedRestrictRequests().empty());

    requests.fails = false;
    push({ "r1" });
    EXPECT_EQ(onCard(), "r1");
    EXPECT_EQ(requests.fetches, 2);
}

TEST_F(Decisions, AnApprovedLogOutSignsOutOnceAndLeavesNothingToActAfterTheNextSignIn)
{
    requests.served
        = { request("out", Method::logOut, Status::approved), request("later", Method::update, Status::approved) };
    push({ "out", "later" });
    EXPECT_EQ(logouts, 1);
    // The card is cleared and the session's queue emptied before anything else can run.
    EXPECT_EQ(onCard(), "none");
    EXPECT_TRUE(viewModel.requestsQueue().empty());
    EXPECT_TRUE(viewModel.processedRestrictRequests().empty());
    EXPECT_EQ(syncs, 0);

    // Whatever happens afterwards (the card's time, a close, the same messages after the next
    // sign-in) signs out no second time.
    scheduler.advance(std::chrono::seconds(30));
    viewModel.dismissCurrentRequest();
    push({ "out" });
    EXPECT_EQ(logouts, 1);
    EXPECT_EQ(onCard(), "none");

    // A decision that was queued, never shown, comes when a batch names it again.
    push({ "later" });
    EXPECT_EQ(onCard(), "later");
}

TEST_F(Decisions, ARejectedLogOutOnlyShowsAndTheNextDecisionFollowsWhenTheCardClears)
{
    requests.served
        = { request("stay", Method::logOut, Status::rejected), request("rule", Method::update, Status::approved) };
    push({ "stay", "rule" });
    EXPECT_EQ(onCard(), "stay");
    EXPECT_EQ(viewModel.cardTitleColor().toStdString(), "red4");
    EXPECT_EQ(logouts, 0);
    EXPECT_EQ(syncs, 0);

    scheduler.advance(MainTabBarViewModel::kCardDuration - milliseconds(1));
    EXPECT_EQ(onCard(), "stay");
    scheduler.advance(milliseconds(1));
    EXPECT_EQ(onCard(), "rule");
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(logouts, 0);
}

TEST_F(Decisions, ClosingTheCardOnlyDismissesItAndEachQueuedDecisionIsHandledOnce)
{
    requests.served = { request("a", Method::update, Status::approved), request("b", Method::delete_, Status::rejected),
        request("c", Method::deleteDevice, Status::approved) };
    push({ "a", "b", "c" });
    EXPECT_EQ(onCard(), "a");
    EXPECT_EQ(syncs, 1);

    // Closed before its time: no second handling, and "b" comes at once.
    scheduler.advance(milliseconds(2000));
    viewModel.dismissCurrentRequest();
    EXPECT_EQ(onCard(), "b");
    EXPECT_EQ(syncs, 2);

    // The clearing of "a" was cancelled: "b" gets its own full time.
    scheduler.advance(milliseconds(3000));
    EXPECT_EQ(onCard(), "b");
    scheduler.advance(milliseconds(2000));
    EXPECT_EQ(onCard(), "c");
    scheduler.advance(MainTabBarViewModel::kCardDuration);
    EXPECT_EQ(onCard(), "none");
    viewModel.dismissCurrentRequest();

    EXPECT_EQ(cards, (std::vector<std::string> { "a", "b", "c" }));
    EXPECT_EQ(syncs, 3);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(Decisions, ABatchWhileADecisionShowsIsQueuedBehindIt)
{
    requests.served
        = { request("first", Method::update, Status::approved), request("second", Method::create, Status::rejected) };
    push({ "first" });
    scheduler.advance(milliseconds(4000));
    push({ "second" });
    EXPECT_EQ(onCard(), "first");
    // The first decision keeps its own time; the second then gets a whole one.
    scheduler.advance(milliseconds(1000));
    EXPECT_EQ(onCard(), "second");
    scheduler.advance(milliseconds(4999));
    EXPECT_EQ(onCard(), "second");
    scheduler.advance(milliseconds(1));
    EXPECT_EQ(onCard(), "none");
    EXPECT_EQ(syncs, 2);
}

TEST_F(Decisions, LogOutEmptiesTheSessionButKeepsTheShownIds)
{
    requests.served
        = { request("a", Method::update, Status::approved), request("b", Method::update, Status::approved) };
    push({ "a", "b" });
    viewModel.clearSessionState();
    EXPECT_EQ(onCard(), "none");
    EXPECT_TRUE(viewModel.requestsQueue().empty());
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    // After the next sign-in "a" is not shown again; "b" never was.
    push({ "a", "b" });
    EXPECT_EQ(onCard(), "b");
    EXPECT_EQ(cards, (std::vector<std::string> { "a", "b" }));
}

TEST_F(Decisions, TheCardsTextsAndColoursFollowTheDecision)
{
    requests.served = { request("yes", Method::logOut, Status::approved) };
    // Without a log-out action an approved log-out only shows.
    PushRouter ownRouter;
    MainTabBarViewModel withoutLogout(requests.source(), ownRouter, scheduler, {}, {});
    deliver(ownRouter, { "yes" });
    EXPECT_EQ(withoutLogout.cardTitle().toStdString(), "Partner approved your request");
    EXPECT_EQ(withoutLogout.cardMessage().toStdString(), "Your request has been approved by your partner.");
    EXPECT_EQ(withoutLogout.cardTitleColor().toStdString(), "purple5");
    EXPECT_EQ(withoutLogout.cardBackground().toStdString(), "purple1");
}

} // namespace
} // namespace qst::test
