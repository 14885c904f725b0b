#pragma once

#include "QSTShared/Scheduler.h"
#include "QSTToolKit/Extensions/ErrorAlertPresenter.h"
#include "QSTToolKit/TKBanner/TKBannerPresenter.h"
#include "Quellstay/Common/ShellPage.h"
#include "Quellstay/Main/BlockerDataSync.h"
#include "Quellstay/Main/GateSheetModels.h"
#include "Quellstay/Main/HomeTabViewModel.h"
#include "Quellstay/Main/LogOutWaitNotice.h"
#include "Quellstay/Main/MainTabBarViewModel.h"
#include "Quellstay/Main/PushRegistration.h"
#include "Quellstay/Main/RestrictRequestPoller.h"
#include "Quellstay/Main/WarningQueue.h"
#include "Quellstay/SafeWall/SafeWallGateHandler.h"

#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace qst {

class AuthenticationRepositoryProtocol;
class BlockActionNavigationFlow;
class BlockerConfigStore;
class Clock;
class ConfigureSafeWallViewModel;
class PushRouter;
class QSTActivityService;
class RemoteNotificationRegistrar;
class SafeWallConfigStore;
class SafeWallPendingChange;
class SafeWallWaitService;
class UserRepositoryProtocol;

// What the main window is made of: its long-lived view models (tab selection and partners'
// decisions, the data sync, the home tab, the decisions' poll, the push registration, the
// error alert, the banner) and the page that shows them, made anew for every showing. A change
// sent at the end of its Safe Wall wait is followed by a poll of the decisions at once. Main
// thread only.
class MainWindowContent {
public:
    static constexpr const char* kTitle = "Quellstay";
    static constexpr const char* kPageUrl = "qrc:/Quellstay/Main/MainTabBarView.qml";

    // Everything given must outlive the content.
    struct Dependencies {
        UserRepositoryProtocol& userRepository;
        AuthenticationRepositoryProtocol& authRepository;
        BlockerConfigStore& blockerStore;
        SafeWallConfigStore& safeWallConfigStore;
        PushRouter& pushRouter;
        BlockActionNavigationFlow& blockActionNavigationFlow;
        ConfigureSafeWallViewModel& configureSafeWallViewModel;
        RemoteNotificationRegistrar& registrar;
        Scheduler& scheduler;
        std::function<void()> onDidLogout;
        PushRegistration::InstallHandOver installTokenHandOver;
        // The Blocker tab's switches, run by the home tab's cards.
        std::function<void(bool)> updateBlockerStatus;
        std::function<void(bool)> updateMonitorStatus;
        // The gate's sheet is shown over the content where both are given.
        SafeWallWaitService* safeWallWaits = nullptr;
        const Clock* clock = nullptr;
        // The "Block & Monitor" tab's page properties (flow, controller, tabViewModel, wizard);
        // empty: the tab shows a placeholder.
        QVariantMap blockTab;
        // The "You" tab's page properties (YouTabModels::pageProperties); empty: a placeholder.
        QVariantMap youTab;
        // The engine's reporter: the window says when a log-out waits for its reports. None: it
        // never does.
        const QSTActivityService* activityService = nullptr;
    };

    explicit MainWindowContent(Dependencies dependencies);
    ~MainWindowContent();

    // A new main page (720 x 530) over the view models.
    ShellPage page();
    // The page is on screen: the gate handler goes into every view model that guards weakening
    // changes, the decisions' poll runs, and the push registration starts.
    void contentDidAppear();

    // Another view model that guards weakening changes: `install` receives the gate handler at
    // every showing.
    void addGateReceiver(std::function<void(SafeWallGateHandler)> install);

    MainTabBarViewModel& mainTabBarViewModel() { return mainTabBarViewModel_; }
    BlockerDataSync& sync() { return sync_; }
    HomeTabViewModel& homeTabViewModel() { return homeTabViewModel_; }
    RestrictRequestPoller& poller() { return poller_; }
    PushRegistration& pushRegistration() { return pushRegistration_; }
    // Where the Blocker tab's errors are shown, with "OK".
    ErrorAlertPresenter& errorAlert() { return errorAlert_; }
    // The banner over the window's content: what the start-up has to say while the window is
    // open (a service that does not answer behind it).
    TKBannerPresenter& banner() { return banner_; }
    // The warnings that stay above the content until the person closes them (a sign-in that the
    // keyring did not keep); the passing banner never replaces them.
    WarningQueue& warnings() { return warnings_; }
    BlockActionNavigationFlow& blockActionNavigationFlow() { return flow_; }
    // The gate sheet's view models; none without the wait service and the clock.
    GateSheetModels* gateSheetModels() { return gateSheetModels_.get(); }
    // What the window says while a log-out waits for the reports; none without the reporter.
    LogOutWaitNotice* logOutWaitNotice() { return logOutWaitNotice_.get(); }

private:
    Dependencies dependencies_;
    BlockActionNavigationFlow& flow_;
    BlockerDataSync sync_;
    RestrictRequestPoller poller_;
    MainTabBarViewModel mainTabBarViewModel_;
    HomeTabViewModel homeTabViewModel_;
    PushRegistration pushRegistration_;
    ErrorAlertPresenter errorAlert_;
    TKBannerPresenter banner_;
    WarningQueue warnings_;
    // Before the sheet's models, which follow it.
    std::unique_ptr<LogOutWaitNotice> logOutWaitNotice_;
    std::unique_ptr<GateSheetModels> gateSheetModels_;
    // The Blocker's and the Monitor's switch-off, followed for the home tab's cards.
    std::vector<std::unique_ptr<SafeWallPendingChange>> pendingChanges_;
    std::vector<std::function<void(SafeWallGateHandler)>> gateReceivers_;
};

} // namespace qst
