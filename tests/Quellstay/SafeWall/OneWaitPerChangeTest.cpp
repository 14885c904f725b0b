// A wait belongs to its change: asking for a change that waits already (in this run, or kept by an
// earlier one) shows that wait's countdown with the time it has left, no second wait is stored,
// and "Cancel" ends the wait shown. The control of the change shows that it waits and leads back
// to the countdown. Nothing reaches the service meanwhile.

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

class OneWaitPerChangeTest : public test::SafeWallTest {
protected:
    const SafeWallActionRecord change = SafeWallSettingsChange { UnlockRule::timePassed, 60 }.record();

    void SetUp() override
    {
        SafeWallTest::SetUp();
        SafeWallSettingsChange::registerIn(catalog, safeWallRepository, store);
        loadStore(test::waitConfig(360));
        flow.setWaitService(waits.get());
    }

    void TearDown() override
    {
        flow.setWaitService(nullptr);
        SafeWallTest::TearDown();
    }

    // The user asks for the change: the guarded action reaches the gate.
    QUuid ask() { return flow.openGate(catalog.timerMode(*store.safeWallConfig(), change)); }

    // A new sheet model for the presentation, as the main window makes one.
    std::unique_ptr<TimerViewModel> sheetModel()
    {
        auto model = std::make_unique<TimerViewModel>(flow, store, *waits, clock, scheduler);
        model->followShownWait();
        return model;
    }

    // "Start Countdown", then "Continue in background".
    QUuid startInBackground()
    {
        const QUuid id = ask();
        auto model = sheetModel();
        model->startCountdown(id);
        EXPECT_EQ(flow.currentPage(), QStringLiteral("countdownView"));
        model->continueInBackground();
        EXPECT_FALSE(flow.isPresented());
        return id;
    }

    void restart()
    {
        flow.setWaitService(nullptr);
        waits.reset();
        flow.setPath({});
        flow.setModes({});
        waits = makeWaits();
        flow.setWaitService(waits.get());
        waits->restore();
    }
};

TEST_F(OneWaitPerChangeTest, AskingAgainShowsTheSameWaitAndCancelEndsIt)
{
    for (const bool restarted : { false, true }) {
        SCOPED_TRACE(restarted ? "after a restart" : "in the same run");
        const QUuid first = startInBackground();
        if (restarted) {
            restart();
            clock.advance(18min);
        } else {
            scheduler.advance(18min);
        }
        ASSERT_EQ(waits->state(first), State::waiting);

        // Asked again: the sheet opens at the running countdown, not at a new wait.
        EXPECT_EQ(ask(), first);
        EXPECT_TRUE(flow.isPresented());
        EXPECT_EQ(flow.currentPage(), QStringLiteral("countdownView"));
        auto model = sheetModel();
        EXPECT_TRUE(model->isCountdownStarted());
        EXPECT_EQ(model->modeId().value_or(QUuid()), first);
        EXPECT_EQ(model->timeRemaining(), std::chrono::seconds(6h - 18min).count() * 1.0);
        EXPECT_EQ(model->hoursTile(), QStringLiteral("05"));
        EXPECT_EQ(model->minutesTile(), QStringLiteral("42"));
        ASSERT_EQ(waits->keptWaits().size(), 1u);
        EXPECT_EQ(waits->keptWaits()[0].id, first.toString(QUuid::WithoutBraces).toStdString());

        // "Continue in background" hides it again; the wait goes on.
        model->continueInBackground();
        EXPECT_FALSE(flow.isPresented());
        EXPECT_EQ(waits->state(first), State::waiting);

        // Asked once more, and cancelled: the wait shown ends, kept copy included.
        EXPECT_EQ(ask(), first);
        model = sheetModel();
        model->cancel();
        EXPECT_FALSE(flow.isPresented());
        EXPECT_EQ(waits->state(first), State::cancelled);
        EXPECT_FALSE(preferences.data(PreferenceKey::safeWallPendingWaits).has_value());

        scheduler.advance(7h);
        restart();
        clock.advance(7h);
        test::drainEvents();
        EXPECT_TRUE(safeWallRepository.calls.empty()) << "nothing was sent";

        // A change asked for after the cancel starts a wait of its own.
        EXPECT_NE(ask(), first);
        EXPECT_EQ(flow.currentPage(), QStringLiteral("waitTime"));
        flow.cancel();
    }
}

TEST_F(OneWaitPerChangeTest, StartCountdownOnASecondFilingFollowsTheWaitThatRuns)
{
    // Two wait pages for the same change, as left by two gates opened without the lookup.
    flow.setWaitService(nullptr);
    const QUuid older = flow.openWaitTime(catalog.timerMode(*store.safeWallConfig(), change));
    const QUuid newer = flow.openWaitTime(catalog.timerMode(*store.safeWallConfig(), change));
    TimerViewModel first(flow, store, *waits, clock, scheduler);
    first.startCountdown(older);
    scheduler.advance(5min);

    TimerViewModel second(flow, store, *waits, clock, scheduler);
    second.startCountdown(newer);
    EXPECT_EQ(second.modeId().value_or(QUuid()), older);
    EXPECT_EQ(waits->state(newer), State::none);
    EXPECT_EQ(second.timeRemaining(), std::chrono::seconds(6h - 5min).count() * 1.0);
    EXPECT_EQ(waits->keptWaits().size(), 1u);

    // The wait service refuses a second wait for the change on its own, too.
    EXPECT_FALSE(waits->start(
        QUuid::createUuid(), [this] { return catalog.run(change); }, change, clock.now() + 1h));
    EXPECT_EQ(waits->keptWaits().size(), 1u);

    second.cancel();
    EXPECT_EQ(waits->state(older), State::cancelled);
    EXPECT_TRUE(waits->keptWaits().empty());
}

TEST_F(OneWaitPerChangeTest, TwoKeptWaitsForOneChangeAreTakenUpAsOne)
{
    const auto at = [&](std::chrono::minutes from) {
        return std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>((clock.now() + from).time_since_epoch()).count());
    };
    const std::string action
        = R"("action":{"kind":"safeWallSettings","arguments":{"unlockRule":"timePassed","waitTime":60}})";
    preferences.setData(PreferenceKey::safeWallPendingWaits,
        QByteArray::fromStdString(R"([{"id":"7d1f6c1e-3f35-4b8e-9d1c-0b6f7c2e5a10",)" + action + R"(,"deadline":)"
            + at(50min) + R"(},{"id":"1b4e28ba-2fa1-11d2-883f-0016d3cca427",)" + action + R"(,"deadline":)" + at(20min)
            + "}]"));
    restart();
    const auto kept = waits->keptWaits();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].id, "1b4e28ba-2fa1-11d2-883f-0016d3cca427") << "the earlier deadline stands";
    EXPECT_FALSE(logLinesStartingWith("warning|Dropped the kept Safe Wall wait 7d1f6c1e").empty());

    scheduler.advance(1h);
    ASSERT_TRUE(test::waitUntil([&] { return safeWallRepository.calls.size() == 1; }));
    test::drainEvents();
    EXPECT_EQ(safeWallRepository.calls.size(), 1u) << "the change is sent once";
}

TEST_F(OneWaitPerChangeTest, TheControlShowsTheWaitingChangeAndLeadsToItsCountdown)
{
    SafeWallPendingChange pending(*waits, flow, clock, scheduler, change, QStringLiteral("Turns off"));
    int changes = 0;
    QObject::connect(&pending, &SafeWallPendingChange::changed, [&changes] { ++changes; });
    EXPECT_FALSE(pending.isPending());
    EXPECT_EQ(pending.text(), QString());
    EXPECT_FALSE(pending.show());

    const QUuid id = startInBackground();
    EXPECT_TRUE(pending.isPending());
    EXPECT_EQ(pending.text(), QStringLiteral("Turns off in 6 h"));
    const int atStart = changes;
    scheduler.advance(18min);
    EXPECT_EQ(pending.text(), QStringLiteral("Turns off in 5 h 42 min"));
    EXPECT_GE(changes - atStart, 17) << "renewed as the minutes pass";
    scheduler.advance(5h + 41min + 30s);
    EXPECT_EQ(pending.text(), QStringLiteral("Turns off in 1 min"));

    // Pressed: the countdown of that wait, where it can be cancelled.
    ASSERT_TRUE(pending.show());
    EXPECT_TRUE(flow.isPresented());
    EXPECT_EQ(flow.currentPage(), QStringLiteral("countdownView"));
    auto model = sheetModel();
    EXPECT_EQ(model->modeId().value_or(QUuid()), id);
    EXPECT_EQ(model->timeRemaining(), 30.0);
    model->cancel();
    EXPECT_FALSE(pending.isPending());
    EXPECT_EQ(pending.text(), QString());
    EXPECT_FALSE(flow.isPresented());
    scheduler.advance(1h);
    EXPECT_TRUE(safeWallRepository.calls.empty());
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "no tick is left once nothing waits";
}

} // namespace
} // namespace qst
