#pragma once

#include "QSTNetwork/KeychainRepositoryProtocol.h"
#include "QSTShared/Scheduler.h"
#include "Quellstay/Shell/QSTActiveView.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSize>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <memory>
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
class YouTabModels;

// The composition root and the top-level flow of the application.
//
// It holds the one network client and builds every repository, store, service and coordinator
// lazily, on first use, each exactly once, through its factory; every member that reads others
// reads them first, in a fixed order. Log-out empties what they hold and rebuilds none.
//
// The flow: once the splash clip plays (or start-up goes on without it) start() opens the splash
// window and the tray icon and runs the launch checks: the installed-applications scan, the
// Automation check and the restore of a stored session. With a session the user is refreshed and
// routed by onboarding progress: a user at "OnboardingProgress.home" gets the protection data
// and the main coordinator's window; everyone else, and a session the service refuses, gets the
// welcome window. A service that cannot be reached keeps the session and the splash, with one
// line saying so, and is asked again after 2 s, then after twice as long each time, up to 60 s.
// The flow never ends without a window on screen.
//
// Protection does not wait for the service: with a stored session, observation starts at once
// from the protection configuration that the last refresh kept on disk, and each refresh replaces
// it. A keyring that cannot be read (locked, or its service not answering) is no sign-out: the
// splash says so, observation runs from the kept configuration, and the keyring is read again on
// a worker thread with the same backoff. Log-out forgets the kept configuration.
//
// Main thread only.
class StartupCoordinator : public QObject {
    Q_OBJECT
public:
    static constexpr QSize kSplashSize { 720, 533 };
    static constexpr const char* kSplashTitle = "Quellstay is starting";
    static constexpr const char* kUnreachableText = "Quellstay can’t reach its service. Trying again…";
    static constexpr const char* kKeyringUnreadableText = "Quellstay can’t read the keyring. Trying again…";
    static constexpr std::chrono::milliseconds kFirstRetryDelay { 2000 };
    static constexpr std::chrono::milliseconds kMaximumRetryDelay { 60000 };

    // `factory` must outlive the coordinator. The network client and the splash view model are
    // made at once; everything else when first read.
    explicit StartupCoordinator(
        StartupFactory& factory, Scheduler& scheduler = Scheduler::main(), QObject* parent = nullptr);
    ~StartupCoordinator() override;

    QSTActiveView activeView() const { return activeView_; }
    void setActiveView(QSTActiveView view);

    // The members.
    NetworkClientProtocol& networkClient() { return *networkClient_; }
    KeychainRepositoryProtocol& keychainRepository();
    UserRepositoryProtocol& userRepository();
    AuthenticationRepositoryProtocol& authenticationRepository();
    ActivityRepositoryProtocol& activityRepository();
    BlockerRepositoryProtocol& blockerRepository();
    TriggerBlocksRepositoryProtocol& triggersBlocksRepository();
    SafeWallRepositoryProtocol& safeWallRepository();
    DevicesRepositoryProtocol& devicesRepository();
    BlockerConfigStore& blockerConfigStore();
    SafeWallConfigStore& safeWallConfigStore();
    PermissionStore& permissionStore();
    AppUsageStatsStore& appUsageStatsStore();
    // The protection configuration kept beside the usage history; attached to the protection
    // store when first read.
    KeptProtectionConfig& keptProtectionConfig();
    AuthCoordinator& authCoordinator();
    MainCoordinator& mainCoordinator();
    // The main window's view models and page; its decisions and its poll are session state.
    MainWindowContent& mainWindowContent();
    RemoteNotificationRegistrar& remoteNotificationRegistrar();
    GlobalWordsBlockerService& globalWordsBlockerService();
    // Hands the protection store's rules and switches to the engine (the Blocker tab's restart).
    ObservationRestarter& observationRestarter();
    ConfigureSafeWallViewModel& configureSafeWallViewModel();
    BlockActionNavigationFlow& blockActionNavigationFlow();
    // The guarded actions that a Safe Wall wait can keep across restarts, by kind.
    SafeWallActionCatalog& safeWallActionCatalog();
    // The Safe Wall's waits; those kept by an earlier run are taken up once the signed-in user's
    // stores are filled, and log-out cancels them all.
    SafeWallWaitService& safeWallWaitService();
    // The "Block & Monitor" tab's view model; the home tab's play and stop run through it.
    BlockTabViewModel& blockTabViewModel();
    // The tab's pages: their path, the rule wizard's state and its page actions.
    BlockerTabNavigationFlow& blockerTabNavigationFlow();
    AddCustomRuleViewModel& addCustomRuleViewModel();
    RuleWizardController& ruleWizardController();
    // The "You" tab's models: the About menu, the devices, the partners list.
    YouTabModels& youTabModels();
    SplashViewModel& splashViewModel() { return *splashViewModel_; }
    // None until start().
    QSTStatusBarManager* statusBarManager() const { return statusBarManager_.get(); }
    // The splash window; none until shown.
    WindowHost* splashWindow() const { return window_.get(); }

    // The updater behind "Check for updates..." (the application delegate's; not owned).
    void setUpdater(Updater* updater) { updater_ = updater; }
    // State of the signed-in session that log-out clears (not owned; must outlive the coordinator).
    void addSessionState(SessionScopedState& state);

    // The splash clip plays (`player`, unused), or start-up goes on without it: the splash
    // window, the tray icon, then the launch checks in a task of their own. Returns at once.
    void start(SplashPlayer* player);
    void showSplashWindow();
    QCoro::Task<void> runLaunchChecks();
    // Refreshes the user and routes; after a sign-in too. Never fails.
    QCoro::Task<void> refreshUserAndStartFlow();
    // "Show": brings back the window of the active screen.
    void reopenActiveView();
    // "Check for updates...".
    void checkForUpdates();
    void closeSplashWindow();
    // Signs out (after an approved log-out request) and ends at the welcome window. Never fails.
    QCoro::Task<void> logout();
    // The log-out request of the main window: starts logout() in a task of its own.
    std::function<void()> logoutAction();

    // Whether a refresh or a keyring read waits for its next attempt after the service or the
    // keyring could not be reached.
    bool isRetryScheduled() const { return retryToken_ != 0; }

private:
    using AccessTokenRead = KeychainRepositoryProtocol::AccessTokenRead;

    void restartObserving();
    // Routes by what the keyring gave: a session goes on to the refresh, no session to the
    // welcome window, an unreadable keyring to protection from the kept configuration and a
    // later read.
    QCoro::Task<void> continueWithStoredSession(AccessTokenRead stored);
    // Reads the access token again on a worker thread, then goes on as at launch.
    QCoro::Task<void> readKeyringAgain();
    void waitForKeyring();
    // Starts observation from the kept configuration, once, before the service has answered.
    void protectFromKeptConfiguration();
    void restoreUsageHistory();
    // The Safe Wall configuration, then the protection configuration.
    QCoro::Task<void> refreshStores();
    void showWelcomeAfterSplash();
    void scheduleRetry(std::function<void()> attempt);
    void cancelRetry();
    void startFlowTask();

    StartupFactory& factory_;
    Scheduler& scheduler_;
    // Set while the coordinator is being destroyed: a task that resumes then goes no further.
    bool closing_ = false;
    QSTActiveView activeView_ = QSTActiveView::splashView;
    std::unique_ptr<WindowHost> window_;
    std::unique_ptr<NetworkClientProtocol> networkClient_;
    std::unique_ptr<KeychainRepositoryProtocol> keychainRepository_;
    std::unique_ptr<UserRepositoryProtocol> userRepository_;
    std::unique_ptr<AuthenticationRepositoryProtocol> authenticationRepository_;
    std::unique_ptr<ActivityRepositoryProtocol> activityRepository_;
    std::unique_ptr<BlockerRepositoryProtocol> blockerRepository_;
    std::unique_ptr<TriggerBlocksRepositoryProtocol> triggersBlocksRepository_;
    std::unique_ptr<SafeWallRepositoryProtocol> safeWallRepository_;
    std::unique_ptr<DevicesRepositoryProtocol> devicesRepository_;
    std::unique_ptr<BlockerConfigStore> blockerConfigStore_;
    std::unique_ptr<SafeWallConfigStore> safeWallConfigStore_;
    std::unique_ptr<PermissionStore> permissionStore_;
    std::unique_ptr<AppUsageStatsStore> appUsageStatsStore_;
    std::unique_ptr<KeptProtectionConfig> keptProtectionConfig_;
    std::unique_ptr<AuthCoordinator> authCoordinator_;
    std::unique_ptr<RemoteNotificationRegistrar> remoteNotificationRegistrar_;
    std::unique_ptr<MainWindowContent> mainWindowContent_;
    std::unique_ptr<MainCoordinator> mainCoordinator_;
    std::unique_ptr<GlobalWordsBlockerService> globalWordsBlockerService_;
    std::unique_ptr<ObservationRestarter> observationRestarter_;
    std::unique_ptr<ConfigureSafeWallViewModel> configureSafeWallViewModel_;
    std::unique_ptr<BlockActionNavigationFlow> blockActionNavigationFlow_;
    std::unique_ptr<SafeWallActionCatalog> safeWallActionCatalog_;
    std::unique_ptr<SafeWallWaitService> safeWallWaitService_;
    std::unique_ptr<BlockTabViewModel> blockTabViewModel_;
    std::unique_ptr<BlockerTabNavigationFlow> blockerTabNavigationFlow_;
    std::unique_ptr<AddCustomRuleViewModel> addCustomRuleViewModel_;
    std::unique_ptr<RuleWizardController> ruleWizardController_;
    std::unique_ptr<YouTabModels> youTabModels_;
    std::unique_ptr<QSTStatusBarManager> statusBarManager_;
    std::unique_ptr<SplashViewModel> splashViewModel_;

    Updater* updater_ = nullptr;
    std::vector<SessionScopedState*> sessionStates_;
    Scheduler::Token retryToken_ = 0;
    std::chrono::milliseconds nextRetryDelay_ = kFirstRetryDelay;
    bool usageHistoryRestored_ = false;
    bool protectingFromKeptConfiguration_ = false;
    // The keyring's second and later reads, off the main thread: a secret service that is slow
    // to answer never freezes the windows.
    QThreadPool keyringReader_;
};

} // namespace qst
