#pragma once

#include "QSTPlatform/linux/UnpublishedBrowsers.h"
#include "Quellstay/Shell/StartupFactory.h"
#include "Quellstay/SignIn/SignInViewFactory.h"

#include <memory>

class QQmlEngine;

namespace qst {

class DeviceModelName;
class PushMessagingClientProtocol;
class SharedQmlEngine;

// The objects of the application on a Linux desktop: the HTTP client of the service, the
// keychain over the Secret Service, the repositories and stores, the engine over the X server
// and the accessibility bus, windows whose pages the application's one QML engine makes, the
// tray icon, and the pages of the sign-in road and the permissions window.
//
// The QML engine is either one given for the life of the factory, or the shared engine that
// lives only while a window is open.
class ShellStartupFactory : public StartupFactory {
public:
    // Everything given must outlive the factory, and the factory everything it makes.
    ShellStartupFactory(
        QQmlEngine& engine, PushMessagingClientProtocol& pushMessaging, const DeviceModelName& modelName);
    ShellStartupFactory(
        SharedQmlEngine& engines, PushMessagingClientProtocol& pushMessaging, const DeviceModelName& modelName);
    ~ShellStartupFactory() override;

    std::unique_ptr<NetworkClientProtocol> makeNetworkClient() override;
    std::unique_ptr<SplashPlayer> makeSplashPlayer() override;
    std::unique_ptr<KeychainRepositoryProtocol> makeKeychainRepository() override;
    std::unique_ptr<UserRepositoryProtocol> makeUserRepository(NetworkClientProtocol& network) override;
    std::unique_ptr<AuthenticationRepositoryProtocol> makeAuthenticationRepository(NetworkClientProtocol& network,
        UserRepositoryProtocol& userRepository, KeychainRepositoryProtocol& keychain) override;
    std::unique_ptr<ActivityRepositoryProtocol> makeActivityRepository(NetworkClientProtocol& network) override;
    std::unique_ptr<BlockerRepositoryProtocol> makeBlockerRepository(NetworkClientProtocol& network) override;
    std::unique_ptr<TriggerBlocksRepositoryProtocol> makeTriggerBlocksRepository(
        NetworkClientProtocol& network) override;
    std::unique_ptr<SafeWallRepositoryProtocol> makeSafeWallRepository(NetworkClientProtocol& network) override;
    std::unique_ptr<DevicesRepositoryProtocol> makeDevicesRepository(NetworkClientProtocol& network) override;
    std::unique_ptr<BlockerConfigStore> makeBlockerConfigStore(
        BlockerRepositoryProtocol& blockerRepository, TriggerBlocksRepositoryProtocol& triggersRepository) override;
    std::unique_ptr<SafeWallConfigStore> makeSafeWallConfigStore(
        UserRepositoryProtocol& userRepository, SafeWallRepositoryProtocol& safeWallRepository) override;
    std::unique_ptr<PermissionStore> makePermissionStore() override;
    std::unique_ptr<AppUsageStatsStore> makeAppUsageStatsStore() override;
    std::unique_ptr<GlobalWordsBlockerService> makeGlobalWordsBlockerService(
        ActivityRepositoryProtocol& activityRepository, AppUsageStatsStore& appUsageStatsStore) override;
    std::unique_ptr<ConfigureSafeWallViewModel> makeConfigureSafeWallViewModel(SafeWallConfigStore& store,
        SafeWallRepositoryProtocol& safeWallRepository, UserRepositoryProtocol& users) override;
    std::unique_ptr<BlockActionNavigationFlow> makeBlockActionNavigationFlow() override;
    std::unique_ptr<SafeWallWaitService> makeSafeWallWaitService(
        PreferencesRepositoryProtocol& preferences, const SafeWallActionCatalog& catalog) override;
    std::unique_ptr<RemoteNotificationRegistrar> makeRemoteNotificationRegistrar() override;
    std::unique_ptr<WindowHost> makeWindowHost() override;
    std::unique_ptr<QSTStatusBarManager> makeStatusBarManager(
        std::function<void()> onShowMainWindowAction, std::function<void()> onCheckForUpdateAction) override;
    ShellViewFactory& viewFactory() override;
    GoogleSignInClient* googleSignInClient() override;
    PreferencesRepositoryProtocol& preferences() override;
    AppsInfoStore& appsInfoStore() override;
    PushRouter& pushRouter() override;
    WriteFailureNotice::Notify desktopNotices() override;

protected:
    PushMessagingClientProtocol& pushMessaging() { return pushMessaging_; }
    const DeviceModelName& modelName() const { return modelName_; }

private:
    // The accessibility reader and the engine's assembly (EngineAssembly); made with the engine.
    struct EnginePlatform;

    // One of the two.
    QQmlEngine* engine_ = nullptr;
    SharedQmlEngine* engines_ = nullptr;
    PushMessagingClientProtocol& pushMessaging_;
    const DeviceModelName& modelName_;
    SignInViewFactory views_;
    std::unique_ptr<GoogleSignInClient> google_;
    // The browsers to restart: found by the engine, shown on the permissions page.
    UnpublishedBrowsers unpublishedBrowsers_;
    std::unique_ptr<EnginePlatform> enginePlatform_;
};

} // namespace qst
