// The home tab over the real protection store: the spinner while the store loads with nothing to
// show yet, then the level and the cards of the configuration the service returned.

#include "Quellstay/Main/HomeTabViewModel.h"

#include "QSTRepository/Account/PreferencesRepository.h"
#include "QSTRepository/Protection/BlockerRepository.h"
#include "QSTRepository/Protection/TriggerBlocksRepository.h"
#include "Quellstay/Common/SessionState.h"
#include "Quellstay/Stores/BlockerConfigStore.h"

#include "tests/Quellstay/Stores/StoresTestSupport.h"

#include "ManualScheduler.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qst::test {
namespace {

using Level = HomeTabViewModel::Level;
using Card = ControlViewModel::Status;

class HomeTabStoreTest : public StoreServiceTest {
protected:
    BlockerRepository blockerRepository { client };
    TriggerBlocksRepository triggersRepository { client };
    BlockerConfigStore store { blockerRepository, triggersRepository };

    // Answers a whole refresh with `config` and otherwise empty lists.
    void serve(const std::string& config)
    {
        service.respond("GET", "/trigger-blocker/configs", { 200, config });
        service.respond("GET", "/trigger-blocks/user-trigger-blocks", { 200, "[]" });
        service.respond("GET", "/triggerWords/blocking", { 200, wordsJson({}) });
        service.respond("GET", "/safeWords/nonBlockingWords", { 200, wordsJson({}) });
        service.respond("GET", "/triggerWords/custom/new", { 200, customWordsDocument("cw-1", {}) });
        service.respond("GET", "/intervention", { 200, interventionsAnswer({ interventionJson("iv-1", true) }) });
    }
};

TEST_F(HomeTabStoreTest, TheSpinnerShowsWhileTheStoreLoadsThenTheConfigurationsLevel)
{
    HomeTabViewModel home(&store, {});
    EXPECT_FALSE(home.isLoading());
    // Nothing is known before the service answers: nothing is claimed.
    EXPECT_EQ(home.level(), Level::loading);
    EXPECT_EQ(home.blockerCard()->status(), Card::loading);
    EXPECT_TRUE(home.showsSpinner());

    struct Case {
        const char* name;
        std::string config;
        Level level;
        Card blocker;
        Card monitor;
        // Only an empty tab waits behind the spinner; a configuration on screen stays there.
        bool spinnerWhileLoading;
    };
    const std::vector<Case> cases {
        // A deactivation record naming neither protection leaves both on.
        { "both active", R"({"user":"u-1","deactivated":{}})", Level::protectedLevel, Card::active, Card::active,
            true },
        { "monitoring switched off", R"({"user":"u-1","deactivated":{"monitoring":"2024-01-01"}})",
            Level::partlyProtected, Card::active, Card::inactive, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.config);
        int spinnerChanges = 0;
        const auto watch = QObject::connect(&home, &HomeTabViewModel::showsSpinnerChanged, [&] { ++spinnerChanges; });
        auto refresh = store.fetchConfig();
        EXPECT_TRUE(home.isLoading());
        EXPECT_EQ(home.showsSpinner(), c.spinnerWhileLoading);
        await(std::move(refresh));
        QObject::disconnect(watch);
        EXPECT_FALSE(home.isLoading());
        EXPECT_FALSE(home.showsSpinner());
        EXPECT_EQ(spinnerChanges, c.spinnerWhileLoading ? 1 : 0);
        EXPECT_EQ(home.level(), c.level);
        EXPECT_EQ(home.blockerCard()->status(), c.blocker);
        EXPECT_EQ(home.monitorCard()->status(), c.monitor);
    }
}

TEST_F(HomeTabStoreTest, AConfigurationThatDoesNotComeKeepsTheTabLoadingUntilARetryBringsIt)
{
    ManualScheduler scheduler;
    store.setRetryScheduler(&scheduler);
    // The store outlives the test's scheduler.
    const auto detach = qScopeGuard([&] { store.setRetryScheduler(nullptr); });
    HomeTabViewModel home(&store, {});
    serve(R"({"user":"u-1","deactivated":{}})");
    service.respond("GET", "/trigger-blocker/configs", failure(503));

    await(store.fetchConfig());
    EXPECT_FALSE(home.isLoading());
    EXPECT_EQ(home.level(), Level::loading) << "a failed fetch tells nothing of the protection";
    EXPECT_TRUE(home.showsSpinner());
    EXPECT_EQ(home.blockerCard()->status(), Card::loading);
    EXPECT_EQ(home.monitorCard()->status(), Card::loading);

    // Nobody presses anything: the retry brings the configuration.
    service.respond("GET", "/trigger-blocker/configs", { 200, R"({"user":"u-1","deactivated":{}})" });
    ASSERT_EQ(scheduler.pendingCount(), 1u);
    scheduler.advance(scheduler.pendingDelays().front());
    ASSERT_TRUE(waitUntil([&] { return home.level() == Level::protectedLevel && !home.isLoading(); }));
    EXPECT_FALSE(home.showsSpinner());
    EXPECT_EQ(home.blockerCard()->status(), Card::active);
    EXPECT_EQ(home.monitorCard()->status(), Card::active);

    // A log-out forgets it: the next session's tab waits for its own.
    store.reset();
    EXPECT_EQ(home.level(), Level::loading);
    EXPECT_TRUE(home.showsSpinner());
}

// The service refuses the session, at start (nothing known) and while running (a configuration on
// screen): the tab says so truthfully and offers a new sign-in; what protects stays on screen, no
// spinner claims that anything loads, and nothing asks again by itself.
TEST_F(HomeTabStoreTest, ARefusedSessionIsSaidWithTheWayToSignInAgainWhileWhatProtectsStays)
{
    ManualScheduler scheduler;
    QTemporaryDir folder;
    PreferencesRepository preferences(folder.filePath(QStringLiteral("preferences.ini")));
    SessionState session(client, preferences);
    store.setRetryScheduler(&scheduler);
    store.setSessionState(&session);
    const auto detach = qScopeGuard([&] {
        store.setRetryScheduler(nullptr);
        store.setSessionState(nullptr);
    });
    int signIns = 0;
    HomeTabViewModel home(&store, {});
    home.setSignInAgainAction([&] { ++signIns; });
    const std::string protectedConfig = R"({"user":"u-1","deactivated":{}})";
    const FakeService::Response refused { 401,
        R"({"statusCode":401,"message":"Unauthorized","method":"GET","timestamp":"2026-12-14T10:00:00.000Z"})" };
    serve(protectedConfig);

    // At start: nothing is known, and the service refuses.
    service.respond("GET", "/trigger-blocker/configs", refused);
    await(store.fetchConfig());
    EXPECT_EQ(home.level(), Level::refused);
    EXPECT_EQ(home.title(), HomeTabStrings().refusedStatusTitle);
    EXPECT_EQ(home.subtitle(), HomeTabStrings().refusedSubTitle);
    EXPECT_FALSE(home.showsSpinner()) << "nothing loads: the service has answered";
    EXPECT_FALSE(home.showsCards()) << "nothing is known of the switches";
    EXPECT_TRUE(home.showsSignInAgain());
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "a refused sign-in is not asked again by itself";
    home.signInAgain();
    EXPECT_EQ(signIns, 1);
    // Pressed on a card, "Retry" would claim nothing either: no card offers it.
    EXPECT_FALSE(home.blockerCard()->showsRetry());

    // After a new sign-in the configuration comes, and the tab shows it.
    client.setAuthToken("tok-2");
    session.clear();
    service.respond("GET", "/trigger-blocker/configs", { 200, protectedConfig });
    await(store.fetchConfig());
    EXPECT_EQ(home.level(), Level::protectedLevel);
    EXPECT_FALSE(home.showsSignInAgain());
    home.signInAgain();
    EXPECT_EQ(signIns, 1) << "no sign-in is offered while the service takes the session";

    // While running: the session is revoked. The configuration on screen goes on protecting.
    service.respond("GET", "/trigger-blocker/configs", refused);
    await(store.fetchConfig());
    EXPECT_EQ(home.level(), Level::refused);
    EXPECT_EQ(home.subtitle(), HomeTabStrings().refusedWhileProtectingSubTitle);
    EXPECT_TRUE(home.showsCards());
    EXPECT_FALSE(home.showsSpinner());
    EXPECT_EQ(home.blockerCard()->status(), Card::active);
    EXPECT_EQ(home.monitorCard()->status(), Card::active);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    // The engine stops meanwhile: the cards say so, and the tab still asks for the sign-in.
    home.setEngineObserving(false);
    EXPECT_EQ(home.level(), Level::refused);
    EXPECT_EQ(home.blockerCard()->status(), Card::stopped);

    // A log-out ends the session and its refusal: the next session's tab waits for its own
    // configuration.
    store.reset();
    session.clear();
    EXPECT_EQ(home.level(), Level::loading);
    EXPECT_TRUE(home.showsSpinner());
}

} // namespace
} // namespace qst::test
