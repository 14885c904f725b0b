// The wait road of the gate end to end: a guarded action opens the gate, the countdown runs on
// the manual clock, and the action runs once when the wait has passed; hiding, cancelling and
// refusals around it.

#include "Quellstay/SafeWall/SafeWallMessages.h"
#include "Quellstay/SafeWall/TimerViewModel.h"

#include "QSTNetwork/URLError.h"

#include "QSTShared/ManualClock.h"

#include "SafeWallTestSupport.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

using namespace std::chrono_literals;
using Mode = SafeWallCoordinator::Mode;
using State = SafeWallWaitService::State;

// A guarded action that counts its runs; it can be held half-way or made to fail.
struct TimedAction {
    int runs = 0;
    std::optional<std::string> failWith;
    // Fail as the transport does (an error that does not describe itself to the user).
    bool failInTransport = false;
    test::Latch* latch = nullptr;

    Mode::TimerAction action()
    {
        return [this] { return run(); };
    }

    QCoro::Task<void> run()
    {
        ++runs;
        if (latch) {
            co_await latch->wait();
        }
        if (failWith) {
            if (failInTransport) {
                throw URLError(URLError::Code::timedOut, *failWith);
            }
            throw SessionError::serverError(*failWith);
        }
    }
};

QCoro::Task<void> nothingSent()
{
    co_return;
}

QString timerMessage(std::string_view text)
{
    return SafeWallMessages::text(text);
}

class TimerRoadTest : public test::SafeWallTest {
protected:
    TimedAction counter;

    std::unique_ptr<TimerViewModel> makeModel()
    {
        return std::make_unique<TimerViewModel>(flow, store, *waits, clock, scheduler);
    }

    // Guards the counting action under the store's configuration, as a guarding view model does.
    QUuid guard()
    {
        return flow.openGate(Mode::timer(store.safeWallConfig().value_or(SafeWallConfig {}), counter.action()));
    }
};

TEST_F(TimerRoadTest, TheActionRunsOnceWhenTheWaitHasPassed)
{
    loadStore(test::waitConfig(60));
    const QUuid id = guard();
    auto model = makeModel();
    EXPECT_TRUE(model->canStartCountdown());
    EXPECT_EQ(model->waitDescription(),
        QStringLiteral("To complete this change, you\u2019ll need to pass your Safe Wall by waiting for 1 hour.\n\n"
                       "Take a moment to breathe and consider your decision."));
    EXPECT_EQ(model->waitSeconds(), 3600.0);

    model->startCountdown(id);
    EXPECT_EQ(flow.currentPage(), QStringLiteral("countdownView"));
    EXPECT_EQ(flow.currentPageHeight(), 339);
    EXPECT_EQ(model->timeRemaining(), 3600.0);
    EXPECT_EQ(model->hoursTile() + ":" + model->minutesTile() + ":" + model->secondsTile(), "01:00:00");

    scheduler.advance(1s);
    EXPECT_EQ(model->hoursTile() + ":" + model->minutesTile() + ":" + model->secondsTile(), "00:59:59");
    scheduler.advance(3598s);
    EXPECT_EQ(model->timeRemaining(), 1.0);
    EXPECT_EQ(counter.runs, 0) << "not before the wait has passed";
    EXPECT_TRUE(flow.isPresented());

    scheduler.advance(1s);
    EXPECT_EQ(counter.runs, 1);
    EXPECT_EQ(model->secondsTile(), QStringLiteral("00"));
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(model->error(), QString());
    EXPECT_FALSE(flow.isPresented()) << "success closes the sheet";

    scheduler.advance(24h);
    model->completeWait();
    EXPECT_EQ(counter.runs, 1) << "a second completion runs nothing";
    EXPECT_EQ(model->error(), timerMessage(SafeWallMessages::alreadySent));
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    model.reset();
    EXPECT_TRUE(log.contains("debug|☠️ TimerViewModel deinit call"));
}

// The main thread's timers are coarse: each may fire up to 5% of its delay late. A wait left to
// run in the background still runs its action when it ends, not seconds after.
class LateScheduler final : public Scheduler {
public:
    explicit LateScheduler(Scheduler& on) : on_(on) { }
    Token schedule(std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        return on_.schedule(delay + delay / 20, std::move(callback));
    }
    void cancel(Token token) override { on_.cancel(token); }

private:
    Scheduler& on_;
};

TEST_F(TimerRoadTest, InTheBackgroundTheActionRunsWhenTheWaitEndsThoughTimersFireLate)
{
    LateScheduler late(scheduler);
    SafeWallWaitService background(preferences, catalog, clock, late);
    for (const auto wait : { std::chrono::milliseconds(1min), std::chrono::milliseconds(6h) }) {
        SCOPED_TRACE(wait.count());
        const int runsBefore = counter.runs;
        const QUuid id = QUuid::createUuid();
        const Clock::TimePoint deadline = clock.now() + wait;
        ASSERT_TRUE(background.start(id, counter.action(), std::nullopt, deadline));
        while (counter.runs == runsBefore && clock.now() < deadline + 10s) {
            scheduler.advance(deadline - clock.now() > 10s ? std::chrono::milliseconds(1s) : 10ms);
        }
        EXPECT_GE(clock.now(), deadline);
        EXPECT_LE(clock.now(), deadline + 100ms)
            << "ran " << std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - deadline).count()
            << " ms after the wait ended";
    }
}

// A timer that lands off its delay, by a share of the delay (a coarse timer may fire 5% early or
// late) and by a part of a millisecond (a timer counts whole milliseconds from a clock reading that
// has finer parts). Each callback runs with the clock set to the time it lands at, never before
// the time it was asked at.
class OffScheduler final : public Scheduler {
public:
    OffScheduler(ManualClock& clock, double share, std::chrono::microseconds part)
        : clock_(clock), share_(share), part_(part)
    {
    }

    Token schedule(std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        const Clock::TimePoint now = clock_.now();
        const auto off = std::chrono::duration_cast<Clock::TimePoint::duration>(
                             std::chrono::duration<double, std::milli>(static_cast<double>(delay.count()) * share_))
            + part_;
        pending_.push_back({ std::max(now, now + delay + off), ++lastToken_, std::move(callback) });
        return lastToken_;
    }

    void cancel(Token token) override
    {
        std::erase_if(pending_, [token](const Entry& entry) { return entry.token == token; });
    }

    // Runs the callback that lands first; false when none waits.
    bool runNext()
    {
        const auto next = std::min_element(pending_.begin(), pending_.end(),
            [](const Entry& a, const Entry& b) { return a.due != b.due ? a.due < b.due : a.token < b.token; });
        if (next == pending_.end()) {
            return false;
        }
        Entry entry = std::move(*next);
        pending_.erase(next);
        clock_.set(entry.due);
        entry.callback();
        return true;
    }

private:
    struct Entry {
        Clock::TimePoint due;
        Token token;
        std::function<void()> callback;
    };

    ManualClock& clock_;
    double share_;
    std::chrono::microseconds part_;
    std::vector<Entry> pending_;
    Token lastToken_ = 0;
};

// The countdown's end and the wait's deadline are one fact: the tiles read 00:00:00 only once the
// deadline has passed, and then the action runs; the person is never told that a wait shown as
// passed has not. The deadline falls between two milliseconds, as a wait started at a clock
// reading does, and the ticks land just before, at and after the whole seconds of the countdown.
TEST_F(TimerRoadTest, TheCountdownReadsZeroOnlyOnceTheWaitHasPassedAndThenRunsTheAction)
{
    struct Row {
        const char* name;
        double share;
        std::chrono::microseconds part;
    };
    const Row rows[] {
        { "on time", 0, 0us },
        { "a part of a millisecond early", 0, -400us },
        { "a part of a millisecond late", 0, 400us },
        { "5% early", -0.05, 0us },
        { "5% and a part of a millisecond early", -0.05, -400us },
        { "5% late", 0.05, 0us },
    };
    loadStore(test::waitConfig(1));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ManualClock wallClock(Clock::TimePoint(std::chrono::hours(480'000)) + 123'456'789ns);
        OffScheduler ticks(wallClock, row.share, row.part);
        // The wait's own timer is left alone: the countdown's end alone meets the deadline here.
        test::ManualScheduler untouched;
        SafeWallWaitService service(preferences, catalog, wallClock, untouched);
        TimedAction action;
        const QUuid id = flow.openGate(Mode::timer(*store.safeWallConfig(), action.action()));
        TimerViewModel model(flow, store, service, wallClock, ticks);
        model.startCountdown(id);
        ASSERT_TRUE(service.deadline(id).has_value());
        const Clock::TimePoint deadline = *service.deadline(id);
        const auto tiles = [&] { return model.hoursTile() + ":" + model.minutesTile() + ":" + model.secondsTile(); };
        EXPECT_EQ(tiles(), QStringLiteral("00:01:00"));

        std::string fault;
        for (int tick = 0; fault.empty() && action.runs == 0 && tick < 1000 && ticks.runNext(); ++tick) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - wallClock.now());
            if (tiles() == QStringLiteral("00:00:00") && left.count() > 0) {
                fault = "00:00:00 shows " + std::to_string(left.count()) + " µs before the deadline";
            } else if (!model.error().isEmpty()) {
                fault = "\"" + model.error().toStdString() + "\" " + std::to_string(left.count())
                    + " µs before the deadline";
            }
        }
        EXPECT_EQ(fault, "");
        EXPECT_EQ(action.runs, 1);
        EXPECT_EQ(model.error(), QString());
        EXPECT_EQ(tiles(), QStringLiteral("00:00:00"));
        EXPECT_GE(wallClock.now(), deadline);
        EXPECT_LE(wallClock.now(), deadline + 100ms) << "the action runs when the wait ends";
    }
}

TEST_F(TimerRoadTest, ContinueInBackgroundOnlyHidesTheSheet)
{
    loadStore(test::waitConfig(60));
    const QUuid id = guard();
    auto model = makeModel();
    model->startCountdown(id);
    scheduler.advance(10s);

    model->continueInBackground();
    EXPECT_FALSE(flow.isPresented());
    EXPECT_EQ(counter.runs, 0);
    EXPECT_EQ(waits->state(id), State::waiting);

    // The sheet's models go with the sheet; the wait goes on.
    model.reset();
    scheduler.advance(3589s);
    EXPECT_EQ(counter.runs, 0);
    scheduler.advance(1s);
    EXPECT_EQ(counter.runs, 1);
    scheduler.advance(10h);
    EXPECT_EQ(counter.runs, 1);
    EXPECT_EQ(waits->state(id), State::succeeded);
}

TEST_F(TimerRoadTest, CancelRunsNothingEver)
{
    loadStore(test::waitConfig(60));

    // On the countdown page.
    const QUuid counting = guard();
    auto model = makeModel();
    model->startCountdown(counting);
    scheduler.advance(100s);
    model->cancel();
    EXPECT_FALSE(flow.isPresented());
    EXPECT_EQ(flow.mode(counting), nullptr);
    EXPECT_EQ(waits->state(counting), State::cancelled);
    scheduler.advance(48h);
    model->completeWait();
    EXPECT_EQ(model->error(), timerMessage(SafeWallMessages::cancelled));
    auto again = makeModel();
    again->startCountdown(counting);
    EXPECT_EQ(again->error(), timerMessage(SafeWallMessages::unexpectedNavigationMode));

    // On the wait page, before any countdown.
    const QUuid waiting = guard();
    auto fresh = makeModel();
    fresh->cancel();
    EXPECT_FALSE(flow.isPresented());
    EXPECT_EQ(flow.mode(waiting), nullptr);
    fresh->startCountdown(waiting);
    EXPECT_EQ(fresh->error(), timerMessage(SafeWallMessages::unexpectedNavigationMode));

    scheduler.advance(48h);
    EXPECT_EQ(counter.runs, 0);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(TimerRoadTest, AnEarlierFilingNeverClosesTheSheetOfALaterOne)
{
    loadStore(test::waitConfig(60));
    const QUuid first = guard();
    auto firstModel = makeModel();
    firstModel->startCountdown(first);
    firstModel->continueInBackground();

    TimedAction other;
    const QUuid second = flow.openGate(Mode::timer(*store.safeWallConfig(), other.action()));
    auto secondModel = makeModel();

    // A stale cancel leaves the later sheet alone.
    const QUuid third = guard();
    auto staleModel = makeModel();
    staleModel->startCountdown(third);
    const QUuid fourth = flow.openGate(Mode::timer(*store.safeWallConfig(), other.action()));
    staleModel->cancel();
    EXPECT_TRUE(flow.isPresented());
    EXPECT_EQ(flow.presentedModeId(), fourth);

    scheduler.advance(3600s);
    EXPECT_EQ(counter.runs, 1) << "the background wait ran, the cancelled one did not";
    EXPECT_TRUE(flow.isPresented()) << "the earlier success left the later sheet up";
    EXPECT_EQ(flow.presentedModeId(), fourth);
    EXPECT_EQ(other.runs, 0);
    EXPECT_EQ(waits->state(second), State::none);
}

TEST_F(TimerRoadTest, NoWaitKnownRefusesWithAClearMessage)
{
    struct Row {
        const char* name;
        std::optional<SafeWallConfig> config;
    };
    const Row rows[] {
        { "no configuration", std::nullopt },
        { "no wait time", test::waitConfig(std::nullopt) },
        { "a wait of 0", test::waitConfig(0) },
        { "a negative wait", test::waitConfig(-30) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        store.setSafeWallConfig(row.config);
        const QUuid id = guard();
        auto model = makeModel();
        EXPECT_FALSE(model->canStartCountdown());
        EXPECT_FALSE(model->waitTimeLabel().has_value());
        EXPECT_EQ(model->waitSeconds(), 0.0);
        EXPECT_EQ(model->waitDescription(), timerMessage(SafeWallMessages::noWaitKnown));

        model->startCountdown(id);
        EXPECT_EQ(model->error(), timerMessage(SafeWallMessages::noWaitKnown));
        EXPECT_FALSE(model->isCountdownStarted());
        EXPECT_EQ(flow.currentPage(), QStringLiteral("waitTime"));
        EXPECT_EQ(waits->state(id), State::none);
        scheduler.advance(24h);
        EXPECT_EQ(counter.runs, 0);
    }
}

TEST_F(TimerRoadTest, TheSelfAccountableRoadSaysToChangeTheSettings)
{
    loadStore(SafeWallConfig("sw-1", SafeWallConfig::UnlockRule::selfAccountable, 60, std::nullopt));
    const QUuid id = flow.openGate(Mode::configureFromSettings());
    auto model = makeModel();
    EXPECT_FALSE(model->canStartCountdown());
    EXPECT_EQ(model->waitDescription(), timerMessage(SafeWallMessages::selfAccountable));
    model->startCountdown(id);
    EXPECT_EQ(model->error(), timerMessage(SafeWallMessages::selfAccountable));
    model->clearError();
    model->completeWait();
    EXPECT_EQ(model->error(), timerMessage(SafeWallMessages::selfAccountable));
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    // An approval filing on the wait road.
    const QUuid approval = flow.openGate(Mode::requestApproval([](SafeWallApprovalRequest) { return nothingSent(); }));
    auto other = makeModel();
    other->startCountdown(approval);
    EXPECT_EQ(other->error(), timerMessage(SafeWallMessages::invalidModeForApproval));
}

TEST_F(TimerRoadTest, FailuresShowOnTheCountdownPage)
{
    loadStore(test::waitConfig(1));
    counter.failWith = "Oops something happened";
    const QUuid id = guard();
    auto model = makeModel();
    model->startCountdown(id);
    scheduler.advance(60s);
    EXPECT_EQ(counter.runs, 1);
    EXPECT_EQ(model->error(), QStringLiteral("Oops something happened"));
    EXPECT_FALSE(model->isLoading());
    EXPECT_TRUE(flow.isPresented());
    EXPECT_EQ(flow.currentPage(), QStringLiteral("countdownView"));

    // A transport failure shows too, in the person's words rather than the network's.
    counter.failWith = "The request timed out.";
    counter.failInTransport = true;
    model->clearError();
    model->completeWait();
    EXPECT_EQ(counter.runs, 2);
    EXPECT_EQ(model->error(), QString::fromUtf8(URLError::kNoAnswerText));

    // Tried again by hand, it may now succeed: once.
    counter.failWith.reset();
    model->clearError();
    model->completeWait();
    EXPECT_EQ(counter.runs, 3);
    EXPECT_FALSE(flow.isPresented());
    model->completeWait();
    EXPECT_EQ(counter.runs, 3);
}

TEST_F(TimerRoadTest, ASecondCompletionIsRefusedWhileTheActionRuns)
{
    loadStore(test::waitConfig(1));
    test::Latch latch;
    counter.latch = &latch;
    const QUuid id = guard();
    auto model = makeModel();
    model->startCountdown(id);

    model->completeWait();
    EXPECT_EQ(model->error(), timerMessage(SafeWallMessages::waitNotPassed));
    EXPECT_EQ(counter.runs, 0);

    scheduler.advance(60s);
    EXPECT_EQ(counter.runs, 1);
    EXPECT_TRUE(model->isLoading());
    model->completeWait();
    EXPECT_EQ(model->error(), timerMessage(SafeWallMessages::alreadyRunning));
    model->continueInBackground();
    scheduler.advance(1h);
    EXPECT_EQ(counter.runs, 1);

    latch.open();
    ASSERT_TRUE(test::waitUntil([&] { return waits->state(id) == State::succeeded; }));
    EXPECT_EQ(counter.runs, 1);
    EXPECT_FALSE(model->isLoading());
}

// A running action cannot be called back, so a cancel then cancels nothing and leaves the sheet up,
// saying that the change is being sent; once the action has failed the change can be cancelled.
TEST_F(TimerRoadTest, ACancelIsRefusedWhileTheActionRunsAndTakenOnceItFailed)
{
    loadStore(test::waitConfig(1));
    test::Latch latch;
    counter.latch = &latch;
    counter.failWith = "Oops something happened";
    const QUuid id = guard();
    auto model = makeModel();
    model->startCountdown(id);
    const QString waiting = model->countdownSubheader();
    scheduler.advance(60s);
    ASSERT_EQ(waits->state(id), State::running);
    EXPECT_EQ(model->countdownSubheader(), timerMessage(SafeWallMessages::alreadyRunning));

    model->cancel();
    EXPECT_EQ(model->error(), timerMessage(SafeWallMessages::alreadyRunning));
    EXPECT_TRUE(flow.isPresented());
    EXPECT_NE(flow.mode(id), nullptr);
    EXPECT_EQ(waits->state(id), State::running);
    EXPECT_TRUE(model->isLoading());

    latch.open();
    ASSERT_TRUE(test::waitUntil([&] { return waits->state(id) == State::failed; }));
    EXPECT_EQ(model->error(), QStringLiteral("Oops something happened"));
    EXPECT_EQ(model->countdownSubheader(), waiting);
    EXPECT_TRUE(flow.isPresented());

    model->cancel();
    EXPECT_EQ(waits->state(id), State::cancelled);
    EXPECT_FALSE(flow.isPresented());
    EXPECT_EQ(flow.mode(id), nullptr);
    scheduler.advance(1h);
    EXPECT_EQ(counter.runs, 1);
}

TEST_F(TimerRoadTest, CompletingBeforeAnyCountdownRunsNothing)
{
    loadStore(test::waitConfig(60));
    guard();
    auto model = makeModel();
    model->completeWait();
    EXPECT_EQ(model->error(), timerMessage(SafeWallMessages::unexpectedNavigationMode));
    EXPECT_EQ(counter.runs, 0);
}

TEST_F(TimerRoadTest, TheCountdownSaysWhetherTheApplicationMayBeClosed)
{
    loadStore(test::waitConfig(60));
    catalog.add("test", [this](Json) { return counter.run(); });

    const QUuid kept = flow.openGate(catalog.timerMode(*store.safeWallConfig(), { "test", Json::object() }));
    auto keptModel = makeModel();
    keptModel->startCountdown(kept);
    EXPECT_EQ(keptModel->countdownSubheader(), SafeWallStrings {}.countdownSubheaderText);

    const QUuid inProcess = guard();
    auto inProcessModel = makeModel();
    inProcessModel->startCountdown(inProcess);
    EXPECT_EQ(inProcessModel->countdownSubheader(), SafeWallStrings {}.countdownSubheaderKeepOpenText);
    // It says what holds for such a wait: the window may close (the wait goes on while the
    // application stays in the tray), a quit drops it.
    const QString inRunOnly = inProcessModel->countdownSubheader();
    EXPECT_TRUE(inRunOnly.contains(QStringLiteral("close this window"))) << inRunOnly.toStdString();
    EXPECT_TRUE(inRunOnly.contains(QStringLiteral("quitting the QST app cancels"))) << inRunOnly.toStdString();
}

} // namespace
} // namespace qst
