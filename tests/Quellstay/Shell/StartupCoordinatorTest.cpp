#include "Quellstay/Shell/StartupCoordinator.h"
#include "QSTToolKit/PersonInput.h"

#include "HeldAnswer.h"
#include "HeldJobs.h"
#include "HeldKeychainSave.h"
#include "StartupCoordinatorFixture.h"

#include "QSTNetwork/SessionError.h"
#include "QSTRepository/Account/AuthenticationRepositoryProtocol.h"
#include "QSTRepository/Account/UserRepositoryProtocol.h"
#include "Quellstay/Blocker/BlockTabViewModel.h"
#include "Quellstay/Blocker/RuleWizardController.h"
#include "Quellstay/Common/PlaceholderViewFactory.h"
#include "Quellstay/Common/SessionState.h"
#include "Quellstay/Engine/GlobalWordsBlockerService.h"
#include "Quellstay/Engine/QSTActivityService.h"
#include "Quellstay/Main/HomeTabViewModel.h"
#include "Quellstay/Main/MainWindowContent.h"
#include "Quellstay/Main/RefreshFailureBanner.h"
#include "Quellstay/Main/RestrictRequestPoller.h"
#include "Quellstay/SafeWall/BlockActionNavigationFlow.h"
#include "Quellstay/SafeWall/SafeWallMessages.h"
#include "Quellstay/Shell/AuthCoordinator.h"
#include "Quellstay/Shell/MainCoordinator.h"
#include "Quellstay/Shell/QmlEngineSetup.h"
#include "Quellstay/Shell/SplashViewModel.h"
#include "Quellstay/SignIn/AuthViewModel.h"
#include "Quellstay/Stores/BlockerConfigStore.h"
#include "Quellstay/Stores/KeptProtectionConfig.h"
#include "Quellstay/Stores/SafeWallConfigStore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QQmlComponent>

#include <algorithm>
#include <functional>
#include <thread>

namespace qst {
namespace {

using test::Journal;

const std::string kSplash = StartupCoordinator::kSplashTitle;
const std::string kWelcome = PlaceholderViewFactory::kWelcomeTitle;
const std::string kSignIn = PlaceholderViewFactory::kSignInTitle;
const std::string kPermissions = PlaceholderViewFactory::kPermissionsTitle;
const std::string kMain = PlaceholderViewFactory::kMainTitle;

// The protection configuration with blocking on, and the Safe Wall's, in one answer (both stores
// read "/trigger-blocker/configs").
const std::string kConfigs = R"({"user":"u-1","defaultBlockers":{"words":{"blocking":"","monitoring":"x"}},
    "deactivated":{"monitoring":"2024-01-01"},
    "safeWall":{"_id":"sw-1","unlockRule":"partnerApprove","primaryPartner":"p-1","waitTime":180}})";

std::string errorBody(const std::string& message, int status)
{
    return R"({"statusCode":)" + std::to_string(status) + R"(,"message":")" + message
        + R"(","path":"/user/info","method":"GET","timestamp":"2024-05-01T10:00:00.000Z"})";
}

class StartupFlow : public test::StartupCoordinatorFixture {
protected:
    void SetUp() override
    {
        StartupCoordinatorFixture::SetUp();
        service.respond("GET", "/trigger-blocker/configs", { 200, kConfigs });
    }

    void storeSession() { factory.keychainItems.accessToken = "tok-abc"; }
    void serveUser(const std::string& onboarding = "OnboardingProgress.home")
    {
        service.respond("GET", "/user/info", { 200, test::startupUserJson(onboarding) });
    }

    bool requested(const std::string& method, const std::string& path) const
    {
        return !requestsTo(method, path).empty();
    }

    bool isObserving() { return coordinator->globalWordsBlockerService().globalWindowObserver().isObserving(); }

    // What the sign-in screens do after a successful sign-in: close their window, store the
    // session and report the user.
    void signIn()
    {
        serveUser();
        storeSession();
        coordinator->authCoordinator().closeWindow();
        coordinator->authenticationRepository().restoreSession();
        coordinator->authCoordinator().userDidAuthorize()("u-1");
    }

    // Signs in as at start, up to the main window and the protection data fetched behind it.
    void startSignedIn()
    {
        storeSession();
        serveUser();
        coordinator->start(nullptr);
        ASSERT_TRUE(waitForWindows({ kMain }));
        ASSERT_TRUE(test::waitUntil([&] {
            return requested("GET", "/trigger-blocks/user-trigger-blocks") && !coordinator->isRefreshingBehindWindow();
        }));
    }

    const std::optional<TKBannerData>& banner() { return coordinator->mainWindowContent().banner().data(); }

    // The configuration's answer, a byte every 20 s: it stays on its way as long as a test runs.
    // With `safeWallFirst` the Safe Wall store's fetch, which comes first, is answered at once.
    void trickleConfiguration(bool safeWallFirst)
    {
        service.respond("GET", "/trigger-blocker/configs",
            { .status = 200, .body = kConfigs, .trickle = std::chrono::seconds(20) });
        if (safeWallFirst) {
            service.respondOnce("GET", "/trigger-blocker/configs", { 200, kConfigs });
        }
    }
};

// ---- the composition root

TEST_F(StartupFlow, MembersAreBuiltOnFirstReadInTheTablesOrderAndOnlyOnce)
{
    EXPECT_EQ(factory.made, std::vector<std::string> { "networkClient" });
    factory.made.clear();

    coordinator->mainCoordinator();
    const std::vector<std::string> expected { "blockerRepository", "triggersBlocksRepository", "blockerConfigStore",
        "userRepository", "safeWallRepository", "safeWallConfigStore", "permissionStore", "activityRepository",
        "appUsageStatsStore", "globalWordsBlockerService", "keychainRepository", "authenticationRepository",
        "configureSafeWallViewModel", "blockActionNavigationFlow", "remoteNotificationRegistrar",
        // the main window's gate sheet shows the waits
        "safeWallWaitService",
        // the "You" tab's device list
        "devicesRepository", "windowHost" };
    EXPECT_EQ(factory.made, expected);

    // Reading again builds nothing; the coordinators' members are the ones already built.
    coordinator->mainCoordinator();
    coordinator->blockerConfigStore();
    coordinator->authenticationRepository();
    EXPECT_EQ(factory.made, expected);
    EXPECT_EQ(&coordinator->mainCoordinator().members().blockerStore, &coordinator->blockerConfigStore());
    EXPECT_EQ(&coordinator->mainCoordinator().members().userRepository, &coordinator->userRepository());

    // The sign-in coordinator reads the three members it needs, all built already.
    factory.made.clear();
    coordinator->authCoordinator();
    EXPECT_EQ(factory.made, std::vector<std::string> { "windowHost" });
    EXPECT_EQ(&coordinator->authCoordinator().keychainRepository(), &coordinator->keychainRepository());
}

TEST_F(StartupFlow, EveryRepositorySharesTheOneNetworkClientAndTheOneUserRepository)
{
    // The authentication repository first, then the Safe Wall store: one user repository.
    coordinator->authenticationRepository();
    coordinator->safeWallConfigStore();
    coordinator->devicesRepository();
    coordinator->activityRepository();
    coordinator->blockerConfigStore();
    EXPECT_EQ(std::count(factory.made.begin(), factory.made.end(), "userRepository"), 1);
    ASSERT_EQ(factory.networksGiven.size(), 7u);
    for (const NetworkClientProtocol* network : factory.networksGiven) {
        EXPECT_EQ(network, &coordinator->networkClient());
    }

    // A fresh coordinator shows the splash as its screen and has no tray icon yet.
    EXPECT_EQ(coordinator->activeView(), QSTActiveView::splashView);
    EXPECT_EQ(coordinator->statusBarManager(), nullptr);
}

// ---- routing

struct Route {
    const char* name;
    bool storedSession;
    // The answer of "/user/info": 200 with this onboarding progress, or an error status.
    int userStatus;
    std::string onboarding;
    bool accessibility;
    bool automation;
    bool refreshLeavesNoCurrentUser;
    std::string window;
    QSTActiveView active;
};

class Routing : public StartupFlow, public ::testing::WithParamInterface<Route> { };

TEST_P(Routing, OpensTheWindowOfTheSituation)
{
    const Route& route = GetParam();
    factory.refreshLeavesNoCurrentUser = route.refreshLeavesNoCurrentUser;
    if (route.storedSession) {
        storeSession();
    }
    if (route.userStatus == 200) {
        serveUser(route.onboarding);
    } else {
        service.respond("GET", "/user/info", { route.userStatus, errorBody("Unauthorized", route.userStatus) });
    }
    coordinator->permissionStore();
    factory.permissions->accessibility = route.accessibility;
    factory.permissions->automation = route.automation;

    coordinator->start(nullptr);
    ASSERT_TRUE(waitForWindows({ route.window })) << route.name;
    EXPECT_EQ(coordinator->activeView(), route.active) << route.name;
    // The splash was shown first and is gone; the tray icon is there.
    EXPECT_EQ(journal.front(), "show " + kSplash);
    EXPECT_NE(coordinator->statusBarManager(), nullptr);
    EXPECT_EQ(factory.permissions->automationChecks, 1);
    EXPECT_EQ(requested("GET", "/user/info"), route.storedSession) << route.name;
    // No failure signs the user out: a stored session stays stored.
    EXPECT_EQ(factory.keychainItems.accessToken.has_value(), route.storedSession) << route.name;
    EXPECT_FALSE(coordinator->isRetryScheduled());
}

INSTANTIATE_TEST_SUITE_P(StartupCoordinator, Routing,
    ::testing::Values(Route { "no stored session", false, 200, "OnboardingProgress.home", true, true, false, kWelcome,
                          QSTActiveView::welcomeView },
        Route { "session refused", true, 401, "", true, true, false, kSignIn, QSTActiveView::authView },
        Route { "home, permissions granted", true, 200, "OnboardingProgress.home", true, true, false, kMain,
            QSTActiveView::mainView },
        Route { "home, no Accessibility", true, 200, "OnboardingProgress.home", false, true, false, kPermissions,
            QSTActiveView::permissionView },
        Route { "home, no Automation", true, 200, "OnboardingProgress.home", true, false, false, kPermissions,
            QSTActiveView::permissionView },
        Route { "onboarding not finished", true, 200, "OnboardingProgress.why_statement", true, true, false, kWelcome,
            QSTActiveView::welcomeView },
        Route { "refresh leaves no current user", true, 200, "OnboardingProgress.home", true, true, true, kWelcome,
            QSTActiveView::welcomeView }),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST_F(StartupFlow, AHomeUserGetsTheProtectionDataAndObservationStarts)
{
    startSignedIn();
    EXPECT_TRUE(requested("GET", "/partner-notification"));
    EXPECT_TRUE(requested("GET", "/trigger-blocks/user-trigger-blocks"));
    ASSERT_TRUE(coordinator->blockerConfigStore().blockingSettings().has_value());
    EXPECT_TRUE(isObserving());
    EXPECT_TRUE(log.contains("info|👀 Observation started"));
    EXPECT_TRUE(log.contains("error|🚀 User with id u-1 started an app version: " + Bundle::main().versionString()));
    EXPECT_FALSE(banner().has_value());
}

TEST_F(StartupFlow, WithoutAKeptConfigurationTheSplashSaysProtectionWaitsAndTheWindowDoesNotWaitForTheData)
{
    storeSession();
    test::HeldAnswer held(service, { 200, test::startupUserJson() }); // "/user/info" waits
    trickleConfiguration(true);

    coordinator->start(nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return requested("GET", "/user/info"); }));
    // The splash says so once the kept configuration is found missing, which its read on a worker
    // may learn after the question has gone to the service.
    EXPECT_TRUE(test::waitUntil([&] {
        return coordinator->splashViewModel().statusText().toStdString() == StartupCoordinator::kWaitingForServiceText;
    })) << coordinator->splashViewModel().statusText().toStdString();
    EXPECT_EQ(openWindows(), std::vector<std::string> { kSplash });

    // The user is known: the window opens while the protection configuration is still on its way,
    // and its home tab says what protection waits for.
    held.release();
    ASSERT_TRUE(waitForWindows({ kMain }));
    EXPECT_EQ(coordinator->activeView(), QSTActiveView::mainView);
    ASSERT_TRUE(test::waitUntil([&] { return coordinator->blockerConfigStore().isLoading(); }));
    EXPECT_TRUE(coordinator->isRefreshingBehindWindow());
    HomeTabViewModel& home = coordinator->mainWindowContent().homeTabViewModel();
    EXPECT_TRUE(home.showsSpinner());
    EXPECT_EQ(home.waitingText().toStdString(), HomeTabViewModel::kWaitingForServiceText);
    EXPECT_FALSE(banner().has_value());
}

// The service refuses the session the protection configuration: that is an answer. The home tab
// says so with the way to sign in again, the banner does not promise a retry, nothing asks again
// by itself, and nobody is signed out; the new sign-in brings the configuration.
TEST_F(StartupFlow, AConfigurationRefusedForTheSessionIsSaidAndASignInAgainBringsIt)
{
    storeSession();
    // The user is known once; from then on the service refuses the session everything. An answer
    // that took the session, to any request of the window's own sent meanwhile, would rightly end
    // the refusal before the test looks.
    service.respondOnce("GET", "/user/info", { 200, test::startupUserJson("OnboardingProgress.home") });
    const test::FakeService::Response refused { 401, errorBody("Unauthorized", 401) };
    service.respond("GET", "/user/info", refused);
    service.respond("GET", "/trigger-blocker/configs", refused);
    service.respondToOthers(refused);

    coordinator->start(nullptr);
    ASSERT_TRUE(waitForWindows({ kMain }));
    BlockerConfigStore& store = coordinator->blockerConfigStore();
    ASSERT_TRUE(test::waitUntil([&] { return store.isSessionRefused() && !coordinator->isRefreshingBehindWindow(); }));
    HomeTabViewModel& home = coordinator->mainWindowContent().homeTabViewModel();
    // The refresh went no further than the request that met the refusal.
    EXPECT_FALSE(requested("GET", "/trigger-blocks/user-trigger-blocks"));
    EXPECT_EQ(home.level(), HomeTabViewModel::Level::refused);
    EXPECT_FALSE(home.showsSpinner());
    EXPECT_FALSE(store.isRetryScheduled());
    EXPECT_FALSE(coordinator->isRetryScheduled());
    ASSERT_TRUE(banner().has_value());
    EXPECT_EQ(banner()->detail, RefreshFailureBanner::kRefusedText);
    EXPECT_EQ(factory.keychainItems.accessToken, std::optional<std::string>("tok-abc")) << "nobody signed out";

    // "Sign in again" opens the sign-in form beside the main window.
    home.signInAgain();
    ASSERT_TRUE(test::waitUntil([&] {
        const std::vector<std::string> open = openWindows();
        return std::count(open.begin(), open.end(), kMain) == 1 && std::count(open.begin(), open.end(), kSignIn) == 1;
    }));
    service.respond("GET", "/trigger-blocker/configs", { 200, kConfigs });
    service.respondToOthers({ 404, "" });
    signIn();
    ASSERT_TRUE(test::waitUntil([&] { return store.isConfigurationKnown() && !store.isLoading(); }));
    EXPECT_FALSE(store.isSessionRefused());
    EXPECT_NE(home.level(), HomeTabViewModel::Level::refused);
    EXPECT_EQ(openWindows(), std::vector<std::string> { kMain });
}

// The service revokes the session while the application runs, and its configuration fails on its
// own. The first refused request, whichever it is (here the decisions' poll), says so on the home
// tab at once; from then on nothing goes with the session by itself (the poll's ticks, the engine's
// reports, which are kept, the configuration's retries) while what protects goes on. "Sign in
// again" offers the refused account and signs in no other; signed in again as it, what waited goes
// at once, each report once.
TEST_F(StartupFlow, ARevokedSessionSendsNothingByItselfUntilItsAccountSignsInAgain)
{
    startSignedIn();
    HomeTabViewModel& home = coordinator->mainWindowContent().homeTabViewModel();
    BlockerConfigStore& store = coordinator->blockerConfigStore();
    RestrictRequestPoller& poller = coordinator->mainWindowContent().poller();
    QSTActivityService& reports = coordinator->globalWordsBlockerService().globalWindowObserver().activityService();
    ASSERT_TRUE(test::waitUntil([&] { return requested("GET", "/requests") && !poller.isFetching(); }));

    const test::FakeService::Response refused { 401, errorBody("Unauthorized", 401) };
    service.setHandler([refused](const test::FakeService::Request&) { return refused; });
    for (const char* path : { "/user/info", "/trigger-blocks/user-trigger-blocks", "/partner-notification" }) {
        service.respond("GET", path, refused);
    }
    service.respond("GET", "/trigger-blocker/configs", { 500, errorBody("Internal server error", 500) });
    service.clearRequests();

    scheduler.advance(RestrictRequestPoller::kInterval);
    ASSERT_TRUE(test::waitUntil([&] { return home.level() == HomeTabViewModel::Level::refused; }));
    EXPECT_TRUE(home.showsSignInAgain());
    EXPECT_TRUE(isObserving()) << "what protects goes on";
    EXPECT_EQ(factory.keychainItems.accessToken, std::optional<std::string>("tok-abc")) << "nobody signed out";

    // Nothing goes by itself any more: reports are kept, the poll's ticks and a retry of the
    // configuration send nothing, however long it waits.
    for (const char* rule : { "r-1", "r-2" }) {
        QSTActivityService::Activity report;
        report.situation = SituationEnum::openApps;
        report.triggerId = rule;
        reports.addActivity(report);
    }
    ASSERT_TRUE(test::waitUntil([&] { return reports.queue().isKept(reports.queue().entries().back().sequence); }));
    reports.processNext();
    EXPECT_FALSE(reports.isProcessing());
    for (int tick = 0; tick < 3; ++tick) {
        scheduler.advance(RestrictRequestPoller::kInterval);
        EXPECT_FALSE(poller.isFetching());
    }
    EXPECT_FALSE(store.isRetryScheduled());
    test::drainEvents();
    EXPECT_EQ(service.requestCount(), 1u) << "only the poll that met the refusal";

    // "Sign in again": the form is for the refused account; another one, as the service's answer
    // names it (whatever address was typed), is told how to go on, and nothing of its session is
    // kept or used.
    home.signInAgain();
    AuthViewModel* form = coordinator->authCoordinator().authViewModel();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->prefilledEmail(), QStringLiteral("jane@example.org"));
    EXPECT_EQ(form->refusalTitle().toStdString(), AuthViewModel::kRefusalTitle);
    std::string john = test::startupUserJson();
    john.replace(john.find("u-1"), 3, "u-2");
    service.respond("POST", "/user/sign-in",
        { 201,
            R"({"token":{"_id":"tok-john","created":"2024-05-01T10:00:00.000Z","isActive":true,"user":"u-2",
            "validToDate":"2025-05-01T10:00:00.000Z"},"user":)"
                + john + "}" });
    test::await(form->signIn(QStringLiteral("jane@example.org"), QStringLiteral("secret")));
    EXPECT_EQ(form->errorAlert()->title(),
        QString::fromUtf8(AuthViewModel::kOtherAccountText).arg(QStringLiteral("jane@example.org")));
    test::drainEvents();
    EXPECT_EQ(service.requestCount(), 2u) << "only the poll that met the refusal, and the sign-in";
    EXPECT_EQ(factory.keychainItems.accessToken, std::optional<std::string>("tok-abc"));
    EXPECT_EQ(reports.pendingActivities().size(), 2u);
    EXPECT_EQ(home.level(), HomeTabViewModel::Level::refused);

    // Signed in again as the refused account: the session is taken, and what waited goes at once.
    form->errorAlert()->dismiss();
    service.setHandler([](const test::FakeService::Request&) { return test::FakeService::Response { 200, "{}" }; });
    service.respond("POST", "/user/sign-in",
        { 201,
            R"({"token":{"_id":"tok-new","created":"2024-05-01T10:00:00.000Z","isActive":true,"user":"u-1",
            "validToDate":"2025-05-01T10:00:00.000Z"},"user":)"
                + test::startupUserJson() + "}" });
    serveUser();
    service.respond("GET", "/trigger-blocks/user-trigger-blocks", { 200, "[]" });
    service.respond("GET", "/partner-notification", { 200, "[]" });
    service.respond("GET", "/trigger-blocker/configs", { 200, kConfigs });
    test::await(form->signIn(QStringLiteral("Jane@example.org"), QStringLiteral("secret")));
    ASSERT_TRUE(test::waitUntil([&] { return reports.pendingActivities().empty() && !reports.isProcessing(); }));
    const auto sent = requestsTo("POST", "/v1/trigger-statistics/OpenApps");
    ASSERT_EQ(sent.size(), 2u) << "each report once";
    for (const auto& request : sent) {
        EXPECT_EQ(request.header("authorization"), std::optional<std::string>("Bearer tok-new"));
    }
    ASSERT_TRUE(test::waitUntil([&] { return home.level() != HomeTabViewModel::Level::refused; }));
    EXPECT_TRUE(test::waitUntil([&] { return requested("GET", "/requests"); })) << "the poll resumes";
    EXPECT_EQ(openWindows(), std::vector<std::string> { kMain });
}

TEST_F(StartupFlow, AFirstStartWhoseConfigurationDoesNotComeShowsLoadingAndProtectsOnceARetryBringsIt)
{
    using std::chrono::seconds;
    storeSession();
    serveUser();
    coordinator->networkClient();
    factory.network->silentPaths = { "/trigger-blocker/configs" };

    coordinator->start(nullptr);
    ASSERT_TRUE(waitForWindows({ kMain }));
    ASSERT_TRUE(test::waitUntil([&] { return requested("GET", "/intervention"); }));
    ASSERT_TRUE(test::waitUntil([&] { return !coordinator->isRefreshingBehindWindow(); }));
    BlockerConfigStore& store = coordinator->blockerConfigStore();
    HomeTabViewModel& home = coordinator->mainWindowContent().homeTabViewModel();
    // Nothing is known: the tab says it loads, and the banner why.
    EXPECT_FALSE(store.isConfigurationKnown());
    EXPECT_EQ(home.level(), HomeTabViewModel::Level::loading);
    EXPECT_EQ(home.blockerCard()->status(), ControlViewModel::Status::loading);
    EXPECT_EQ(home.monitorCard()->status(), ControlViewModel::Status::loading);
    EXPECT_TRUE(home.showsSpinner());
    ASSERT_TRUE(banner().has_value());
    EXPECT_EQ(banner()->detail, RefreshFailureBanner::kNoAnswerText);
    EXPECT_FALSE(isObserving());

    // The configuration is asked for again by itself, 2 s later, then 4 s after that.
    ASSERT_TRUE(store.isRetryScheduled());
    const std::size_t asked = factory.network->started.size();
    scheduler.advance(seconds(2));
    ASSERT_TRUE(test::waitUntil([&] { return factory.network->started.size() > asked && !store.isLoading(); }));
    EXPECT_TRUE(store.isRetryScheduled());
    EXPECT_EQ(store.nextRetryDelay(), seconds(8));
    EXPECT_EQ(home.level(), HomeTabViewModel::Level::loading);

    // The service answers again: protection starts with nobody pressing anything.
    factory.network->silentPaths.clear();
    scheduler.advance(seconds(4));
    ASSERT_TRUE(test::waitUntil([&] { return isObserving(); }));
    EXPECT_TRUE(store.isConfigurationKnown());
    EXPECT_FALSE(store.isRetryScheduled());
    EXPECT_NE(home.level(), HomeTabViewModel::Level::loading);
    EXPECT_FALSE(home.showsSpinner());
}

// The service fails the configuration at start and heals: the retry that brings the protection
// brings the Safe Wall's settings too, and turning the Blocker off opens the gate at once.
TEST_F(StartupFlow, ALateStartGetsTheSafeWallWithTheRetryAndTheGateOpensWithoutARefresh)
{
    using std::chrono::seconds;
    service.respond("GET", "/trigger-blocker/configs", { 503, "" });
    startSignedIn();
    BlockerConfigStore& store = coordinator->blockerConfigStore();
    SafeWallConfigStore& safeWall = coordinator->safeWallConfigStore();
    ASSERT_TRUE(store.isRetryScheduled());
    EXPECT_FALSE(safeWall.safeWallConfig().has_value());

    service.respond("GET", "/trigger-blocker/configs", { 200, kConfigs });
    scheduler.advance(seconds(2));
    ASSERT_TRUE(test::waitUntil([&] { return store.isConfigurationKnown() && !store.isLoading(); }));
    ASSERT_TRUE(test::waitUntil([&] { return safeWall.safeWallConfig().has_value() && !safeWall.isLoading(); }))
        << "the retry brought the protection but not the Safe Wall's settings";
    EXPECT_FALSE(store.isRetryScheduled());

    HomeTabViewModel& home = coordinator->mainWindowContent().homeTabViewModel();
    ASSERT_EQ(home.blockerCard()->status(), ControlViewModel::Status::active);
    home.blockerCard()->stop();
    ASSERT_TRUE(coordinator->blockActionNavigationFlow().isPresented());
    EXPECT_EQ(coordinator->blockActionNavigationFlow().currentPage(), QStringLiteral("partnerApproval"));
    EXPECT_FALSE(coordinator->mainWindowContent().errorAlert().isPresented());
    coordinator->blockActionNavigationFlow().cancel();
}

// The Safe Wall's settings did not come (the protection did, so nothing retries): a change that
// would weaken protection says so instead of doing nothing, and fetches them; the next request
// goes through the gate.
TEST_F(StartupFlow, AChangeAskedForBeforeTheSafeWallSettingsCameSaysSoAndFetchesThem)
{
    // The configuration comes without its Safe Wall part, which the Safe Wall store cannot read.
    service.respond("GET", "/trigger-blocker/configs",
        { 200, R"({"user":"u-1","defaultBlockers":{"words":{"blocking":"","monitoring":"x"}}})" });
    startSignedIn();
    SafeWallConfigStore& safeWall = coordinator->safeWallConfigStore();
    MainWindowContent& content = coordinator->mainWindowContent();
    HomeTabViewModel& home = content.homeTabViewModel();
    ASSERT_TRUE(test::waitUntil([&] { return home.blockerCard()->status() == ControlViewModel::Status::active; }));
    ASSERT_FALSE(safeWall.safeWallConfig().has_value());
    EXPECT_FALSE(coordinator->blockerConfigStore().isRetryScheduled());
    const std::size_t asked = requestsTo("GET", "/trigger-blocker/configs").size();

    service.respond("GET", "/trigger-blocker/configs", { 200, kConfigs });
    home.blockerCard()->stop();
    EXPECT_FALSE(coordinator->blockActionNavigationFlow().isPresented());
    ASSERT_TRUE(content.errorAlert().isPresented()) << "a click that does nothing";
    EXPECT_EQ(content.errorAlert().title(), SafeWallMessages::text(SafeWallMessages::settingsNotLoaded));
    ASSERT_TRUE(test::waitUntil([&] { return safeWall.safeWallConfig().has_value() && !safeWall.isLoading(); }));
    EXPECT_GT(requestsTo("GET", "/trigger-blocker/configs").size(), asked);
    content.errorAlert().dismiss();

    home.blockerCard()->stop();
    ASSERT_TRUE(coordinator->blockActionNavigationFlow().isPresented());
    EXPECT_EQ(coordinator->blockActionNavigationFlow().currentPage(), QStringLiteral("partnerApproval"));
    EXPECT_FALSE(content.errorAlert().isPresented());
    coordinator->blockActionNavigationFlow().cancel();
}

TEST_F(StartupFlow, TheHomeTabsSwitchesRunThroughTheBlockerTabBehindTheGate)
{
    startSignedIn();
    MainWindowContent& content = coordinator->mainWindowContent();
    BlockTabViewModel& blockTab = coordinator->blockTabViewModel();
    ASSERT_TRUE(test::waitUntil(
        [&] { return content.homeTabViewModel().blockerCard()->status() == ControlViewModel::Status::active; }));
    // Stopping the active Blocker on the home tab weakens protection: the gate opens, nothing is sent.
    content.homeTabViewModel().blockerCard()->stop();
    EXPECT_TRUE(coordinator->blockActionNavigationFlow().isPresented());
    coordinator->blockActionNavigationFlow().cancel();
    // The tab's errors are shown in the main window's alert, once.
    blockTab.errorAlert()->setError(std::make_exception_ptr(SessionError::serverError("Could not save")));
    ASSERT_TRUE(content.errorAlert().isPresented());
    EXPECT_TRUE(content.errorAlert().title().contains(QStringLiteral("Could not save")));
    EXPECT_FALSE(blockTab.errorAlert()->isPresented());
}

TEST_F(StartupFlow, TheMainWindowsBlockAndMonitorTabShowsTheBlockerPages)
{
    startSignedIn();
    // The main window's page as the window makes it, with the "Block & Monitor" tab selected.
    const auto shown = std::find_if(factory.windows.begin(), factory.windows.end(),
        [](const auto& window) { return window->open && window->page.title.toStdString() == kMain; });
    ASSERT_NE(shown, factory.windows.end());
    const ShellPage page = (*shown)->page;
    setUpQmlEngine(engine);
    QQmlComponent component(&engine, page.source);
    std::unique_ptr<QObject> content(component.createWithInitialProperties(page.initialProperties));
    ASSERT_NE(content, nullptr) << component.errorString().toStdString();
    coordinator->mainWindowContent().mainTabBarViewModel().setSelectedTab(1);
    auto* tab = content->findChild<QObject*>(QStringLiteral("blockTabView"));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->property("tabViewModel").value<QObject*>(), &coordinator->blockTabViewModel());
    EXPECT_EQ(tab->property("controller").value<QObject*>(), &coordinator->ruleWizardController());
    coordinator->mainWindowContent().mainTabBarViewModel().setSelectedTab(0);
}

TEST_F(StartupFlow, ARefusedSessionIsLoggedAndKept)
{
    storeSession();
    service.respond("GET", "/user/info", { 401, errorBody("Unauthorized", 401) });
    coordinator->start(nullptr);
    ASSERT_TRUE(waitForWindows({ kSignIn }));
    EXPECT_TRUE(log.contains(
        "error|Failed to refresh user data during startup: Unauthorized (the service refuses the session)"));
    EXPECT_EQ(factory.keychainItems.accessToken, "tok-abc");
}

TEST_F(StartupFlow, AnUnreachableServiceKeepsTheSessionAndTheSplashAndTriesAgainWithBackoff)
{
    storeSession();
    serveUser();
    coordinator->networkClient();
    factory.network->unreachable = 7;

    coordinator->start(nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return coordinator->isRetryScheduled(); }));
    EXPECT_EQ(openWindows(), std::vector<std::string> { kSplash });
    EXPECT_EQ(coordinator->activeView(), QSTActiveView::splashView);
    EXPECT_EQ(coordinator->splashViewModel().statusText().toStdString(), StartupCoordinator::kUnreachableText);
    EXPECT_EQ(factory.keychainItems.accessToken, "tok-abc");

    // 2 s, doubling to at most 60 s.
    std::vector<long> delays;
    for (int attempt = 0; attempt < 7; ++attempt) {
        ASSERT_TRUE(test::waitUntil([&] { return coordinator->isRetryScheduled(); }));
        ASSERT_EQ(scheduler.pendingCount(), 1u);
        const auto delay = scheduler.pendingDelays().front();
        delays.push_back(delay.count());
        scheduler.advance(delay);
    }
    EXPECT_EQ(delays, (std::vector<long> { 2000, 4000, 8000, 16000, 32000, 60000, 60000 }));

    // The service answers again: the flow routes as usual and the line goes.
    ASSERT_TRUE(waitForWindows({ kMain }));
    EXPECT_EQ(coordinator->activeView(), QSTActiveView::mainView);
    EXPECT_TRUE(coordinator->splashViewModel().statusText().isEmpty());
    EXPECT_FALSE(coordinator->isRetryScheduled());
}

// An answer of the service to the user's refresh that is no refusal (a server error, too many
// requests, a body that can't be read) is the service out of reach, as no answer is: the session
// stays, the splash says so, and the refresh is tried again after 2 s.
struct FailedRefresh {
    const char* name;
    test::FakeService::Response answer;
};

class ServiceErrorAtStart : public StartupFlow, public ::testing::WithParamInterface<FailedRefresh> { };

TEST_P(ServiceErrorAtStart, KeepsTheSessionSaysTheServiceCantBeReachedAndTriesAgain)
{
    storeSession();
    serveUser();
    service.respondOnce("GET", "/user/info", GetParam().answer);

    coordinator->start(nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return coordinator->isRetryScheduled(); })) << GetParam().name;
    EXPECT_EQ(openWindows(), std::vector<std::string> { kSplash });
    EXPECT_EQ(coordinator->activeView(), QSTActiveView::splashView);
    EXPECT_EQ(coordinator->splashViewModel().statusText().toStdString(), StartupCoordinator::kUnreachableText);
    EXPECT_EQ(factory.keychainItems.accessToken, "tok-abc");
    EXPECT_FALSE(coordinator->sessionState().isRefused());
    ASSERT_EQ(scheduler.pendingDelays(), (std::vector<std::chrono::milliseconds> { std::chrono::milliseconds(2000) }));

    scheduler.advance(std::chrono::milliseconds(2000));
    ASSERT_TRUE(waitForWindows({ kMain }));
    EXPECT_EQ(coordinator->activeView(), QSTActiveView::mainView);
    EXPECT_TRUE(coordinator->splashViewModel().statusText().isEmpty());
    EXPECT_EQ(coordinator->sessionState().confirmedAccountId(), std::optional<std::string>("u-1"));
}

INSTANTIATE_TEST_SUITE_P(StartupCoordinator, ServiceErrorAtStart,
    ::testing::Values(FailedRefresh { "internal_error", { 500, errorBody("Internal server error", 500) } },
        FailedRefresh { "unavailable", { 503, "" } },
        FailedRefresh { "too_many_requests", { 429, errorBody("Too many requests", 429) } },
        FailedRefresh { "unreadable_body", { 200, "<html>not the user</html>" } },
        FailedRefresh { "not_found", { 404, errorBody("Not found", 404) } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupFlow, GoingAwayWhileTheRefreshWaitsEndsItWithoutAnotherStep)
{
    storeSession();
    test::HeldAnswer held(service); // "/user/info" has no scripted answer: it is held
    coordinator->start(nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return held.arrived() == 1; }));

    const std::size_t before = journal.size();
    coordinator.reset();
    // The refresh ended with the coordinator: it neither took the cancellation for an unreachable
    // service (no retry, no status line) nor went on to another window.
    test::drainEvents();
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    for (std::size_t index = before; index < journal.size(); ++index) {
        EXPECT_NE(journal[index].rfind("show ", 0), 0u) << journal[index];
    }
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("Failed to refresh user data"), std::string::npos) << line;
    }
}

TEST_F(StartupFlow, ASignInRunsTheSameRefreshAndRouting)
{
    coordinator->start(nullptr);
    ASSERT_TRUE(waitForWindows({ kWelcome }));

    signIn();
    ASSERT_TRUE(waitForWindows({ kMain }));
    EXPECT_EQ(coordinator->activeView(), QSTActiveView::mainView);
}

// What a sign-in leads to, once the service has answered the user's refresh, answers the person
// who signed in (the main window, or the permissions page with Accessibility off); what the
// application opens by itself at its start answers nobody.
class SignInRequest : public StartupFlow, public ::testing::WithParamInterface<bool> {
protected:
    // The open window titled `title`'s record; none when none is open.
    std::shared_ptr<test::WindowRecord> openWindow(const std::string& title) const
    {
        for (const auto& window : factory.windows) {
            if (window->open && window->page.title.toStdString() == title) {
                return window;
            }
        }
        return nullptr;
    }
};

TEST_P(SignInRequest, TheWindowASignInLeadsToAnswersThePersonWhoSignedIn)
{
    const bool accessibility = GetParam();
    coordinator->permissionStore();
    factory.permissions->accessibility = accessibility;
    factory.workspace.trusted = accessibility;
    coordinator->start(nullptr);
    ASSERT_TRUE(waitForWindows({ kWelcome }));
    EXPECT_FALSE(openWindow(kWelcome)->asked);

    {
        // As the sign-in's end reports the user: as the request that started it.
        const PersonInput::Scope signedIn(PersonRequest::at(4242));
        signIn();
    }
    const std::string next = accessibility ? kMain : kPermissions;
    ASSERT_TRUE(waitForWindows({ next }));
    EXPECT_EQ(openWindow(next)->asked, PersonRequest::at(4242));
}

INSTANTIATE_TEST_SUITE_P(Accessibility, SignInRequest, ::testing::Values(true, false),
    [](const auto& info) { return info.param ? std::string("On") : std::string("Off"); });

// ---- protection shown as the engine runs it

TEST_F(StartupFlow, ASignInAfterALogOutWithAccessibilityOffShowsThePermissionsPageNotTheMainWindow)
{
    startSignedIn();
    ASSERT_TRUE(isObserving());
    test::await(coordinator->logout());
    ASSERT_TRUE(waitForWindows({ kWelcome }));

    // Switched off on the desktop while signed out.
    factory.permissions->accessibility = false;
    factory.workspace.trusted = false;
    emit factory.workspace.accessibilityTrustChanged(false);
    journal.clear();

    signIn();
    ASSERT_TRUE(waitForWindows({ kPermissions }));
    EXPECT_EQ(coordinator->activeView(), QSTActiveView::permissionView);
    EXPECT_FALSE(isObserving());
    EXPECT_TRUE(std::find(journal.begin(), journal.end(), "show " + kMain) == journal.end()) << "the main window came";
    // The protection data follows the window that opened.
    HomeTabViewModel& home = coordinator->mainWindowContent().homeTabViewModel();
    EXPECT_TRUE(test::waitUntil([&] { return home.level() == HomeTabViewModel::Level::stopped; }));
    EXPECT_FALSE(isObserving());

    // Granted on the page: observation starts, and the tab says so.
    factory.permissions->accessibility = true;
    factory.workspace.trusted = true;
    emit factory.workspace.accessibilityTrustChanged(true);
    EXPECT_TRUE(test::waitUntil([&] { return isObserving(); }));
    EXPECT_NE(home.level(), HomeTabViewModel::Level::stopped);
}

TEST_F(StartupFlow, AccessibilitySwitchedOffWhileRunningStopsTheClaimAndTheWayBackIsThePermissionsPage)
{
    startSignedIn();
    HomeTabViewModel& home = coordinator->mainWindowContent().homeTabViewModel();
    ASSERT_TRUE(test::waitUntil([&] { return home.blockerCard()->status() == ControlViewModel::Status::active; }));
    ASSERT_FALSE(home.showsRestoreProtection());

    factory.permissions->accessibility = false;
    factory.workspace.trusted = false;
    emit factory.workspace.accessibilityTrustChanged(false);
    EXPECT_FALSE(isObserving());
    EXPECT_EQ(home.level(), HomeTabViewModel::Level::stopped);
    EXPECT_EQ(home.blockerCard()->statusWord(), QStringLiteral("Stopped"));
    EXPECT_EQ(home.blockerCard()->retryTitle(), QStringLiteral("Grant permission"));
    ASSERT_TRUE(home.showsRestoreProtection());

    home.restoreProtection();
    ASSERT_TRUE(waitForWindows({ kPermissions }));
    EXPECT_EQ(coordinator->activeView(), QSTActiveView::permissionView);
}

// ---- "Show"

TEST_F(StartupFlow, ShowBringsBackTheWindowOfEachActiveScreen)
{
    struct Case {
        QSTActiveView active;
        std::vector<std::string> windows;
    };
    const std::vector<Case> cases { { QSTActiveView::welcomeView, { kWelcome } },
        { QSTActiveView::authView, { kSignIn } }, { QSTActiveView::permissionView, { kPermissions } },
        { QSTActiveView::mainView, { kMain } } };
    coordinator->blockerConfigStore();
    for (const Case& item : cases) {
        coordinator->authCoordinator().closeWindow();
        coordinator->mainCoordinator().closeWindow();
        coordinator->setActiveView(item.active);
        coordinator->reopenActiveView(PersonRequest::at(1));
        EXPECT_EQ(openWindows(), item.windows) << activeViewName(item.active);
        EXPECT_EQ(coordinator->activeView(), item.active);
    }
    // The main window shows at once; the refreshed data comes after.
    EXPECT_TRUE(test::waitUntil([&] { return requested("GET", "/partner-notification"); }));
}

TEST_F(StartupFlow, ShowWhileTheSplashIsUpOnlyBringsTheSplashForward)
{
    coordinator->showSplashWindow();
    const std::size_t before = journal.size();
    coordinator->reopenActiveView(PersonRequest::at(1));
    EXPECT_EQ(journal.size(), before);
    EXPECT_EQ(factory.windows.front()->raises, 1);
    EXPECT_FALSE(factory.windows.front()->destroyed);
    EXPECT_EQ(openWindows(), std::vector<std::string> { kSplash });
}

// ---- the Safe Wall's waits

// A wait kept by an earlier run, for a change of the Safe Wall settings, due at `deadline` (ms
// since 1970).
void keepWait(PreferencesRepositoryProtocol& preferences, std::int64_t deadline)
{
    const Json waits
        = Json::parse(R"([{"id":"6c0e4c1a-3a43-4d1e-9f0e-6b7a3c2d1e0f","deadline":)" + std::to_string(deadline)
            + R"(,"action":{"kind":"safeWallSettings","arguments":{"unlockRule":"timePassed","waitTime":60}}}])");
    preferences.setData(PreferenceKey::safeWallPendingWaits, QByteArray::fromStdString(waits.dump()));
}

TEST_F(StartupFlow, AWaitKeptByAnEarlierRunThatIsDueRunsOnceTheStoresAreUp)
{
    keepWait(factory.preferencesStore, 1000);
    startSignedIn();
    ASSERT_TRUE(test::waitUntil([&] { return requested("PATCH", "/trigger-blocker/configs"); }));
    // After the protection data, before the window.
    const auto patch = std::find(journal.begin(), journal.end(), "PATCH /trigger-blocker/configs");
    const auto partners = std::find(journal.begin(), journal.end(), "GET /partner-notification");
    EXPECT_LT(partners, patch);
    EXPECT_TRUE(coordinator->safeWallWaitService().keptWaits().empty());
}

TEST_F(StartupFlow, LogOutCancelsTheWaitsOfTheSession)
{
    const auto inAnHour = std::chrono::duration_cast<std::chrono::milliseconds>(
        (std::chrono::system_clock::now() + std::chrono::hours(1)).time_since_epoch());
    keepWait(factory.preferencesStore, inAnHour.count());
    startSignedIn();
    ASSERT_EQ(coordinator->safeWallWaitService().keptWaits().size(), 1u);
    test::await(coordinator->logout());
    EXPECT_TRUE(coordinator->safeWallWaitService().keptWaits().empty());
    EXPECT_FALSE(requested("PATCH", "/trigger-blocker/configs"));
}

// ---- log-out

TEST_F(StartupFlow, LogOutSignsOutInOrderAndKeepsTheDevice)
{
    test::JournalingSessionState decisions(journal);
    coordinator->addSessionState(decisions);
    startSignedIn();
    ASSERT_TRUE(isObserving());
    factory.preferencesStore.set(true, PreferenceKey::onboardingCompleted);
    // The main window's first look for partners' decisions is done; a message arrives that the
    // window has not taken up yet.
    ASSERT_TRUE(test::waitUntil([&] { return !coordinator->mainWindowContent().poller().isFetching(); }));
    factory.router.blockSignals(true);
    factory.router.route({ { QStringLiteral("link"), QStringLiteral("approved") },
        { QStringLiteral("request"), QStringLiteral("r-1") } });
    factory.router.blockSignals(false);
    ASSERT_EQ(factory.router.processedMessages().size(), 1u);
    journal.clear();

    test::await(coordinator->logout());

    // The session's state ends before its token does.
    const Journal expected { "close " + kMain, "POST /activity/changeServiceStatus/new",
        "PUT /v1/devices/" + kDeviceId + "/inactive", "session state cleared", "keychain deleteAccessToken",
        "network clearAuthToken", "show " + kWelcome };
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(openWindows(), std::vector<std::string> { kWelcome });
    EXPECT_EQ(coordinator->activeView(), QSTActiveView::welcomeView);
    EXPECT_FALSE(factory.keychainItems.accessToken.has_value());
    EXPECT_FALSE(factory.keyringWrittenOnMainThread);
    EXPECT_EQ(factory.keychainItems.deviceId, kDeviceId);
    EXPECT_EQ(factory.network->authorization(), std::nullopt);
    EXPECT_FALSE(factory.preferencesStore.data(PreferenceKey::onboardingCompleted).has_value());
    EXPECT_FALSE(isObserving());
    EXPECT_TRUE(factory.router.processedMessages().empty());
    EXPECT_FALSE(coordinator->blockerConfigStore().blockerConfig().has_value());
    EXPECT_FALSE(coordinator->safeWallConfigStore().safeWallConfig().has_value());
    // The look for partners' decisions ends with the session.
    EXPECT_FALSE(coordinator->mainWindowContent().poller().isPolling());
}

// The engine keeps no word of the session for the next one to match.
TEST_F(StartupFlow, TheLogOutTakesTheSessionsWordsFromTheEngine)
{
    startSignedIn();
    QSTTimerWindowObserver& engine = coordinator->globalWordsBlockerService().globalWindowObserver();
    engine.stopObserving();
    engine.startObserving({ .blockedKeywords = { WordModel { "w1", "casino" } },
        .isGlobalMonitoringEnabled = true,
        .isGlobalBlockerEnabled = true });
    ASSERT_TRUE(engine.isObserving());

    test::await(coordinator->logout());

    const WindowList none;
    const TickContext tick = engine.tickContext(none, RunningApplication {});
    EXPECT_FALSE(tick.words.blockedKeywords.firstMatchingWord("casino"));
    EXPECT_TRUE(tick.rules.blockedKeywords.empty());
}

TEST_F(StartupFlow, NoRequestOfTheSessionLeavesAfterTheLogOutNorWithoutAToken)
{
    startSignedIn();
    service.respond("POST", "/activity/changeServiceStatus/new", { 200, "{}" });
    service.respond("PUT", "/v1/devices/" + kDeviceId + "/inactive", { 200, "{}" });
    // The person logs out while a refresh of the protection data waits for the service, with
    // reports of the engine queued behind it.
    test::HeldAnswer held(service);
    coordinator->reopenActiveView(PersonRequest::at(1));
    ASSERT_TRUE(test::waitUntil([&] { return held.arrived() >= 1; }));
    QSTActivityService& reports = coordinator->globalWordsBlockerService().globalWindowObserver().activityService();
    reports.addActivity({ .situation = SituationEnum::openApps, .triggerId = "rule-1" });
    reports.addActivity({ .situation = SituationEnum::openApps, .triggerId = "rule-2" });

    // The log-out waits for the reports, which go first, with the session's token.
    QCoro::Task<void> logOut = coordinator->logout();
    ASSERT_TRUE(test::waitUntil([&] { return reports.isLogOutWaiting(); }));
    EXPECT_EQ(openWindows(), std::vector<std::string> { kMain }) << "the window closed before the reports had gone";
    held.release();
    test::await(std::move(logOut));
    EXPECT_TRUE(reports.pendingActivities().empty()) << "the reports were dropped";
    const std::vector<std::string>& started = factory.network->started;
    const auto report = std::find(started.begin(), started.end(), "POST /v1/trigger-statistics/OpenApps");
    const auto event = std::find(started.begin(), started.end(), "POST /activity/changeServiceStatus/new");
    EXPECT_EQ(std::count(started.begin(), started.end(), "POST /v1/trigger-statistics/OpenApps"), 2);
    EXPECT_LT(report, event) << "the log-out went on before the reports";
    const std::vector<std::string> before = factory.network->started;

    // Every poll and retry of the old session is due.
    ASSERT_TRUE(test::waitUntil([&] { return !reports.isProcessing() && reports.pendingActivities().empty(); }));
    test::drainEvents();
    scheduler.advance(std::chrono::minutes(5));
    test::drainEvents();
    ASSERT_EQ(openWindows(), std::vector<std::string> { kWelcome });

    const std::vector<std::string> after(
        factory.network->started.begin() + before.size(), factory.network->started.end());
    EXPECT_TRUE(after.empty()) << "sent after the log-out: " << ::testing::PrintToString(after);
    for (const std::string& request : factory.network->started) {
        EXPECT_EQ(request.find("without a token"), std::string::npos) << request;
    }
    EXPECT_EQ(factory.network->authorization(), std::nullopt);
}

TEST_F(StartupFlow, LogOutEndsAtTheWelcomeWindowWhenTheServiceFailsBothCalls)
{
    startSignedIn();
    service.respond("POST", "/activity/changeServiceStatus/new", { 500, "" });
    service.respond("PUT", "/v1/devices/" + kDeviceId + "/inactive", { 503, "" });

    test::await(coordinator->logout());

    EXPECT_EQ(openWindows(), std::vector<std::string> { kWelcome });
    EXPECT_FALSE(factory.keychainItems.accessToken.has_value());
    EXPECT_EQ(factory.network->authorization(), std::nullopt);
    EXPECT_FALSE(isObserving());

    // Signing in again reuses what was built: no second main coordinator.
    factory.made.clear();
    signIn();
    ASSERT_TRUE(waitForWindows({ kMain }));
    EXPECT_TRUE(test::waitUntil([&] { return isObserving(); }));
    EXPECT_TRUE(factory.made.empty());
}

// ---- protection without the service or the keyring

class OfflineProtection : public StartupFlow {
protected:
    QString keptFolder() const { return factory.folder.filePath(QStringLiteral("usage")); }

    // What the last run's refresh kept: blocking on, and one application rule.
    void keepConfiguration()
    {
        KeptProtectionConfig::Snapshot snapshot;
        snapshot.blockerConfig = decodeJson<TriggerBlockerConfig>(parseJson(kConfigs));
        snapshot.customTriggers = SharedList(decodeJson<std::vector<TriggerBlockModel>>(parseJson(std::string_view(
            R"([{"_id":"kept-1","trigger":{"_id":"w-1","trigger":{"_id":"t-1","name":"Games","appNames":["Steam"],
            "siteUrls":[],"siteUrlAliases":[],"appNameAliases":[]}},"howLong":0,"situation":"openApps",
            "timeframe":"anytime"}])"))));
        ASSERT_TRUE(KeptProtectionConfig(keptFolder()).save(snapshot));
    }

    // The reads of the kept file from now on wait until runHeldRead().
    void holdKeptReads()
    {
        factory.keptReader = [this](const KeptProtectionConfig& kept) {
            return heldReads.hold([file = kept] { return file.read(); });
        };
    }

    // Runs the oldest held read on a thread of its own, as the thread pool would.
    void runHeldRead()
    {
        ASSERT_FALSE(heldReads.empty());
        heldReads.runOldest();
    }

    test::HeldJobs<KeptProtectionConfig::Read> heldReads;

    // After the held read ended: nothing of it reached the store, the engine or the screen.
    void expectNoKeptProtection()
    {
        test::drainEvents();
        BlockerConfigStore& store = coordinator->blockerConfigStore();
        EXPECT_FALSE(store.isRestoringKeptConfiguration());
        EXPECT_FALSE(isObserving());
        EXPECT_TRUE(store.customTriggers().empty());
        EXPECT_FALSE(store.blockerConfig().has_value());
        EXPECT_EQ(openWindows(), std::vector<std::string> { kWelcome });
    }

    // A launch with a stored session and the kept configuration, whose user refresh gets no
    // answer: the window opens from what was kept and the refresh waits for its retry.
    void launchWithTheUserUnanswered()
    {
        ASSERT_NO_FATAL_FAILURE(keepConfiguration());
        storeSession();
        serveUser();
        coordinator->networkClient();
        factory.network->silentPaths = { "/user/info" };
        coordinator->start(nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return coordinator->isRetryScheduled(); }));
    }

    std::vector<std::string> observedRuleIds()
    {
        std::vector<std::string> ids;
        for (const auto& rule :
            coordinator->globalWordsBlockerService().globalWindowObserver().rules().customTriggers) {
            ids.push_back(rule.id);
        }
        return ids;
    }
};

TEST_F(OfflineProtection, WithTheServiceSilentAtLaunchTheKeptConfigurationProtectsUntilARefreshReplacesIt)
{
    ASSERT_NO_FATAL_FAILURE(launchWithTheUserUnanswered());
    // The person is not held at the splash: the window opens from what the last run kept, and its
    // banner says that the service cannot be reached.
    ASSERT_TRUE(waitForWindows({ kMain }));
    EXPECT_EQ(coordinator->activeView(), QSTActiveView::mainView);
    ASSERT_TRUE(banner().has_value());
    EXPECT_EQ(banner()->detail, StartupCoordinator::kUnreachableText);
    // Blocking runs on the kept rules before any answer.
    EXPECT_TRUE(isObserving());
    EXPECT_EQ(observedRuleIds(), std::vector<std::string> { "kept-1" });
    EXPECT_TRUE(coordinator->globalWordsBlockerService().globalWindowObserver().rules().isGlobalBlockerEnabled);
    EXPECT_FALSE(requested("GET", "/user/info"));

    // Still silent: asked again, said once.
    coordinator->mainWindowContent().banner().close();
    scheduler.advance(scheduler.pendingDelays().front());
    ASSERT_TRUE(test::waitUntil([&] { return coordinator->isRetryScheduled(); }));
    EXPECT_FALSE(banner().has_value());

    // The service is back: its configuration replaces the kept one, on disk and in the engine,
    // in the window that is open.
    factory.network->silentPaths.clear();
    scheduler.advance(scheduler.pendingDelays().front());
    ASSERT_TRUE(test::waitUntil([&] { return requested("GET", "/trigger-blocks/user-trigger-blocks"); }));
    ASSERT_TRUE(test::waitUntil([&] { return !coordinator->isRefreshingBehindWindow(); }));
    EXPECT_EQ(openWindows(), std::vector<std::string> { kMain });
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "show " + kMain), 1) << "the window opened once";
    EXPECT_TRUE(isObserving());
    EXPECT_TRUE(observedRuleIds().empty());
    coordinator->keptProtectionConfig().waitForWrites();
    const auto kept = KeptProtectionConfig(keptFolder()).load();
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->customTriggers.empty());
    EXPECT_TRUE(kept->blockerConfig.has_value());
}

TEST_F(OfflineProtection, WithAKeptConfigurationTheWindowOpensAtOnceAndATricklingRefreshFollowsBehindIt)
{
    ASSERT_NO_FATAL_FAILURE(keepConfiguration());
    storeSession();
    test::HeldAnswer held(service, { 200, test::startupUserJson() }); // "/user/info" waits
    trickleConfiguration(true);

    coordinator->start(nullptr);
    ASSERT_TRUE(waitForWindows({ kMain }));
    EXPECT_TRUE(isObserving());
    EXPECT_EQ(observedRuleIds(), std::vector<std::string> { "kept-1" });

    // The user answers, and the protection configuration trickles in behind the window, which
    // shows what was kept meanwhile instead of a spinner.
    held.release();
    ASSERT_TRUE(test::waitUntil([&] { return coordinator->blockerConfigStore().isLoading(); }));
    EXPECT_TRUE(coordinator->isRefreshingBehindWindow());
    HomeTabViewModel& home = coordinator->mainWindowContent().homeTabViewModel();
    EXPECT_FALSE(home.showsSpinner());
    EXPECT_EQ(home.blockerCard()->status(), ControlViewModel::Status::active);
    EXPECT_EQ(openWindows(), std::vector<std::string> { kMain });
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "show " + kMain), 1) << "the window opened once";
    EXPECT_EQ(observedRuleIds(), std::vector<std::string> { "kept-1" });
}

TEST_F(OfflineProtection, AProtectionRefreshWithoutAnAnswerIsABannerOverWhatTheWindowHolds)
{
    ASSERT_NO_FATAL_FAILURE(keepConfiguration());
    storeSession();
    serveUser();
    coordinator->networkClient();
    factory.network->silentPaths = { "/trigger-blocker/configs" };

    coordinator->start(nullptr);
    ASSERT_TRUE(waitForWindows({ kMain }));
    ASSERT_TRUE(test::waitUntil([&] { return banner().has_value(); }));
    EXPECT_EQ(banner()->title, std::optional<std::string>(RefreshFailureBanner::kTitle));
    EXPECT_EQ(banner()->detail, RefreshFailureBanner::kNoAnswerText);
    EXPECT_EQ(banner()->type, BannerType::error);
    // The rest of the data came; blocking stays on with the kept configuration.
    EXPECT_FALSE(coordinator->isRefreshingBehindWindow());
    EXPECT_TRUE(requested("GET", "/trigger-blocks/user-trigger-blocks"));
    EXPECT_TRUE(coordinator->blockerConfigStore().blockerConfig().has_value());
    EXPECT_TRUE(coordinator->globalWordsBlockerService().globalWindowObserver().rules().isGlobalBlockerEnabled);
    EXPECT_FALSE(coordinator->isRetryScheduled());
}

// A session refused while the application was closed: the sign-in window says so in place of the
// window opened from the kept configuration, with the address of the account that the last run
// knew, and the kept protection goes on.
TEST_F(OfflineProtection, ASessionRefusedAtLaunchIsSaidOnTheSignInWindowWhileTheKeptProtectionGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(keepConfiguration());
    storeSession();
    factory.preferencesStore.set(SessionAccount { "u-1", "jane@example.org" }, PreferenceKey::signedInAccount);
    test::HeldAnswer held(service, { 401, errorBody("Unauthorized", 401) }); // "/user/info" waits
    coordinator->start(nullptr);
    ASSERT_TRUE(waitForWindows({ kMain }));
    held.release();
    ASSERT_TRUE(waitForWindows({ kSignIn }));
    EXPECT_EQ(coordinator->activeView(), QSTActiveView::authView);
    EXPECT_NE(std::find(journal.begin(), journal.end(), "show " + kMain), journal.end());
    AuthViewModel* form = coordinator->authCoordinator().authViewModel();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->refusalTitle().toStdString(), AuthViewModel::kRefusalTitle);
    EXPECT_EQ(form->prefilledEmail(), QStringLiteral("jane@example.org"));
    EXPECT_TRUE(isObserving());
    EXPECT_EQ(observedRuleIds(), std::vector<std::string> { "kept-1" });
    EXPECT_EQ(factory.keychainItems.accessToken, std::optional<std::string>("tok-abc")) << "nobody signed out";
}

// The user's refresh at launch gets no answer and waits for its retry, with the window open from
// the kept configuration; meanwhile the service refuses the session to a request the person asked
// for (the Show of the tray). The retry then sends nothing with the refused session, however long
// it waits, and "Sign in again" stays as the person opened it, beside the main window: no splash
// comes back over it and the form is not made anew. Signed in again, the refresh runs once.
TEST_F(OfflineProtection, ARefusalMetWhileTheUsersRefreshWaitsHoldsItsRetryAndLeavesSignInAgainAlone)
{
    ASSERT_NO_FATAL_FAILURE(launchWithTheUserUnanswered());
    ASSERT_TRUE(waitForWindows({ kMain }));

    service.respond("GET", "/trigger-blocker/configs", { 401, errorBody("Unauthorized", 401) });
    coordinator->reopenActiveView(PersonRequest::at(1));
    HomeTabViewModel& home = coordinator->mainWindowContent().homeTabViewModel();
    ASSERT_TRUE(test::waitUntil([&] { return home.level() == HomeTabViewModel::Level::refused; }));
    home.signInAgain();
    ASSERT_TRUE(waitForWindows({ kMain, kSignIn }));
    AuthViewModel* form = coordinator->authCoordinator().authViewModel();

    factory.network->silentPaths.clear();
    service.respond("GET", "/user/info", { 401, errorBody("Unauthorized", 401) });
    const std::size_t sent = factory.network->started.size();
    const std::size_t shown = journal.size();
    for (int retry = 0; retry < 3 && !scheduler.pendingDelays().empty(); ++retry) {
        scheduler.advance(scheduler.pendingDelays().front());
        test::drainEvents();
    }
    EXPECT_EQ(std::count(factory.network->started.begin() + std::ptrdiff_t(sent), factory.network->started.end(),
                  "GET /user/info"),
        0)
        << "the retry went with the refused session";
    service.clearRequests();
    EXPECT_EQ(std::count_if(journal.begin() + std::ptrdiff_t(shown), journal.end(),
                  [](const std::string& line) { return line.starts_with("show "); }),
        0)
        << "a window came over the form";
    EXPECT_EQ(coordinator->authCoordinator().authViewModel(), form) << "the form was made anew";
    EXPECT_EQ(openWindows(), (std::vector<std::string> { kMain, kSignIn }));

    serveUser();
    service.respond("GET", "/trigger-blocker/configs", { 200, kConfigs });
    signIn();
    ASSERT_TRUE(test::waitUntil([&] {
        return !coordinator->isRefreshingBehindWindow() && requested("GET", "/trigger-blocks/user-trigger-blocks");
    }));
    EXPECT_EQ(requestsTo("GET", "/user/info").size(), 1u) << "the refresh ran once";
    EXPECT_EQ(openWindows(), std::vector<std::string> { kMain });
    EXPECT_NE(home.level(), HomeTabViewModel::Level::refused);
}

TEST_F(OfflineProtection, AnUnreadableKeyringIsNoSignOutAndIsReadAgainInTheBackground)
{
    ASSERT_NO_FATAL_FAILURE(keepConfiguration());
    storeSession();
    serveUser();
    factory.keyringUnreadable = true;

    coordinator->start(nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return coordinator->isRetryScheduled(); }));
    EXPECT_EQ(openWindows(), std::vector<std::string> { kSplash });
    EXPECT_EQ(coordinator->splashViewModel().statusText().toStdString(), StartupCoordinator::kKeyringUnreadableText);
    EXPECT_TRUE(test::waitUntil([&] { return isObserving(); }));
    EXPECT_EQ(observedRuleIds(), std::vector<std::string> { "kept-1" });
    EXPECT_FALSE(requested("GET", "/user/info"));
    EXPECT_EQ(factory.keychainItems.accessToken, "tok-abc");

    // Still locked: read again off the main thread, with the same backoff.
    ASSERT_EQ(scheduler.pendingDelays().front().count(), 2000);
    scheduler.advance(scheduler.pendingDelays().front());
    ASSERT_TRUE(test::waitUntil([&] { return coordinator->isRetryScheduled(); }));
    EXPECT_FALSE(factory.lastKeyringReadOnMainThread);
    ASSERT_EQ(scheduler.pendingDelays().front().count(), 4000);
    EXPECT_EQ(openWindows(), std::vector<std::string> { kSplash });

    // Unlocked: the session goes on as usual.
    factory.keyringUnreadable = false;
    scheduler.advance(scheduler.pendingDelays().front());
    ASSERT_TRUE(waitForWindows({ kMain }));
    EXPECT_FALSE(factory.lastKeyringReadOnMainThread);
    EXPECT_TRUE(coordinator->splashViewModel().statusText().isEmpty());
    EXPECT_TRUE(test::waitUntil([&] { return requested("GET", "/user/info"); }));
    EXPECT_TRUE(isObserving());
}

TEST_F(OfflineProtection, AKeyringReadThatThrowsIsAnUnreadableKeyringNotAnEndedProcess)
{
    ASSERT_NO_FATAL_FAILURE(keepConfiguration());
    storeSession();
    serveUser();
    factory.keyringReadThrows = true;
    test::LogCapture log;

    coordinator->start(nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return coordinator->isRetryScheduled(); }));
    EXPECT_EQ(openWindows(), std::vector<std::string> { kSplash });
    EXPECT_EQ(coordinator->splashViewModel().statusText().toStdString(), StartupCoordinator::kKeyringUnreadableText);
    EXPECT_TRUE(log.contains("error|Reading the keyring failed: the secret service's library failed"));
    EXPECT_TRUE(test::waitUntil([&] { return isObserving(); }));
    EXPECT_FALSE(requested("GET", "/user/info"));

    // The next read answers: the session goes on.
    factory.keyringReadThrows = false;
    scheduler.advance(scheduler.pendingDelays().front());
    ASSERT_TRUE(waitForWindows({ kMain }));
    EXPECT_TRUE(test::waitUntil([&] { return requested("GET", "/user/info"); }));
}

TEST_F(OfflineProtection, ALockedKeyringAsksToBeUnlockedMakesNoDeviceIdAndGoesOnOnceUnlocked)
{
    ASSERT_NO_FATAL_FAILURE(keepConfiguration());
    storeSession();
    serveUser();
    // This device has no identifier yet: none may be made while the keyring can't say so.
    factory.keychainItems.deviceId.clear();
    factory.keyringLocked = true;

    coordinator->start(nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return coordinator->isRetryScheduled(); }));
    EXPECT_FALSE(factory.lastKeyringReadOnMainThread);
    EXPECT_EQ(openWindows(), std::vector<std::string> { kSplash });
    EXPECT_EQ(coordinator->splashViewModel().statusText().toStdString(), StartupCoordinator::kKeyringLockedText);
    EXPECT_TRUE(test::waitUntil([&] { return isObserving(); }));
    EXPECT_EQ(observedRuleIds(), std::vector<std::string> { "kept-1" });
    EXPECT_FALSE(requested("GET", "/user/info"));
    EXPECT_TRUE(factory.keychainItems.deviceId.empty());
    ASSERT_TRUE(factory.keyringWatch.isWatched());

    // Word that the keyring may be readable while it is still locked: read again at once, and
    // the wait goes on with the next backoff.
    factory.keyringWatch.fire();
    ASSERT_TRUE(test::waitUntil(
        [&] { return coordinator->isRetryScheduled() && scheduler.pendingDelays().front().count() == 4000; }));
    EXPECT_TRUE(factory.keychainItems.deviceId.empty());
    EXPECT_EQ(coordinator->splashViewModel().statusText().toStdString(), StartupCoordinator::kKeyringLockedText);

    // Unlocked: the session goes on at once, not at the next backoff.
    factory.keyringLocked = false;
    factory.keyringWatch.fire();
    ASSERT_TRUE(waitForWindows({ kMain }));
    EXPECT_FALSE(coordinator->isRetryScheduled());
    EXPECT_FALSE(factory.lastKeyringReadOnMainThread);
    EXPECT_TRUE(coordinator->splashViewModel().statusText().isEmpty());
    EXPECT_EQ(factory.network->authorization(), "Bearer tok-abc");
    // The identifier made once the keyring could say it held none, and every request carries it.
    const std::string made = factory.keychainItems.deviceId;
    EXPECT_EQ(made.size(), 36u) << made;
    EXPECT_EQ(factory.network->getDeviceId(), made);
    // The window opens from the kept configuration; the requests that carry the id follow
    // behind it.
    const auto carried = [&] {
        int count = 0;
        for (const auto& request : service.requests()) {
            count += request.header("device-id").has_value() ? 1 : 0;
        }
        return count;
    };
    EXPECT_TRUE(test::waitUntil([&] { return carried() > 0; }));
    for (const auto& request : service.requests()) {
        if (const auto header = request.header("device-id")) {
            EXPECT_EQ(*header, made) << request.path;
        }
    }
}

// The service's answer to a sign-in as the account `id` (Jane Doe's record under that id), whose
// session is `token`.
test::FakeService::Response signInAnswer(const std::string& id, const std::string& token)
{
    std::string user = test::startupUserJson();
    user.replace(user.find("u-1"), 3, id);
    return test::FakeService::Response { 201,
        R"({"token":{"_id":")" + token + R"(","created":"2024-05-01T10:00:00.000Z","isActive":true,"user":")" + id
            + R"(","validToDate":"2025-05-01T10:00:00.000Z"},"user":)" + user + "}" };
}

// A sign-in's window stays, its form busy, until where the sign-in leads is shown: the main window,
// and then the sign-in window goes; or, while the service can't be reached, the form itself, which
// says so (no splash takes its place) while the refresh is tried again, until the main window
// takes its place.
TEST_F(StartupFlow, ASignInsWindowWaitsBusyUntilWhereTheSignInLeadsIsShown)
{
    coordinator->start(nullptr);
    ASSERT_TRUE(waitForWindows({ kWelcome }));
    service.respond("POST", "/user/sign-in", signInAnswer("u-1", "tok-jane"));
    service.respond("POST", "/activity/changeServiceStatus/new", { 200, "{}" });
    for (const bool reachable : { true, false }) {
        SCOPED_TRACE(reachable ? "the service names the user late" : "the service can't be reached");
        coordinator->authCoordinator().showSignIn();
        AuthViewModel* form = coordinator->authCoordinator().authViewModel();
        ASSERT_NE(form, nullptr);
        if (reachable) {
            test::HeldAnswer held(service, { 200, test::startupUserJson() }); // "/user/info" waits
            form->login(QStringLiteral("jane@example.org"), QStringLiteral("secret"));
            ASSERT_TRUE(test::waitUntil([&] { return held.arrived() == 1; }));
            test::drainEvents();
            EXPECT_TRUE(form->isLoading()) << "the form no longer says that it signs in";
            EXPECT_EQ(openWindows(), std::vector<std::string> { kSignIn });
            held.release();
        } else {
            service.respond("GET", "/user/info", { 503, errorBody("Service unavailable", 503) });
            form->login(QStringLiteral("jane@example.org"), QStringLiteral("secret"));
            ASSERT_TRUE(test::waitUntil([&] { return coordinator->isRetryScheduled(); }));
            EXPECT_FALSE(form->isLoading());
            EXPECT_EQ(form->errorAlert()->title().toStdString(), StartupCoordinator::kUnreachableText);
            EXPECT_EQ(openWindows(), std::vector<std::string> { kSignIn }) << "the form did not stay in its place";
            serveUser();
            scheduler.advance(std::chrono::seconds(2));
        }
        ASSERT_TRUE(waitForWindows({ kMain }));
        EXPECT_FALSE(form->isLoading());
        EXPECT_EQ(coordinator->activeView(), QSTActiveView::mainView);
        test::await(coordinator->logout());
        ASSERT_TRUE(waitForWindows({ kWelcome }));
    }
}

// A launch that finds no token while an account is kept (its session ended without a log-out: the
// token was removed with the keyring's own tools) is a refused session, not a sign-out: the kept
// protection goes on, the sign-in window says so and names the account, and nothing is asked of
// the service. The account is the kept one, or else the report queue's.
class TokenGone : public OfflineProtection {
protected:
    // Jane signs in on `form`: the kept report reaches the service once, with her new session.
    void signInAsJaneAndExpectTheReportOnce(AuthViewModel& form, QSTActivityService& reports)
    {
        serveUser();
        service.respond("POST", "/user/sign-in", signInAnswer("u-1", "tok-jane"));
        test::await(form.signIn(QStringLiteral("jane@example.org"), QStringLiteral("secret")));
        ASSERT_TRUE(test::waitUntil([&] { return reports.pendingActivities().empty() && !reports.isProcessing(); }));
        const auto sent = requestsTo("POST", "/v1/trigger-statistics/OpenApps");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].header("authorization"), std::optional<std::string>("Bearer tok-jane"));
    }

    // A report of Jane's account ("u-1") that the service has not taken yet: the report queue is
    // hers.
    QSTActivityService& keepAReportOfJane()
    {
        QSTActivityService& reports = coordinator->globalWordsBlockerService().globalWindowObserver().activityService();
        reports.setAccount("u-1");
        QSTActivityService::Activity report;
        report.situation = SituationEnum::openApps;
        report.triggerId = "r-1";
        reports.addActivity(report);
        return reports;
    }

    void keepJanesAccount()
    {
        factory.preferencesStore.set(SessionAccount { "u-1", "jane@example.org" }, PreferenceKey::signedInAccount);
    }

    void launchAndExpectARefusedSession(const QString& named)
    {
        ASSERT_NO_FATAL_FAILURE(keepConfiguration());
        coordinator->start(nullptr);
        ASSERT_TRUE(waitForWindows({ kSignIn }));
        EXPECT_TRUE(coordinator->sessionState().isRefused());
        AuthViewModel* form = coordinator->authCoordinator().authViewModel();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->refusalTitle().toStdString(), AuthViewModel::kRefusalTitle);
        EXPECT_EQ(form->prefilledEmail(), named);
        ASSERT_TRUE(test::waitUntil([&] { return isObserving(); }));
        EXPECT_EQ(observedRuleIds(), std::vector<std::string> { "kept-1" });
        EXPECT_EQ(service.requestCount(), 0u);
    }
};

TEST_F(TokenGone, WithTheAccountKeptItIsARefusedSessionNotASignOut)
{
    factory.preferencesStore.set(SessionAccount { "u-1", "jane@example.org" }, PreferenceKey::signedInAccount);
    launchAndExpectARefusedSession(QStringLiteral("jane@example.org"));
}

// Where only the report queue knows the account (an install that ran an earlier version), another
// account's sign-in sends none of the kept reports and drops none; the queue's account delivers
// them, once.
TEST_F(TokenGone, WithOnlyTheReportQueuesAccountItIsARefusedSessionToo)
{
    QSTActivityService& reports = keepAReportOfJane();
    launchAndExpectARefusedSession(QString());

    AuthViewModel* form = coordinator->authCoordinator().authViewModel();
    service.respond("POST", "/user/sign-in", signInAnswer("u-2", "tok-john"));
    test::await(form->signIn(QStringLiteral("john@example.org"), QStringLiteral("secret")));
    EXPECT_EQ(form->errorAlert()->title().toStdString(), AuthViewModel::kOtherAccountUnknownText);
    test::drainEvents();
    EXPECT_TRUE(requestsTo("POST", "/v1/trigger-statistics/OpenApps").empty());
    EXPECT_EQ(reports.pendingActivities().size(), 1u);
    EXPECT_FALSE(factory.keychainItems.accessToken.has_value());
    EXPECT_TRUE(coordinator->sessionState().isRefused());

    form->errorAlert()->dismiss();
    ASSERT_NO_FATAL_FAILURE(signInAsJaneAndExpectTheReportOnce(*form, reports));
}

// The kept account signs in again and its token waits for the keyring (which asks to be unlocked
// first), with a report kept. "Show" meanwhile brings that sign-in's form back, busy; another
// account's sign-in (as from another form) is refused although the new session is no longer the
// refused one; once the keyring answers, the kept report goes with the kept account's new session,
// and nothing goes with the other account's.
TEST_F(TokenGone, ShowWhileTheKeptAccountsSignInWaitsForTheKeyringLetsNoOtherAccountIn)
{
    keepJanesAccount();
    QSTActivityService& reports = keepAReportOfJane();
    launchAndExpectARefusedSession(QStringLiteral("jane@example.org"));
    const auto signInWindow = [&] {
        return std::find_if(factory.windows.begin(), factory.windows.end(),
            [](const auto& window) { return window->open && window->page.title.toStdString() == kSignIn; });
    };
    ASSERT_NE(signInWindow(), factory.windows.end());
    const std::shared_ptr<test::WindowRecord> window = *signInWindow();
    const int shows = window->shows;

    test::HeldKeychainSave held(factory.keychainItems);
    serveUser();
    service.respond("POST", "/user/sign-in", signInAnswer("u-1", "tok-jane"));
    AuthViewModel* form = coordinator->authCoordinator().authViewModel();
    form->login(QStringLiteral("jane@example.org"), QStringLiteral("secret"));
    ASSERT_TRUE(test::waitUntil([&] { return held.arrived() == 1; }));
    ASSERT_FALSE(coordinator->sessionState().isRefused()) << "the new session is not the refused one";

    coordinator->reopenActiveView(PersonRequest::at(1));
    EXPECT_EQ(coordinator->authCoordinator().authViewModel(), form) << "a fresh form";
    EXPECT_TRUE(form->isLoading());
    EXPECT_EQ(window->shows, shows);
    EXPECT_EQ(window->raises, 1);
    EXPECT_EQ(openWindows(), std::vector<std::string> { kSignIn });

    service.respond("POST", "/user/sign-in", signInAnswer("u-2", "tok-john"));
    EXPECT_THROW(
        test::await(coordinator->authenticationRepository().signIn("john@example.org", "secret", false)), SessionError);

    held.release();
    ASSERT_TRUE(waitForWindows({ kMain }));
    ASSERT_TRUE(test::waitUntil([&] { return reports.pendingActivities().empty() && !reports.isProcessing(); }));
    const auto sent = requestsTo("POST", "/v1/trigger-statistics/OpenApps");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("authorization"), std::optional<std::string>("Bearer tok-jane"));
    for (const auto& request : service.requests()) {
        EXPECT_NE(request.header("authorization"), std::optional<std::string>("Bearer tok-john")) << request.path;
    }
    EXPECT_EQ(factory.keychainItems.accessToken, std::optional<std::string>("tok-jane"));
    EXPECT_EQ(coordinator->sessionState().confirmedAccountId(), std::optional<std::string>("u-1"));
}

// John Doe's user record, another account than the kept one (Jane's, "u-1").
std::string johnsRecord()
{
    std::string john = test::startupUserJson();
    john.replace(john.find("u-1"), 3, "u-2");
    john.replace(john.find("jane@example.org"), 16, "john@example.org");
    return john;
}

// A stored session that the service names as another account's than the one this data folder
// keeps (an earlier version kept one session for every data folder, or it was put in the keyring by
// hand): it is not this folder's. The window opens from the kept configuration while the answer
// comes; then nothing of the other account is taken in (the current user, the kept account, its
// decisions, its protection data), no report goes and none is dropped, nothing more goes with that
// session, and the sign-in window says that the kept account's session was refused and names it.
// The kept account signs in again, and the kept report goes once, with its own session.
TEST_F(TokenGone, AStoredSessionOfAnotherAccountIsTheKeptAccountsRefusedSession)
{
    keepJanesAccount();
    QSTActivityService& reports = keepAReportOfJane();
    ASSERT_NO_FATAL_FAILURE(keepConfiguration());
    factory.keychainItems.accessToken = "tok-john";
    test::HeldAnswer held(service, { 200, johnsRecord() }); // "/user/info" waits
    coordinator->start(nullptr);
    ASSERT_TRUE(waitForWindows({ kMain }));
    held.release();

    ASSERT_TRUE(waitForWindows({ kSignIn }));
    EXPECT_TRUE(coordinator->sessionState().isRefused());
    AuthViewModel* form = coordinator->authCoordinator().authViewModel();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->refusalTitle().toStdString(), AuthViewModel::kRefusalTitle);
    EXPECT_EQ(form->prefilledEmail(), QStringLiteral("jane@example.org"));
    EXPECT_EQ(coordinator->sessionState().account(), (SessionAccount { "u-1", "jane@example.org" }));
    EXPECT_FALSE(coordinator->userRepository().getCurrentUser().has_value());
    EXPECT_TRUE(isObserving());
    EXPECT_EQ(observedRuleIds(), std::vector<std::string> { "kept-1" });
    EXPECT_EQ(reports.pendingActivities().size(), 1u);
    EXPECT_EQ(coordinator->networkClient().authSession(), 0u) << "the other account's session is still held";
    test::drainEvents();
    for (const auto& request : service.requests()) {
        EXPECT_EQ(request.path, "/user/info") << request.method << " " << request.path << " went with its session";
    }

    service.setHandler({});
    ASSERT_NO_FATAL_FAILURE(signInAsJaneAndExpectTheReportOnce(*form, reports));
    EXPECT_EQ(factory.keychainItems.accessToken, std::optional<std::string>("tok-jane"));
    for (const auto& request : service.requests()) {
        if (request.path != "/user/info") {
            EXPECT_NE(request.header("authorization"), std::optional<std::string>("Bearer tok-john")) << request.path;
        }
    }
}

// The same with the service away at launch: the stored session waits for the service to name its
// account, the kept protection runs, and nothing but the user's refresh goes with the session
// meanwhile (neither the decisions' poll nor a report). Once the service answers, naming another
// account, the kept account's session is refused.
TEST_F(TokenGone, AStoredSessionNamedAnotherAccountsOnceTheServiceAnswersIsRefusedThen)
{
    keepJanesAccount();
    QSTActivityService& reports = keepAReportOfJane();
    ASSERT_NO_FATAL_FAILURE(launchWithTheUserUnanswered());
    ASSERT_TRUE(waitForWindows({ kMain }));
    ASSERT_TRUE(test::waitUntil([&] { return isObserving(); }));
    scheduler.advance(RestrictRequestPoller::kInterval);
    test::drainEvents();
    EXPECT_TRUE(requestsTo("GET", "/requests").empty()) << "the decisions were looked for with the session";
    EXPECT_TRUE(requestsTo("POST", "/v1/trigger-statistics/OpenApps").empty());

    service.respond("GET", "/user/info", { 200, johnsRecord() });
    factory.network->silentPaths.clear();
    scheduler.advance(scheduler.pendingDelays().front());
    ASSERT_TRUE(waitForWindows({ kSignIn }));
    EXPECT_TRUE(coordinator->sessionState().isRefused());
    EXPECT_EQ(coordinator->authCoordinator().authViewModel()->prefilledEmail(), QStringLiteral("jane@example.org"));
    EXPECT_TRUE(isObserving());
    EXPECT_EQ(reports.pendingActivities().size(), 1u);
    EXPECT_FALSE(coordinator->isRetryScheduled());
    for (const auto& request : service.requests()) {
        EXPECT_EQ(request.path, "/user/info") << request.method << " " << request.path << " went with the session";
    }
}

// Until the service has named the kept account for the stored session, "Show" and a refresh of the
// protection store (the home tab's "Retry") send nothing with it: they wait. Named the kept
// account, what they asked for goes; named another, it never goes.
class NamedLater : public TokenGone, public ::testing::WithParamInterface<bool> { };

TEST_P(NamedLater, WhatIsAskedForBeforeTheKeptAccountIsNamedWaitsForIt)
{
    const bool kept = GetParam();
    keepJanesAccount();
    ASSERT_NO_FATAL_FAILURE(launchWithTheUserUnanswered());
    ASSERT_TRUE(waitForWindows({ kMain }));
    EXPECT_TRUE(coordinator->networkClient().isSessionHeld());
    service.clearRequests();
    coordinator->reopenActiveView(PersonRequest());
    auto retried = coordinator->blockerConfigStore().fetchConfig();
    test::drainEvents();
    EXPECT_TRUE(service.requests().empty()) << service.requests().front().path << " went before the account was named";

    service.respond("GET", "/user/info", { 200, kept ? test::startupUserJson() : johnsRecord() });
    factory.network->silentPaths.clear();
    scheduler.advance(StartupCoordinator::kFirstRetryDelay);
    if (!kept) {
        ASSERT_TRUE(waitForWindows({ kSignIn }));
        test::drainEvents();
        for (const auto& request : service.requests()) {
            EXPECT_EQ(request.path, "/user/info") << request.method << " " << request.path << " went with the session";
        }
        return;
    }
    // The held requests and the start's own refresh: the configuration three times.
    ASSERT_TRUE(test::waitUntil([&] { return requestsTo("GET", "/trigger-blocker/configs").size() >= 3; }));
    EXPECT_FALSE(coordinator->networkClient().isSessionHeld());
    for (const auto& request : service.requests()) {
        EXPECT_EQ(request.header("authorization"), std::optional<std::string>("Bearer tok-abc")) << request.path;
    }
}

INSTANTIATE_TEST_SUITE_P(StartupCoordinator, NamedLater, ::testing::Bool(),
    [](const auto& info) { return std::string(info.param ? "KeptAccount" : "AnotherAccount"); });

// The first refresh of a stored session answered with a record whose id names no account (empty,
// or not shaped as the service's ids), on a new data folder and on one that keeps the account: the
// answer can't be read, as when the service is out of reach. No account is taken or kept from it,
// the session is neither refused nor used for anything else, and the refresh is tried again; the
// next answer, naming the account, goes on as that account.
struct UnnamedAccount {
    const char* name;
    const char* id;
    bool kept;
};

class FirstRefreshNamesNoAccount : public OfflineProtection, public ::testing::WithParamInterface<UnnamedAccount> { };

TEST_P(FirstRefreshNamesNoAccount, IsAnUnreadableAnswerAndTheNextOneNamesTheAccount)
{
    const UnnamedAccount& answer = GetParam();
    storeSession();
    if (answer.kept) {
        ASSERT_NO_FATAL_FAILURE(keepConfiguration());
        factory.preferencesStore.set(SessionAccount { "u-1", "jane@example.org" }, PreferenceKey::signedInAccount);
    }
    serveUser();
    std::string record = test::startupUserJson();
    record.replace(record.find(R"("u-1")"), 5, std::string("\"") + answer.id + "\"");
    service.respondOnce("GET", "/user/info", { 200, record });

    coordinator->start(nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return coordinator->isRetryScheduled(); }))
        << "the answer was not taken for the service out of reach";
    test::drainEvents();
    EXPECT_FALSE(coordinator->sessionState().isRefused());
    EXPECT_FALSE(coordinator->sessionState().confirmedAccountId().has_value());
    EXPECT_EQ(
        coordinator->sessionState().keptAccountId(), answer.kept ? std::optional<std::string>("u-1") : std::nullopt);
    EXPECT_FALSE(coordinator->userRepository().getCurrentUser().has_value());
    EXPECT_EQ(factory.keychainItems.accessToken, std::optional<std::string>("tok-abc"));
    for (const auto& request : service.requests()) {
        EXPECT_EQ(request.path, "/user/info") << request.method << " " << request.path << " went with the session";
    }

    scheduler.advance(StartupCoordinator::kFirstRetryDelay);
    ASSERT_TRUE(waitForWindows({ kMain }));
    ASSERT_TRUE(test::waitUntil([&] { return coordinator->sessionState().confirmedAccountId().has_value(); }));
    EXPECT_EQ(coordinator->sessionState().confirmedAccountId(), std::optional<std::string>("u-1"));
    EXPECT_EQ(coordinator->sessionState().keptAccountId(), std::optional<std::string>("u-1"));
    EXPECT_FALSE(coordinator->sessionState().isRefused());
}

INSTANTIATE_TEST_SUITE_P(StartupCoordinator, FirstRefreshNamesNoAccount,
    ::testing::Values(UnnamedAccount { "EmptyIdNewFolder", "", false },
        UnnamedAccount { "MalformedIdNewFolder", "u 1/..", false }, UnnamedAccount { "EmptyIdKeptFolder", "", true },
        UnnamedAccount { "MalformedIdKeptFolder", "u 1/..", true }),
    [](const auto& info) { return std::string(info.param.name); });

// With no account kept, two sign-ins cross (the first one's token waits for the keyring while the
// second one installs its session): the first one's end confirms the account that the service
// named for the session held now, never its own account for the other's session.
TEST_F(StartupFlow, ASignInsEndConfirmsNoAccountForASessionItWasNotNamedFor)
{
    coordinator->start(nullptr);
    ASSERT_TRUE(waitForWindows({ kWelcome }));
    // The refresh that follows the sign-in gets no user: only the sign-in names the account.
    service.respond("GET", "/user/info", { 500, errorBody("Internal server error", 500) });
    test::HeldKeychainSave held(factory.keychainItems);
    coordinator->authCoordinator().showSignIn();
    AuthViewModel* form = coordinator->authCoordinator().authViewModel();
    service.respond("POST", "/user/sign-in", signInAnswer("u-1", "tok-jane"));
    form->login(QStringLiteral("jane@example.org"), QStringLiteral("secret"));
    ASSERT_TRUE(test::waitUntil([&] { return held.arrived() == 1; }));

    service.respond("POST", "/user/sign-in", signInAnswer("u-2", "tok-john"));
    auto second = coordinator->authenticationRepository().signIn("john@example.org", "secret", false);
    // Its session is installed; its token waits behind the first one's (the keychain is written
    // one save at a time).
    ASSERT_TRUE(test::waitUntil([&] {
        const auto last = coordinator->authenticationRepository().lastSignIn();
        return last && last->user.id == "u-2";
    }));

    held.releaseOne();
    ASSERT_TRUE(test::waitUntil([&] { return !form->isLoading(); }));
    EXPECT_EQ(coordinator->sessionState().confirmedAccountId(), std::optional<std::string>("u-2"));
    EXPECT_NE(coordinator->sessionState().account(), (SessionAccount { "u-1", "jane@example.org" }));
    held.release();
    test::await(std::move(second));
}

TEST_F(OfflineProtection, AKeyringThatAnswersWithNoSessionEndsAtTheWelcomeWindowWithoutObservation)
{
    ASSERT_NO_FATAL_FAILURE(keepConfiguration());
    factory.keyringUnreadable = true;
    coordinator->start(nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return coordinator->isRetryScheduled(); }));
    ASSERT_TRUE(test::waitUntil([&] { return isObserving(); }));

    factory.keyringUnreadable = false;
    scheduler.advance(scheduler.pendingDelays().front());
    ASSERT_TRUE(waitForWindows({ kWelcome }));
    EXPECT_FALSE(isObserving());
    EXPECT_FALSE(coordinator->isRetryScheduled());
    EXPECT_FALSE(requested("GET", "/user/info"));
}

TEST_F(OfflineProtection, LogOutForgetsTheKeptConfiguration)
{
    startSignedIn();
    const QString file = KeptProtectionConfig(keptFolder()).filePath();
    coordinator->keptProtectionConfig().waitForWrites();
    ASSERT_TRUE(QFile::exists(file));
    test::await(coordinator->logout());
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(OfflineProtection, TheKeptFileIsReadWhileTheMainThreadGoesOnAndTheWindowOpensFromItOnceRead)
{
    ASSERT_NO_FATAL_FAILURE(keepConfiguration());
    storeSession();
    test::HeldAnswer held(service, { 200, test::startupUserJson() }); // "/user/info" waits
    holdKeptReads();

    coordinator->start(nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return heldReads.size() == 1 && held.arrived() == 1; }));
    // The flow went on to the service while the file waits to be read: the splash is up and
    // nothing observes yet.
    EXPECT_EQ(openWindows(), std::vector<std::string> { kSplash });
    EXPECT_FALSE(isObserving());

    runHeldRead();
    ASSERT_TRUE(waitForWindows({ kMain }));
    EXPECT_TRUE(isObserving());
    EXPECT_EQ(observedRuleIds(), std::vector<std::string> { "kept-1" });
}

TEST_F(OfflineProtection, AServiceAnswerThatComesBeforeTheKeptReadEndsIsNotReplacedByIt)
{
    ASSERT_NO_FATAL_FAILURE(keepConfiguration());
    storeSession();
    serveUser();
    holdKeptReads();

    // The service answers everything (no rules) while the file waits to be read.
    coordinator->start(nullptr);
    ASSERT_TRUE(waitForWindows({ kMain }));
    ASSERT_TRUE(
        test::waitUntil([&] { return requested("GET", "/intervention") && !coordinator->isRefreshingBehindWindow(); }));
    ASSERT_TRUE(test::waitUntil([&] { return isObserving(); }));
    EXPECT_TRUE(observedRuleIds().empty());

    runHeldRead();
    ASSERT_TRUE(test::waitUntil([&] { return !coordinator->blockerConfigStore().isRestoringKeptConfiguration(); }));
    test::drainEvents();
    EXPECT_TRUE(isObserving());
    EXPECT_TRUE(observedRuleIds().empty()) << "the kept rule came back over the service's answer";
    EXPECT_TRUE(coordinator->blockerConfigStore().customTriggers().empty());
    coordinator->keptProtectionConfig().waitForWrites();
    const auto kept = KeptProtectionConfig(keptFolder()).load();
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->customTriggers.empty());
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "show " + kMain), 1) << "the window opened once";
}

TEST_F(OfflineProtection, AKeptReadThatEndsAfterALogOutProtectsNothing)
{
    ASSERT_NO_FATAL_FAILURE(keepConfiguration());
    holdKeptReads();
    storeSession();
    serveUser();
    coordinator->networkClient();
    factory.network->silentPaths = { "/user/info" };
    coordinator->start(nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return coordinator->isRetryScheduled() && heldReads.size() == 1; }));
    // The file is read whole; the log-out comes before the main thread takes what was read.
    runHeldRead();
    test::await(coordinator->logout());
    ASSERT_TRUE(waitForWindows({ kWelcome }));
    expectNoKeptProtection();
}

TEST_F(OfflineProtection, AKeptReadThatEndsAfterTheKeyringSaidThereIsNoSessionProtectsNothing)
{
    ASSERT_NO_FATAL_FAILURE(keepConfiguration());
    holdKeptReads();
    factory.keyringUnreadable = true;
    coordinator->start(nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return coordinator->isRetryScheduled() && heldReads.size() == 1; }));
    factory.keyringUnreadable = false;
    scheduler.advance(scheduler.pendingDelays().front());
    ASSERT_TRUE(waitForWindows({ kWelcome }));

    runHeldRead();
    expectNoKeptProtection();
}

TEST_F(OfflineProtection, ACoordinatorGoneBeforeTheKeptReadEndsIsNotTouched)
{
    ASSERT_NO_FATAL_FAILURE(keepConfiguration());
    storeSession();
    test::HeldAnswer held(service, { 200, test::startupUserJson() }); // "/user/info" waits
    holdKeptReads();
    coordinator->start(nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return heldReads.size() == 1; }));

    coordinator.reset();
    held.release();
    runHeldRead();
    test::drainEvents();
    EXPECT_TRUE(KeptProtectionConfig(keptFolder()).load().has_value());
}

} // namespace
} // namespace qst
