// A Safe Wall wait that passes while the service refuses the session: nothing goes with the refused
// session, neither at the wait service's own deadline nor at the countdown's end on a sheet that is
// still open; the control and the countdown say that the change waits for the person to sign in
// again, never that it failed; and the change is sent once when the session is taken again.

#include "Quellstay/Common/SessionState.h"
#include "Quellstay/SafeWall/SafeWallMessages.h"
#include "Quellstay/SafeWall/SafeWallPendingChange.h"
#include "Quellstay/SafeWall/SafeWallSettingsChange.h"
#include "Quellstay/SafeWall/TimerViewModel.h"

#include "SafeWallTestSupport.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

using namespace std::chrono_literals;
using State = SafeWallWaitService::State;
using UnlockRule = SafeWallConfig::UnlockRule;

const QString kHeldText = QStringLiteral("Turns off once you sign in again");

class RefusedWaitTest : public test::SafeWallTest {
protected:
    const SafeWallActionRecord change = SafeWallSettingsChange { UnlockRule::timePassed, 60 }.record();
    SessionState session { client, preferences };

    void SetUp() override
    {
        SafeWallTest::SetUp();
        SafeWallSettingsChange::registerIn(catalog, safeWallRepository, store);
        loadStore(test::waitConfig(60));
        flow.setWaitService(waits.get());
        waits->setSessionState(&session);
    }

    void TearDown() override
    {
        flow.setWaitService(nullptr);
        SafeWallTest::TearDown();
    }

    // "Start Countdown" for the change; the sheet stays open at the countdown unless `hide`.
    std::unique_ptr<TimerViewModel> start(bool hide, QUuid& id)
    {
        id = flow.openGate(catalog.timerMode(*store.safeWallConfig(), change));
        auto model = std::make_unique<TimerViewModel>(flow, store, *waits, clock, scheduler);
        model->startCountdown(id);
        if (hide) {
            model->continueInBackground();
        }
        return model;
    }

    // The person signs in again as the same account: a new session, taken.
    void signInAgain()
    {
        client.setAuthToken("tok-" + std::to_string(++signIns + 1));
        session.clear();
    }

    int signIns = 0;
};

TEST_F(RefusedWaitTest, AWaitThatPassesWhileRefusedSendsNothingSaysItWaitsAndRunsOnceAfterSignInAgain)
{
    for (const bool hidden : { false, true }) {
        SCOPED_TRACE(hidden ? "sheet hidden" : "sheet open at the countdown");
        SafeWallPendingChange pending(*waits, flow, clock, scheduler, change, QStringLiteral("Turns off"));
        QUuid id;
        auto model = start(hidden, id);
        session.unauthorized(client.authSession());
        ASSERT_TRUE(session.isRefused());

        scheduler.advance(1h + 5s);
        test::drainEvents();
        EXPECT_TRUE(safeWallRepository.calls.empty()) << "sent with the refused session";
        EXPECT_EQ(waits->state(id), State::waiting);
        EXPECT_TRUE(waits->isHeldForRefusedSession(id));
        EXPECT_EQ(pending.text(), kHeldText);
        EXPECT_EQ(model->countdownSubheader(), SafeWallMessages::text(SafeWallMessages::heldForRefusedSession));
        EXPECT_EQ(model->error(), QString()) << "a held wait is no failure";
        EXPECT_FALSE(model->isLoading());
        EXPECT_EQ(waits->keptWaits().size(), 1u) << "kept for the next start";
        EXPECT_EQ(scheduler.pendingCount(), 0u) << "nothing ticks while it is held";

        signInAgain();
        ASSERT_TRUE(test::waitUntil([&] { return waits->state(id) == State::succeeded; }));
        test::drainEvents();
        EXPECT_EQ(safeWallRepository.calls.size(), 1u) << "sent once";
        EXPECT_FALSE(pending.isPending());
        EXPECT_EQ(model->error(), QString());
        EXPECT_TRUE(waits->keptWaits().empty());

        safeWallRepository.calls.clear();
    }
}

// The refusal was not known when the wait passed: its action is the first request to meet it. The
// change is not lost as "sending failed": it waits, kept again, and goes once after sign-in again.
TEST_F(RefusedWaitTest, AnActionThatMeetsTheRefusalWaitsAgainInsteadOfFailing)
{
    SafeWallPendingChange pending(*waits, flow, clock, scheduler, change, QStringLiteral("Turns off"));
    QUuid id;
    auto model = start(true, id);
    safeWallRepository.failures.push_back(
        std::make_exception_ptr(SessionError::serverError("Unauthorized", 401, true)));
    safeWallRepository.onCall = [this] {
        if (safeWallRepository.calls.size() == 1) {
            // The network client announces the refusal of the request's session.
            session.unauthorized(client.authSession());
        }
    };

    scheduler.advance(1h + 5s);
    ASSERT_TRUE(test::waitUntil([&] { return session.isRefused() && waits->isHeldForRefusedSession(id); }));
    test::drainEvents();
    EXPECT_EQ(safeWallRepository.calls.size(), 1u);
    EXPECT_EQ(waits->state(id), State::waiting) << "it failed instead of waiting";
    EXPECT_EQ(pending.text(), kHeldText);
    EXPECT_FALSE(waits->failure(id).has_value());
    EXPECT_EQ(model->error(), QString());
    EXPECT_EQ(waits->keptWaits().size(), 1u) << "not kept again for the next start";

    scheduler.advance(1h);
    test::drainEvents();
    EXPECT_EQ(safeWallRepository.calls.size(), 1u) << "tried again with the refused session";

    signInAgain();
    ASSERT_TRUE(test::waitUntil([&] { return waits->state(id) == State::succeeded; }));
    EXPECT_EQ(safeWallRepository.calls.size(), 2u);
    EXPECT_TRUE(waits->keptWaits().empty());
    EXPECT_FALSE(pending.isPending());
}

} // namespace
} // namespace qst
