#include "Quellstay/Main/MainWindowContent.h"

#include "QSTRepository/Account/AuthenticationRepositoryProtocol.h"
#include "QSTRepository/Account/UserRepositoryProtocol.h"
#include "Quellstay/Blocker/ProtectionSwitchOff.h"
#include "Quellstay/Common/ShellViewFactory.h"
#include "Quellstay/Main/RefreshFailureBanner.h"
#include "Quellstay/SafeWall/BlockActionNavigationFlow.h"
#include "Quellstay/SafeWall/ConfigureSafeWallViewModel.h"
#include "Quellstay/SafeWall/SafeWallMessages.h"
#include "Quellstay/SafeWall/SafeWallPendingChange.h"
#include "Quellstay/SafeWall/SafeWallWaitService.h"
#include "Quellstay/Stores/BlockerConfigStore.h"
#include "Quellstay/Stores/SafeWallConfigStore.h"

#include <QVariant>

namespace qst {

namespace {

RestrictRequestSource restrictRequestsOf(UserRepositoryProtocol& users)
{
    return [&users] { return users.refreshRestrictRequests(); };
}

} // namespace

MainWindowContent::MainWindowContent(Dependencies dependencies)
    : dependencies_(std::move(dependencies)),
      flow_(dependencies_.blockActionNavigationFlow),
      // A refresh that the person asked for and that did not come through says so.
      sync_(BlockerDataSync::Steps { [this] { return dependencies_.blockerStore.refreshConfig(); },
          [this] { return dependencies_.safeWallConfigStore.fetchConfig(); },
          [this](const std::exception& error) {
              banner_.setData(RefreshFailureBanner::forFailure(error, dependencies_.blockerStore.isSessionRefused()));
          } }),
      poller_(
          restrictRequestsOf(dependencies_.userRepository),
          [this](std::vector<RestrictRequest> decided) { mainTabBarViewModel_.enqueueDecisions(decided); },
          dependencies_.scheduler),
      mainTabBarViewModel_(restrictRequestsOf(dependencies_.userRepository), dependencies_.pushRouter,
          dependencies_.scheduler, dependencies_.onDidLogout, [this] { sync_.trigger(); }),
      homeTabViewModel_(&dependencies_.blockerStore,
          HomeTabViewModel::Actions { dependencies_.updateBlockerStatus, dependencies_.updateMonitorStatus,
              [this] { return dependencies_.blockerStore.fetchConfig(); } }),
      pushRegistration_(dependencies_.registrar, dependencies_.installTokenHandOver,
          [this] { return dependencies_.authRepository.registerPushToken(); }),
      banner_(dependencies_.scheduler)
{
    // The header's refresh also looks for partners' decisions.
    mainTabBarViewModel_.setOnRefresh([this] { poller_.pollNow(); });
    // A log-out is carried out only by the installation that asked for it, also when it was
    // approved while Quellstay was closed.
    UserRepositoryProtocol& users = dependencies_.userRepository;
    mainTabBarViewModel_.setLogOutAskedHere(
        [&users](const std::string& requestId) { return users.askedForLogOut(requestId); });
    poller_.setAwaited([&users](const RestrictRequest& request) {
        return request.method == RestrictRequestMethod::logOut && request.status == RestrictMeStatus::approved
            && users.askedForLogOut(request.requestId);
    });
    if (dependencies_.activityService) {
        logOutWaitNotice_ = std::make_unique<LogOutWaitNotice>(*dependencies_.activityService);
    }
    if (dependencies_.safeWallWaits && dependencies_.clock) {
        gateSheetModels_ = std::make_unique<GateSheetModels>(flow_, dependencies_.safeWallConfigStore,
            *dependencies_.safeWallWaits, *dependencies_.clock, dependencies_.scheduler);
        // A log-out at the end of its wait that waits for the reports says so in the sheet too.
        gateSheetModels_->setLogOutWaitNotice(logOutWaitNotice_.get());
        // A change asked for again shows the wait it has already.
        flow_.setWaitService(dependencies_.safeWallWaits);
        // A change whose wait has passed has just been sent: what the service made of it (an
        // approved log-out) is acted on now, not at the next poll.
        QObject::connect(dependencies_.safeWallWaits, &SafeWallWaitService::stateChanged, &poller_,
            [this](const QUuid&, SafeWallWaitService::State state) {
                if (state == SafeWallWaitService::State::succeeded) {
                    poller_.pollNow();
                }
            });
        // The cards show a switch-off waiting at the Safe Wall and open its countdown.
        const auto follow = [this](bool isBlocker, ControlViewModel& card) {
            auto pending
                = std::make_unique<SafeWallPendingChange>(*dependencies_.safeWallWaits, flow_, *dependencies_.clock,
                    dependencies_.scheduler, ProtectionSwitchOff::record(isBlocker), QStringLiteral("Turns off"));
            SafeWallPendingChange* change = pending.get();
            const auto update
                = [change, &card] { card.setPendingChange(change->text(), [change] { change->show(); }); };
            QObject::connect(change, &SafeWallPendingChange::changed, &card, update);
            update();
            pendingChanges_.push_back(std::move(pending));
        };
        follow(true, *homeTabViewModel_.blockerCard());
        follow(false, *homeTabViewModel_.monitorCard());
    }
    // A weakening change asked for before the Safe Wall's settings have come opens no gate: the
    // window says why (the store is fetching them meanwhile).
    QObject::connect(&dependencies_.safeWallConfigStore, &SafeWallConfigStore::configurationMissed, &errorAlert_,
        [this] { errorAlert_.setError(SafeWallMessages::error(SafeWallMessages::settingsNotLoaded)); });
    ConfigureSafeWallViewModel& configureSafeWall = dependencies_.configureSafeWallViewModel;
    addGateReceiver([&configureSafeWall](
                        SafeWallGateHandler handler) { configureSafeWall.navigateToSafeWall = std::move(handler); });
}

MainWindowContent::~MainWindowContent() = default;

void MainWindowContent::addGateReceiver(std::function<void(SafeWallGateHandler)> install)
{
    gateReceivers_.push_back(std::move(install));
}

ShellPage MainWindowContent::page()
{
    return ShellPage { QUrl(QString::fromLatin1(kPageUrl)),
        {
            { QStringLiteral("viewModel"), QVariant::fromValue(&mainTabBarViewModel_) },
            { QStringLiteral("homeTab"), QVariant::fromValue(&homeTabViewModel_) },
            { QStringLiteral("sync"), QVariant::fromValue(&sync_) },
            { QStringLiteral("gateFlow"), QVariant::fromValue(&flow_) },
            { QStringLiteral("errorAlert"), QVariant::fromValue(&errorAlert_) },
            { QStringLiteral("banner"), QVariant::fromValue(&banner_) },
            { QStringLiteral("warnings"), QVariant::fromValue(&warnings_) },
            { QStringLiteral("gateModels"), QVariant::fromValue(gateSheetModels_.get()) },
            { QStringLiteral("logOutWait"), QVariant::fromValue(logOutWaitNotice_.get()) },
            { QStringLiteral("blockTab"), dependencies_.blockTab },
            { QStringLiteral("youTab"), dependencies_.youTab },
        },
        ShellViewFactory::kMainSize, QString::fromLatin1(kTitle) };
}

void MainWindowContent::contentDidAppear()
{
    for (const auto& install : gateReceivers_) {
        install(flow_.gateHandler());
    }
    poller_.start();
    pushRegistration_.registerRemoteNotification();
}

} // namespace qst
