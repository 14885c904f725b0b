#pragma once

#include "QSTNetwork/KeychainRepositoryProtocol.h"
#include "QSTShared/RetryBackoff.h"
#include "QSTShared/Scheduler.h"
#include "QSTToolKit/PersonRequest.h"
#include "QSTToolKit/TKBanner/TKBannerData.h"
#include "Quellstay/Shell/QSTActiveView.h"
#include "Quellstay/Shell/StartupServices.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSize>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qst {

class ActivityRepositoryProtocol;
class AppUsageStatsStore;
class AuthCoordinator;
class AuthenticationRepositoryProtocol;
class BlockActionNavigationFlow;
class AddCustomRuleViewModel;
class BlockTabViewModel;
class BlockerTabNavigationFlow;
class RuleWizardController;
class BlockerConfigStore;
class BlockerRepositoryProtocol;
class ConfigureSafeWallViewModel;
class DevicesRepositoryProtocol;
class GlobalWordsBlockerService;
class KeptProtectionConfig;
class MainCoordinator;
class MainWindowContent;
class NetworkClientProtocol;
class ObservationRestarter;
class PermissionStore;
class QSTStatusBarManager;
class RemoteNotificationRegistrar;
class SafeWallActionCatalog;
class SafeWallConfigStore;
class SafeWallRepositoryProtocol;
class SafeWallWaitService;
class SessionScopedState;
class SplashPlayer;
class SplashViewModel;
class StartupFactory;
class TriggerBlocksRepositoryProtocol;
class Updater;
class UserRepositoryProtocol;
class WindowHost;
struct User;
class YouTabModels;

// The composition root and the top-level flow of the application.
//
// Its services (the one network client, every repository, store, service and coordinator) live in
// one StartupServices that the factory builds, each made there on first use, exactly once; the
// coordinator routes to them. Log-out empties what they hold and rebuilds none.
//
// The flow: once the splash clip plays (or start-up goes on without it) start() opens the splash
// window and the tray icon and runs the launch checks: the installed-applications scan, the
// Automation check and the restore of a stored session. With a session the user is refreshed and
// routed by onboarding progress: a user at "OnboardingProgress.home" gets the protection data
// and the main coordinator's window; everyone else gets the welcome window. A session that the
// service refuses gets the sign-in window, which says so, while the kept protection goes on (the
// refusal is the session state's, which every road that sends with the session follows). A keyring
// that holds no session while an account is kept (no log-out ended it) is such a refused session
// too, not a sign-out. After a sign-in, the account that its answer names is confirmed for the new
// session before anything held for the account goes. A service
// that cannot be reached keeps the session and the splash, with one line saying so, and is asked
// again after 2 s, then after twice as long each time, up to 60 s. The flow never ends without a
// window on screen.
//
// Protection does not wait for the service: with a stored session, observation starts from the
// protection configuration that the last refresh kept on disk as soon as it is read (off the main
// thread, so that a large one holds nothing up), and each refresh replaces it; a refresh that
// ends first wins over it. Nor does the person: with a kept configuration the main coordinator's
// window opens from it once it is read, before the user is refreshed; without one it opens as soon as the user is, and
// the splash says meanwhile that protection waits for the service. Either way the protection data is fetched behind the
// open window, whose banner says so when the service does not answer (a service that cannot be reached is asked again
// with the backoff below; the protection store asks again for a configuration that did not come, with a backoff of its
// own, and protection starts when it arrives). Log-out forgets the kept configuration.
//
// The keyring (this device's identifier, made there only when the keyring is readable and holds
// none, then the stored session) is always read on a worker thread. A keyring that cannot be read
// is no sign-out: the splash says that it is locked and asks to unlock it (or that it can't be
// read, when its service does not answer), observation runs from the kept configuration, and
// the keyring is read again as soon as it may have become readable (unlocked, its service back),
// or else with the same backoff.
//
// Main thread only.
class StartupCoordinator : public QObject {
    Q_OBJECT
public:
    static constexpr QSize kSplashSize { 720, 533 };
    static constexpr const char* kSplashTitle = "Quellstay is starting";
    static constexpr const char* kUnreachableText = "Quellstay can’t reach its service. Trying again…";
    static constexpr const char* kKeyringUnreadableText = "Quellstay can’t read the keyring. Trying again…";
    // On the splash while a launch without a kept configuration waits for the service.
    static constexpr const char* kWaitingForServiceText = "Protection starts as soon as Quellstay’s service answers…";
    static constexpr const char* kKeyringLockedText = "Your keyring is locked. Unlock it so that Quellstay can go on.";
    // The main window's banner after a sign-in that the keyring did not keep.
    static constexpr const char* kSessionNotKeptText
        = "Quellstay couldn’t save your sign-in in the keyring, so you’ll need to sign in again the next time it "
          "starts.";
    static constexpr std::chrono::milliseconds kFirstRetryDelay = RetryBackoff::kFirstDelay;
    static constexpr std::chrono::milliseconds kMaximumRetryDelay = RetryBackoff::kMaximumDelay;

    // `factory` must outlive the coordinator. The services with their network client and the
    // splash view model are made at once; everything else when first read.
    explicit StartupCoordinator(
        StartupFactory& factory, Scheduler& scheduler = Scheduler::main(), QObject* parent = nullptr);
    ~StartupCoordinator() override;

    QSTActiveView activeView() const { return activeView_; }
    void setActiveView(QSTActiveView view);

    // The services, built and owned by one StartupServices; each call routes to it.
    StartupServices& services() { return *services_; }
    NetworkClientProtocol& networkClient() { return services_->networkClient(); }
    SessionState& sessionState() { return services_->sessionState(); }
    KeychainRepositoryProtocol& keychainRepository() { return services_->keychainRepository(); }
    UserRepositoryProtocol& userRepository() { return services_->userRepository(); }
    AuthenticationRepositoryProtocol& authenticationRepository() { return services_->authenticationRepository(); }
    ActivityRepositoryProtocol& activityRepository() { return services_->activityRepository(); }
    BlockerRepositoryProtocol& blockerRepository() { return services_->blockerRepository(); }
    TriggerBlocksRepositoryProtocol& triggersBlocksRepository() { return services_->triggersBlocksRepository(); }
    SafeWallRepositoryProtocol& safeWallRepository() { return services_->safeWallRepository(); }
    DevicesRepositoryProtocol& devicesRepository() { return services_->devicesRepository(); }
    BlockerConfigStore& blockerConfigStore() { return services_->blockerConfigStore(); }
    SafeWallConfigStore& safeWallConfigStore() { return services_->safeWallConfigStore(); }
    PermissionStore& permissionStore() { return services_->permissionStore(); }
    AppUsageStatsStore& appUsageStatsStore() { return services_->appUsageStatsStore(); }
    // The protection configuration kept beside the usage history.
    KeptProtectionConfig& keptProtectionConfig() { return services_->keptProtectionConfig(); }
    AuthCoordinator& authCoordinator() { return services_->authCoordinator(); }
    MainCoordinator& mainCoordinator() { return services_->mainCoordinator(); }
    // The main window's view models and page; its decisions and its poll are session state.
    MainWindowContent& mainWindowContent() { return services_->mainWindowContent(); }
    RemoteNotificationRegistrar& remoteNotificationRegistrar() { return services_->remoteNotificationRegistrar(); }
    GlobalWordsBlockerService& globalWordsBlockerService() { return services_->globalWordsBlockerService(); }
    // Keeps the engine on the protection store from when it is first read.
    ObservationRestarter& observationRestarter() { return services_->observationRestarter(); }
    ConfigureSafeWallViewModel& configureSafeWallViewModel() { return services_->configureSafeWallViewModel(); }
    BlockActionNavigationFlow& blockActionNavigationFlow() { return services_->blockActionNavigationFlow(); }
    // The guarded actions that a Safe Wall wait can keep across restarts, by kind.
    SafeWallActionCatalog& safeWallActionCatalog() { return services_->safeWallActionCatalog(); }
    // The Safe Wall's waits; those kept by an earlier run are taken up once the signed-in user's
    // stores are filled, and log-out cancels them all.
    SafeWallWaitService& safeWallWaitService() { return services_->safeWallWaitService(); }
    // The "Block & Monitor" tab's view model; the home tab's play and stop run through it.
    BlockTabViewModel& blockTabViewModel() { return services_->blockTabViewModel(); }
    // The tab's pages: their path, the rule wizard's state and its page actions.
    BlockerTabNavigationFlow& blockerTabNavigationFlow() { return services_->blockerTabNavigationFlow(); }
    AddCustomRuleViewModel& addCustomRuleViewModel() { return services_->addCustomRuleViewModel(); }
    RuleWizardController& ruleWizardController() { return services_->ruleWizardController(); }
    // The "You" tab's models: the About menu, the devices, the partners list.
    YouTabModels& youTabModels() { return services_->youTabModels(); }
    SplashViewModel& splashViewModel() { return *splashViewModel_; }
    // None until start().
    QSTStatusBarManager* statusBarManager() const { return statusBarManager_.get(); }
    // The splash window; none until shown.
    WindowHost* splashWindow() const { return window_.get(); }

    // The updater behind "Check for updates..." (the application delegate's; not owned).
    void setUpdater(Updater* updater) { updater_ = updater; }
    // State of the signed-in session that log-out clears (not owned; must outlive the coordinator).
    void addSessionState(SessionScopedState& state) { services_->addSessionState(state); }

    // The splash clip plays (`player`, unused), or start-up goes on without it: the splash
    // window, then (each at a turn of the event loop of its own) the tray icon and the launch
    // checks in a task of their own. Returns at once.
    void start(SplashPlayer* player);

    // The application quits: the start's steps still to come (the splash window, the launch
    // checks, the first window) do not run, nor does any later flow of the coordinator.
    void stopStarting();
    // Whether the application is quitting (stopStarting()) or the coordinator going.
    bool isClosing() const { return closing_; }
    void showSplashWindow();
    QCoro::Task<void> runLaunchChecks();
    // Runs the start's steps one per turn of the event loop, so that a quit asked for meanwhile
    // is heard between two of them, and stops the rest (stopStarting()).
    void runStartSteps(std::deque<std::function<void()>> steps);
    void runNextStartStep();
    // Refreshes the user and routes; after a sign-in too, whose request (`asked`: the person's,
    // when they signed in) the window it leads to answers. Never fails.
    QCoro::Task<void> refreshUserAndStartFlow(PersonRequest asked = {});
    // "Show": brings back the window of the active screen, as the person's request `asked`.
    void reopenActiveView(const PersonRequest& asked);
    // "Check for updates...".
    void checkForUpdates();
    void closeSplashWindow();
    // Signs out (after an approved log-out request) and ends at the welcome window: first the
    // activity reports that the service has not taken go, with this session (the log-out waits for
    // them, as long as that takes, and the main window says so). Never fails.
    QCoro::Task<void> logout();
    // The log-out request of the main window: starts logout() in a task of its own.
    std::function<void()> logoutAction();

    // Whether a refresh or a keyring read waits for its next attempt after the service or the
    // keyring could not be reached.
    bool isRetryScheduled() const { return retryToken_ != 0; }
    // Whether the start-up's fetch of the protection data runs behind the open window.
    bool isRefreshingBehindWindow() const { return refreshingBehindWindow_; }

private:
    using AccessTokenRead = KeychainRepositoryProtocol::AccessTokenRead;

    StartupServices::Hooks makeHooks();
    // Routes by what the keyring gave: a session goes on to the refresh, no session to the
    // welcome window, a locked or unreadable keyring to protection from the kept configuration
    // and a later read.
    QCoro::Task<void> continueWithStoredSession(AccessTokenRead stored);
    // On a worker thread: establishes the device identifier (handing it to the network client),
    // then reads the access token. Locked or unreadable when the device identifier can't be had.
    QCoro::Task<AccessTokenRead> readKeyring();
    // Reads the keyring again, then goes on as at launch.
    QCoro::Task<void> readKeyringAgain();
    void waitForKeyring(bool locked);
    // The keyring may have become readable: while start-up waits for it, it is read at once.
    void keyringMayBeReadable();
    // Starts observation from the kept configuration, once, before the service has answered.
    // Starts protection from the kept configuration, read off the main thread.
    void protectFromKeptConfiguration();
    void keptConfigurationRead(bool restored);
    void restoreUsageHistory();
    // The Safe Wall configuration, then the protection configuration; false when the service gave
    // no protection configuration (the store keeps what it held).
    QCoro::Task<bool> refreshStores();
    // The start-up's refresh of the stores behind the open window; a failure goes to its banner.
    QCoro::Task<void> refreshStoresBehindWindow();
    // Whether the main coordinator's window (main or permissions) is the active screen.
    bool isMainWindowUp() const;
    // The windows of the flow, for `asked` (WindowHost::show).
    void openMainWindow(const PersonRequest& asked = {});
    // The main window is shown: the window of a sign-in that waited for it goes.
    void signInLedOn();
    void showBanner(TKBannerData data);
    void showWelcomeAfterSplash(const PersonRequest& asked = {});
    // The service refuses the stored session: the sign-in window says so, in place of the
    // splash and of a main window opened from the kept configuration.
    void showSignInAfterRefusal(const PersonRequest& asked = {});
    // The service named another account for `authSession`, the session read from the keyring,
    // than the one this data folder keeps: while that session is held, it goes, and the kept
    // account's session is refused as when its token is gone.
    void refuseForeignSession(std::uint64_t authSession, const PersonRequest& asked = {});
    void scheduleRetry(std::function<void()> attempt);
    void cancelRetry();
    void startFlowTask(const PersonRequest& asked = {});
    // The user's refresh again, after a failure to reach the service; while the session is refused,
    // once the refusal ends.
    void retryFlow();
    // After a sign-in: the account that the last sign-in's answer named, for the session that
    // sign-in installed.
    void confirmSignedInAccount();
    // The service named `user` as the account of `authSession` (the network client's session):
    // while that session is held, the account is confirmed for it and the engine's reports held
    // for it go; for a session no longer held, nothing changes.
    void confirmSessionAccount(const User& user, std::uint64_t authSession);
    // The service named the expected account for `authSession`: when it is an earlier version's
    // session read from the keyring, the data folder takes it as its own (off the main thread).
    void takeUnmarkedSession(std::uint64_t authSession);
    // Whether a task begun in `session` should stop: the coordinator is going, or a log-out has
    // ended that session since.
    bool isOver(std::uint64_t session) const;

    StartupFactory& factory_;
    Scheduler& scheduler_;
    // Set while the coordinator is being destroyed: a task that resumes then goes no further.
    bool closing_ = false;
    // The start's steps still to come, and the timer that takes the next at the next turn.
    std::deque<std::function<void()>> startSteps_;
    QTimer startStepTimer_;
    // Counts the log-outs: a refresh that began in an earlier session goes no further.
    std::uint64_t session_ = 0;
    QSTActiveView activeView_ = QSTActiveView::splashView;
    std::unique_ptr<WindowHost> window_;
    std::unique_ptr<StartupServices> services_;
    std::unique_ptr<QSTStatusBarManager> statusBarManager_;
    std::unique_ptr<SplashViewModel> splashViewModel_;

    Updater* updater_ = nullptr;
    Scheduler::Token retryToken_ = 0;
    RetryBackoff backoff_;
    // The user's refresh came due while the session was refused: it runs when the refusal ends.
    bool flowWaitsForSession_ = false;
    bool flowWaitWatched_ = false;
    bool usageHistoryRestored_ = false;
    bool protectingFromKeptConfiguration_ = false;
    bool keptReadWatched_ = false;
    // A stored session waits for the kept configuration to open the main window from it.
    bool openWindowWhenKeptRead_ = false;
    bool refreshingBehindWindow_ = false;
    // The main window's content has been made and given what it runs here.
    bool mainWindowContentWired_ = false;
    // The main window's banner has said that the service cannot be reached, since it last answered.
    bool unreachableShown_ = false;
    // A sign-in's window waits for where the sign-in leads (or says why it could not go on yet).
    bool signInLeadsOn_ = false;
    // Every read of the keyring, off the main thread: a secret service that is slow to answer,
    // or waits for its unlock prompt, never freezes the windows.
    QThreadPool keyringReader_;
    // Start-up waits for the keyring to become readable.
    bool waitingForKeyring_ = false;
    bool keyringReadRunning_ = false;
    // The keyring may have become readable while a read was under way: read once more.
    bool keyringChangedDuringRead_ = false;
    // The session restored from an earlier version's token, kept for every data folder, that this
    // folder has not taken yet: its network session and its token.
    struct UnmarkedSession {
        std::uint64_t session = 0;
        std::string token;
    };
    std::optional<UnmarkedSession> unmarkedSession_;
    // Tells keyringMayBeReadable() while it lives; made when start-up first waits for the keyring.
    std::shared_ptr<void> keyringWatch_;
};

} // namespace qst
