#pragma once

#include "QSTShared/Scheduler.h"
#include "Quellstay/Shell/QSTActiveView.h"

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
class KeptProtectionConfig;
class GlobalWordsBlockerService;
class KeychainRepositoryProtocol;
class MainCoordinator;
class MainWindowContent;
class NetworkClientProtocol;
class ObservationRestarter;
class PermissionStore;
class RemoteNotificationRegistrar;
class SafeWallActionCatalog;
class SafeWallConfigStore;
class SafeWallRepositoryProtocol;
class SafeWallWaitService;
class SessionScopedState;
class SessionState;
class StartupFactory;
class TriggerBlocksRepositoryProtocol;
class UserRepositoryProtocol;
class YouTabModels;

// The services of the application: the one network client and every repository, store, service,
// coordinator and long-lived view model, each built lazily, on first use, exactly once, through
// the factory, and owned here until the process ends; every member that reads others reads them
// first, in a fixed order. The factory builds one (StartupFactory::makeServices); the start-up
// coordinator routes through it.
//
// Main thread only.
class StartupServices {
public:
    // What the services hand back to the start-up flow.
    struct Hooks {
        // A sign-in succeeded: refresh the user and route.
        std::function<void()> userDidAuthorize;
        // The main window asks to sign out.
        std::function<void()> logout;
        // A coordinator shows a window of this screen.
        std::function<void(QSTActiveView)> setActiveView;
    };

    // `factory` must outlive the services. The network client is made at once.
    StartupServices(StartupFactory& factory, Scheduler& scheduler, Hooks hooks);
    ~StartupServices();

    StartupServices(const StartupServices&) = delete;
    StartupServices& operator=(const StartupServices&) = delete;

    NetworkClientProtocol& networkClient() { return *networkClient_; }
    // Whether the service refuses the session, and whose it is: made with the network client, and
    // followed by everything that sends with the session by itself.
    SessionState& sessionState() { return *sessionState_; }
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
    // Keeps the engine on the protection store's rules and switches from when it is first read:
    // every change of the store restarts observation.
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

    // State of the signed-in session that log-out clears (not owned; must outlive the services).
    void addSessionState(SessionScopedState& state);
    const std::vector<SessionScopedState*>& sessionStates() const { return sessionStates_; }

private:
    void showsView(QSTActiveView view);
    void logOut();

    StartupFactory& factory_;
    Scheduler& scheduler_;
    Hooks hooks_;
    std::unique_ptr<NetworkClientProtocol> networkClient_;
    std::unique_ptr<SessionState> sessionState_;
    std::unique_ptr<KeychainRepositoryProtocol> keychainRepository_;
    std::unique_ptr<UserRepositoryProtocol> userRepository_;
    std::unique_ptr<AuthenticationRepositoryProtocol> authenticationRepository_;
    std::unique_ptr<ActivityRepositoryProtocol> activityRepository_;
    std::unique_ptr<BlockerRepositoryProtocol> blockerRepository_;
    std::unique_ptr<TriggerBlocksRepositoryProtocol> triggersBlocksRepository_;
    std::unique_ptr<SafeWallRepositoryProtocol> safeWallRepository_;
    std::unique_ptr<DevicesRepositoryProtocol> devicesRepository_;
    // Before the store, which reads and writes it to its end: it goes after the store does.
    std::unique_ptr<KeptProtectionConfig> keptProtectionConfig_;
    std::unique_ptr<BlockerConfigStore> blockerConfigStore_;
    std::unique_ptr<SafeWallConfigStore> safeWallConfigStore_;
    std::unique_ptr<PermissionStore> permissionStore_;
    std::unique_ptr<AppUsageStatsStore> appUsageStatsStore_;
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
    std::vector<SessionScopedState*> sessionStates_;
};

} // namespace qst
