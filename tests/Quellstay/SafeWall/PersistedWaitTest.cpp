// A wait that outlives the process: filed and started, kept in the preferences store, and taken
// up by the next run, which runs it once when its deadline has passed and resumes it otherwise.

#include "Quellstay/Common/SessionState.h"
#include "Quellstay/SafeWall/SafeWallSettingsChange.h"
#include "Quellstay/SafeWall/TimerViewModel.h"

#include "SafeWallTestSupport.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

using namespace std::chrono_literals;
using Mode = SafeWallCoordinator::Mode;
using State = SafeWallWaitService::State;
using UnlockRule = SafeWallConfig::UnlockRule;

class PersistedWaitTest : public test::SafeWallTest {
protected:
    void SetUp() override
    {
        SafeWallTest::SetUp();
        SafeWallSettingsChange::registerIn(catalog, safeWallRepository, store);
        loadStore(test::waitConfig(360));
    }

    // Files the shortening of the wait to an hour at the gate, starts its countdown and hides the
    // sheet, as a user does before quitting.
    QUuid fileAndStart()
    {
        const SafeWallSettingsChange change { UnlockRule::timePassed, 60 };
        const QUuid id = flow.openGate(catalog.timerMode(*store.safeWallConfig(), change.record()));
        TimerViewModel model(flow, store, *waits, clock, scheduler);
        model.startCountdown(id);
        model.continueInBackground();
        return id;
    }

    // The process ends: every object of the run goes, the preferences file stays.
    void endTheProcess()
    {
        waits.reset();
        flow.setPath({});
        flow.setModes({});
        EXPECT_EQ(scheduler.pendingCount(), 0u) << "nothing of the old run is left to fire";
    }

    void startTheNextProcess()
    {
        waits = makeWaits();
        waits->restore();
    }

    std::size_t updates() const { return safeWallRepository.calls.size(); }
};

TEST_F(PersistedWaitTest, AfterTheDeadlineTheNextStartRunsTheActionOnce)
{
    const Clock::TimePoint started = clock.now();
    const QUuid id = fileAndStart();
    const auto kept = waits->keptWaits();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].id, id.toString(QUuid::WithoutBraces).toStdString());
    EXPECT_EQ(kept[0].action.kind, "safeWallSettings");
    EXPECT_EQ(kept[0].action.arguments, (Json { { "unlockRule", "timePassed" }, { "waitTime", 60 } }));
    EXPECT_EQ(kept[0].deadline,
        std::chrono::duration_cast<std::chrono::milliseconds>((started + 6h).time_since_epoch()).count());

    endTheProcess();
    clock.advance(7h);
    startTheNextProcess();
    ASSERT_TRUE(test::waitUntil([&] { return waits->state(id) == State::succeeded; }));
    ASSERT_EQ(updates(), 1u);
    EXPECT_EQ(safeWallRepository.calls[0].method, "update");
    EXPECT_EQ(safeWallRepository.calls[0].waitTime, 60);
    EXPECT_FALSE(safeWallRepository.calls[0].approval.has_value());
    EXPECT_EQ(store.safeWallConfig()->waitTime, 60) << "the store was refreshed";
    EXPECT_TRUE(waits->keptWaits().empty());

    waits->restore();
    endTheProcess();
    startTheNextProcess();
    test::drainEvents();
    EXPECT_EQ(updates(), 1u) << "it never runs again";
}

// A wait that passes while the service refuses the session does not go with that session: it goes
// on waiting, kept for the next start, and runs once, at once, when the session is taken again. The
// next start is a new process: its session state knows nothing of the refusal until a request of
// its own meets it, before the kept waits are taken up (the refresh at start) or after (the due
// wait's own request). Either way the change goes once, after the sign-in again, and never fails.
TEST_F(PersistedWaitTest, AWaitThatPassesWhileTheSessionIsRefusedRunsOnceTheSessionIsTakenAgain)
{
    for (const bool learnedBeforeTakingUp : { true, false }) {
        SCOPED_TRACE(learnedBeforeTakingUp ? "refusal met at start" : "refusal met by the wait's own request");
        safeWallRepository.calls.clear();
        auto session = std::make_unique<SessionState>(client, preferences);
        waits->setSessionState(session.get());
        const QUuid id = fileAndStart();
        session->unauthorized(client.authSession());
        ASSERT_TRUE(session->isRefused());

        scheduler.advance(7h);
        test::drainEvents();
        EXPECT_EQ(updates(), 0u);
        EXPECT_EQ(waits->state(id), State::waiting);
        EXPECT_TRUE(waits->isHeldForRefusedSession(id));
        EXPECT_EQ(waits->keptWaits().size(), 1u) << "kept for the next start";

        endTheProcess();
        session.reset();
        // The next process: its own session state, with the stored (refused) token.
        session = std::make_unique<SessionState>(client, preferences);
        EXPECT_FALSE(session->isRefused()) << "a new process knows nothing of the refusal yet";
        waits = makeWaits();
        waits->setSessionState(session.get());
        if (learnedBeforeTakingUp) {
            session->unauthorized(client.authSession());
        } else {
            // The service answers the wait's request as it answers a session it refuses.
            safeWallRepository.failures.push_back(
                std::make_exception_ptr(SessionError::serverError("Unauthorized", 401, true)));
            safeWallRepository.onCall = [&session, this] { session->unauthorized(client.authSession()); };
        }
        waits->restore();
        ASSERT_TRUE(test::waitUntil([&] { return waits->isHeldForRefusedSession(id); }));
        test::drainEvents();
        EXPECT_EQ(updates(), learnedBeforeTakingUp ? 0u : 1u);
        EXPECT_EQ(waits->state(id), State::waiting) << "it failed instead of waiting";
        EXPECT_EQ(waits->keptWaits().size(), 1u) << "no longer kept for the next start";
        safeWallRepository.onCall = nullptr;
        const std::size_t beforeSignIn = updates();

        // A new sign-in: it runs now, once.
        client.setAuthToken(learnedBeforeTakingUp ? "tok-2" : "tok-3");
        session->clear();
        ASSERT_TRUE(test::waitUntil([&] { return waits->state(id) == State::succeeded; }));
        EXPECT_EQ(updates(), beforeSignIn + 1);
        EXPECT_TRUE(waits->keptWaits().empty());
        session->unauthorized(client.authSession());
        session->clear();
        test::drainEvents();
        EXPECT_EQ(updates(), beforeSignIn + 1);
        waits->setSessionState(nullptr);
    }
}

TEST_F(PersistedWaitTest, BeforeTheDeadlineTheCountdownResumes)
{
    const QUuid id = fileAndStart();
    endTheProcess();
    clock.advance(2h);
    startTheNextProcess();
    EXPECT_EQ(updates(), 0u);
    EXPECT_EQ(waits->state(id), State::waiting);

    // A countdown page can show the resumed wait.
    TimerViewModel model(flow, store, *waits, clock, scheduler);
    model.startCountdown(id);
    EXPECT_TRUE(model.isCountdownStarted());
    EXPECT_EQ(model.timeRemaining(), 4 * 3600.0);
    EXPECT_EQ(model.countdownSubheader(), SafeWallStrings {}.countdownSubheaderText);

    scheduler.advance(4h - 1s);
    EXPECT_EQ(updates(), 0u);
    scheduler.advance(1s);
    ASSERT_TRUE(test::waitUntil([&] { return waits->state(id) == State::succeeded; }));
    EXPECT_EQ(updates(), 1u);
    EXPECT_FALSE(model.isLoading());
}

TEST_F(PersistedWaitTest, ACancelledWaitIsNotKept)
{
    const SafeWallSettingsChange change { UnlockRule::timePassed, 60 };
    const QUuid id = flow.openGate(catalog.timerMode(*store.safeWallConfig(), change.record()));
    TimerViewModel model(flow, store, *waits, clock, scheduler);
    model.startCountdown(id);
    ASSERT_EQ(waits->keptWaits().size(), 1u);
    model.cancel();
    EXPECT_TRUE(waits->keptWaits().empty());
    EXPECT_FALSE(preferences.data(PreferenceKey::safeWallPendingWaits).has_value());

    endTheProcess();
    clock.advance(7h);
    startTheNextProcess();
    test::drainEvents();
    EXPECT_EQ(updates(), 0u);
}

TEST_F(PersistedWaitTest, AWaitWithoutARecordLivesInThisRunOnly)
{
    int runs = 0;
    const QUuid id = flow.openGate(Mode::timer(*store.safeWallConfig(), [&runs]() -> QCoro::Task<void> {
        ++runs;
        co_return;
    }));
    {
        TimerViewModel model(flow, store, *waits, clock, scheduler);
        model.startCountdown(id);
        EXPECT_FALSE(waits->isKept(id));
        EXPECT_TRUE(waits->keptWaits().empty());
        EXPECT_EQ(model.countdownSubheader(), SafeWallStrings {}.countdownSubheaderKeepOpenText);
    }

    endTheProcess();
    clock.advance(7h);
    startTheNextProcess();
    test::drainEvents();
    EXPECT_EQ(runs, 0);
}

TEST_F(PersistedWaitTest, UnreadableOrUnknownWaitsAreDroppedWithoutRunning)
{
    const std::string due = std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>((clock.now() - 1min).time_since_epoch()).count());
    const std::string good = R"({"id":"7d1f6c1e-3f35-4b8e-9d1c-0b6f7c2e5a10","action":{"kind":"safeWallSettings",)"
                             R"("arguments":{"unlockRule":"timePassed","waitTime":45}},"deadline":)"
        + due + "}";
    const std::string unknownKind
        = R"({"id":"1b4e28ba-2fa1-11d2-883f-0016d3cca427","action":{"kind":"formatDisk"},"deadline":)" + due + "}";
    const std::string badDeadline
        = R"({"id":"6fa459ea-ee8a-3ca4-894e-db77e160355e","action":{"kind":"safeWallSettings"},"deadline":"soon"})";
    const std::string badId = R"({"id":"not-a-uuid","action":{"kind":"safeWallSettings"},"deadline":)" + due + "}";
    preferences.setData(PreferenceKey::safeWallPendingWaits,
        QByteArray::fromStdString("[" + good + "," + unknownKind + "," + badDeadline + "," + badId + "]"));

    endTheProcess();
    startTheNextProcess();
    const QUuid goodId = QUuid::fromString(QStringLiteral("7d1f6c1e-3f35-4b8e-9d1c-0b6f7c2e5a10"));
    ASSERT_TRUE(test::waitUntil([&] { return waits->state(goodId) == State::succeeded; }));
    ASSERT_EQ(updates(), 1u);
    EXPECT_EQ(safeWallRepository.calls[0].waitTime, 45);
    EXPECT_TRUE(waits->keptWaits().empty());
    EXPECT_FALSE(logLinesStartingWith("error|Dropped the kept Safe Wall wait").empty());
    EXPECT_FALSE(logLinesStartingWith("error|Skipped a kept Safe Wall wait").empty());

    // A store value that is no list at all.
    preferences.setData(PreferenceKey::safeWallPendingWaits, QByteArray("not json"));
    startTheNextProcess();
    EXPECT_TRUE(waits->keptWaits().empty());
    EXPECT_FALSE(logLinesStartingWith("error|The kept Safe Wall waits cannot be read").empty());
}

TEST_F(PersistedWaitTest, ArgumentsThatDoNotFitFailTheRun)
{
    const std::string due = std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>((clock.now() - 1min).time_since_epoch()).count());
    preferences.setData(PreferenceKey::safeWallPendingWaits,
        QByteArray::fromStdString(R"([{"id":"7d1f6c1e-3f35-4b8e-9d1c-0b6f7c2e5a10","action":{"kind":)"
                                  R"("safeWallSettings","arguments":{"unlockRule":"never","waitTime":-5}},"deadline":)"
            + due + "}]"));
    endTheProcess();
    startTheNextProcess();
    const QUuid id = QUuid::fromString(QStringLiteral("7d1f6c1e-3f35-4b8e-9d1c-0b6f7c2e5a10"));
    ASSERT_TRUE(test::waitUntil([&] { return waits->state(id) == State::failed; }));
    EXPECT_EQ(updates(), 0u);
    EXPECT_TRUE(waits->failure(id)->contains(QStringLiteral("unlockRule")));
}

TEST_F(PersistedWaitTest, CancelAllForgetsEveryWait)
{
    const QUuid id = fileAndStart();
    waits->cancelAll();
    EXPECT_EQ(waits->state(id), State::cancelled);
    EXPECT_FALSE(preferences.data(PreferenceKey::safeWallPendingWaits).has_value());
    scheduler.advance(10h);
    EXPECT_EQ(updates(), 0u);
}

} // namespace
} // namespace qst
