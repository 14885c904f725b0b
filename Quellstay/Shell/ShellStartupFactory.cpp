#include "Quellstay/Shell/ShellStartupFactory.h"

#include "QSTNetwork/KeychainRepository.h"
#include "QSTNetwork/NetworkClient.h"
#include "QSTNetwork/SecretServiceItemStore.h"
#include "QSTPlatform/DeviceModelName.h"
#include "QSTPlatform/linux/AtSpiAccessibilityReader.h"
#include "QSTPlatform/linux/ImageSequenceSplashPlayer.h"
#include "QSTPlatform/linux/JsonHostedServicesClient.h"
#include "QSTPlatform/linux/X11ActiveWindow.h"
#include "QSTRepository/Account/AuthenticationRepository.h"
#include "QSTRepository/Account/DevicesRepository.h"
#include "QSTRepository/Account/PreferencesRepository.h"
#include "QSTRepository/Account/UserRepository.h"
#include "QSTRepository/Protection/ActivityRepository.h"
#include "QSTRepository/Protection/BlockerRepository.h"
#include "QSTRepository/Protection/SafeWallRepository.h"
#include "QSTRepository/Protection/TriggerBlocksRepository.h"
#include "QSTToolKit/PersonInput.h"
#include "QSTToolKit/PushRouter.h"
#include "Quellstay/Engine/EngineAssembly.h"
#include "Quellstay/Engine/GlobalWordsBlockerService.h"
#include "Quellstay/Main/UnavailableRemoteNotificationRegistrar.h"
#include "Quellstay/SafeWall/BlockActionNavigationFlow.h"
#include "Quellstay/SafeWall/ConfigureSafeWallViewModel.h"
#include "Quellstay/SafeWall/SafeWallWaitService.h"
#include "Quellstay/Shell/QSTStatusBarManager.h"
#include "Quellstay/Shell/TKWindowHost.h"
#include "Quellstay/SignIn/BrowserGoogleSignInClient.h"
#include "Quellstay/SignIn/PermissionsManager.h"
#include "Quellstay/Stores/AppsInfoStore.h"
#include "Quellstay/Stores/AppUsageStatsStore.h"
#include "Quellstay/Stores/BlockerConfigStore.h"
#include "Quellstay/Stores/SafeWallConfigStore.h"

#include <iostream>

namespace qst {

struct ShellStartupFactory::EnginePlatform {
    explicit EnginePlatform(UnpublishedBrowsers& unpublished) : assembly(accessibilityReader, std::cout, &unpublished)
    {
    }

    AtSpiAccessibilityReader accessibilityReader;
    EngineAssembly assembly;
};

ShellStartupFactory::ShellStartupFactory(
    QQmlEngine& engine, PushMessagingClientProtocol& pushMessaging, const DeviceModelName& modelName)
    : engine_(&engine), pushMessaging_(pushMessaging), modelName_(modelName)
{
    // The person's requests that come by other roads than an input event (the tray, a second
    // start, an accessibility action) are stamped on the X server's clock, as their keys are.
    PersonInput::useWindowSystemClock(&windowSystemTimeNow);
}

ShellStartupFactory::ShellStartupFactory(
    SharedQmlEngine& engines, PushMessagingClientProtocol& pushMessaging, const DeviceModelName& modelName)
    : engines_(&engines), pushMessaging_(pushMessaging), modelName_(modelName)
{
    PersonInput::useWindowSystemClock(&windowSystemTimeNow);
}

ShellStartupFactory::~ShellStartupFactory() = default;

std::unique_ptr<NetworkClientProtocol> ShellStartupFactory::makeNetworkClient()
{
    return std::make_unique<NetworkClient>(nullptr, NetworkClient::configuredAnswerDeadline());
}

std::unique_ptr<SplashPlayer> ShellStartupFactory::makeSplashPlayer()
{
    return std::make_unique<ImageSequenceSplashPlayer>();
}

std::unique_ptr<KeychainRepositoryProtocol> ShellStartupFactory::makeKeychainRepository()
{
    return std::make_unique<KeychainRepository>(std::make_shared<SecretServiceItemStore>());
}

std::unique_ptr<UserRepositoryProtocol> ShellStartupFactory::makeUserRepository(NetworkClientProtocol& network)
{
    return std::make_unique<UserRepository>(network, preferences());
}

std::unique_ptr<AuthenticationRepositoryProtocol> ShellStartupFactory::makeAuthenticationRepository(
    NetworkClientProtocol& network, UserRepositoryProtocol& userRepository, KeychainRepositoryProtocol& keychain)
{
    HostDescription host;
    host.modelName = [this] { return modelName_.modelName(); };
    return std::make_unique<AuthenticationRepository>(
        network, userRepository, keychain, pushMessaging_, std::move(host), &std::cout);
}

std::unique_ptr<ActivityRepositoryProtocol> ShellStartupFactory::makeActivityRepository(NetworkClientProtocol& network)
{
    return std::make_unique<ActivityRepository>(network);
}

std::unique_ptr<BlockerRepositoryProtocol> ShellStartupFactory::makeBlockerRepository(NetworkClientProtocol& network)
{
    return std::make_unique<BlockerRepository>(network);
}

std::unique_ptr<TriggerBlocksRepositoryProtocol> ShellStartupFactory::makeTriggerBlocksRepository(
    NetworkClientProtocol& network)
{
    return std::make_unique<TriggerBlocksRepository>(network);
}

std::unique_ptr<SafeWallRepositoryProtocol> ShellStartupFactory::makeSafeWallRepository(NetworkClientProtocol& network)
{
    return std::make_unique<SafeWallRepository>(network, preferences());
}

std::unique_ptr<DevicesRepositoryProtocol> ShellStartupFactory::makeDevicesRepository(NetworkClientProtocol& network)
{
    return std::make_unique<DevicesRepository>(network);
}

std::unique_ptr<BlockerConfigStore> ShellStartupFactory::makeBlockerConfigStore(
    BlockerRepositoryProtocol& blockerRepository, TriggerBlocksRepositoryProtocol& triggersRepository)
{
    return std::make_unique<BlockerConfigStore>(blockerRepository, triggersRepository);
}

std::unique_ptr<SafeWallConfigStore> ShellStartupFactory::makeSafeWallConfigStore(
    UserRepositoryProtocol& userRepository, SafeWallRepositoryProtocol& safeWallRepository)
{
    return std::make_unique<SafeWallConfigStore>(userRepository, safeWallRepository);
}

std::unique_ptr<PermissionStore> ShellStartupFactory::makePermissionStore()
{
    auto manager = std::make_unique<PermissionsManager>();
    manager->setUnpublishedBrowsers(&unpublishedBrowsers_);
    views_.setPermissionsManager(manager.get());
    return manager;
}

std::unique_ptr<AppUsageStatsStore> ShellStartupFactory::makeAppUsageStatsStore()
{
    return std::make_unique<AppUsageStatsStore>(AppUsageStatsStore::defaultFolder());
}

std::unique_ptr<GlobalWordsBlockerService> ShellStartupFactory::makeGlobalWordsBlockerService(
    ActivityRepositoryProtocol& activityRepository, AppUsageStatsStore& appUsageStatsStore)
{
    if (!enginePlatform_) {
        enginePlatform_ = std::make_unique<EnginePlatform>(unpublishedBrowsers_);
    }
    return enginePlatform_->assembly.makeService(activityRepository, appUsageStatsStore);
}

std::unique_ptr<ConfigureSafeWallViewModel> ShellStartupFactory::makeConfigureSafeWallViewModel(
    SafeWallConfigStore& store, SafeWallRepositoryProtocol& safeWallRepository, UserRepositoryProtocol& users)
{
    return std::make_unique<ConfigureSafeWallViewModel>(store, safeWallRepository, users,
        ConfigureSafeWallViewModel::SafeWallMode::settings, ConfigureSafeWallViewModel::Mode::fortress);
}

std::unique_ptr<BlockActionNavigationFlow> ShellStartupFactory::makeBlockActionNavigationFlow()
{
    return std::make_unique<BlockActionNavigationFlow>();
}

std::unique_ptr<SafeWallWaitService> ShellStartupFactory::makeSafeWallWaitService(
    PreferencesRepositoryProtocol& preferences, const SafeWallActionCatalog& catalog)
{
    return std::make_unique<SafeWallWaitService>(preferences, catalog, Clock::system(), Scheduler::main());
}

std::unique_ptr<RemoteNotificationRegistrar> ShellStartupFactory::makeRemoteNotificationRegistrar()
{
    // No remote-notification service on this desktop: decisions come by RestrictRequestPoller.
    return std::make_unique<UnavailableRemoteNotificationRegistrar>();
}

std::unique_ptr<WindowHost> ShellStartupFactory::makeWindowHost()
{
    return engines_ ? std::make_unique<TKWindowHost>(*engines_) : std::make_unique<TKWindowHost>(*engine_);
}

std::unique_ptr<QSTStatusBarManager> ShellStartupFactory::makeStatusBarManager(
    std::function<void()> onShowMainWindowAction, std::function<void()> onCheckForUpdateAction)
{
    return std::make_unique<QSTStatusBarManager>(std::move(onShowMainWindowAction), std::move(onCheckForUpdateAction));
}

GoogleSignInClient* ShellStartupFactory::googleSignInClient()
{
    if (!google_) {
        // Read at every sign-in, so that a client ID added later is taken up.
        google_ = std::make_unique<BrowserGoogleSignInClient>(
            [] { return GoogleSignInSettings::load(JsonHostedServicesClient::defaultSettingsFile()); });
    }
    return google_.get();
}

ShellViewFactory& ShellStartupFactory::viewFactory()
{
    return views_;
}

PreferencesRepositoryProtocol& ShellStartupFactory::preferences()
{
    return PreferencesRepository::shared();
}

AppsInfoStore& ShellStartupFactory::appsInfoStore()
{
    return AppsInfoStore::shared();
}

PushRouter& ShellStartupFactory::pushRouter()
{
    return PushRouter::shared();
}

WriteFailureNotice::Notify ShellStartupFactory::desktopNotices()
{
    // Told in the same way as the browsers to restart.
    return UnpublishedBrowsers::desktopNotices(QDBusConnection::sessionBus());
}

} // namespace qst
