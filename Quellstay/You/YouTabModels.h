#pragma once

#include "Quellstay/Common/SessionScopedState.h"
#include "Quellstay/SafeWall/SafeWallGateHandler.h"
#include "Quellstay/You/AboutViewModel.h"
#include "Quellstay/You/DeviceSettingsAPIClient.h"
#include "Quellstay/You/DevicesStore.h"
#include "Quellstay/You/ManageDevicesViewModel.h"
#include "Quellstay/You/PartnersListViewModel.h"

#include <QVariantMap>

namespace qst {

class ConfigureSafeWallViewModel;
class DevicesRepositoryProtocol;
class NetworkClientProtocol;
class SafeWallActionCatalog;
class SafeWallConfigStore;
class UserRepositoryProtocol;

// The long-lived models of the "You" tab: the device source and the view models of the About
// menu, the device management page and the partners list, built once by the composition root.
// The tab's page is made anew at each showing over them (pageProperties()). Log-out forgets the
// devices of the session. Main thread only; everything given must outlive it.
class YouTabModels final : public SessionScopedState {
public:
    struct Dependencies {
        NetworkClientProtocol& networkClient;
        DevicesRepositoryProtocol& devicesRepository;
        UserRepositoryProtocol& userRepository;
        SafeWallConfigStore& safeWallConfigStore;
        ConfigureSafeWallViewModel& configureSafeWallViewModel;
        const SafeWallActionCatalog& catalog;
        // Opens URLs and mails; the desktop's handlers when empty.
        AboutViewModel::UrlOpener openUrl;
    };

    explicit YouTabModels(Dependencies dependencies);

    // The properties of the tab's page (YouTabView.qml).
    QVariantMap pageProperties();
    // The gate of the main window, for the guarded actions of the tab's pages.
    void installGate(const SafeWallGateHandler& handler);
    void clearSessionState() override;

    DevicesStore& devicesStore() { return devicesStore_; }
    AboutViewModel& aboutViewModel() { return aboutViewModel_; }
    ManageDevicesViewModel& manageDevicesViewModel() { return manageDevicesViewModel_; }
    PartnersListViewModel& partnersListViewModel() { return partnersListViewModel_; }

private:
    ConfigureSafeWallViewModel& configureSafeWallViewModel_;
    DeviceSettingsAPIClient settingsClient_;
    DevicesStore devicesStore_;
    AboutViewModel aboutViewModel_;
    ManageDevicesViewModel manageDevicesViewModel_;
    PartnersListViewModel partnersListViewModel_;
};

} // namespace qst
