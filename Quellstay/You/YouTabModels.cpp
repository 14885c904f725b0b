#include "Quellstay/You/YouTabModels.h"

#include "Quellstay/SafeWall/ConfigureSafeWallViewModel.h"

#include <QVariant>

namespace qst {

YouTabModels::YouTabModels(Dependencies dependencies)
    : configureSafeWallViewModel_(dependencies.configureSafeWallViewModel),
      settingsClient_(dependencies.networkClient),
      devicesStore_(dependencies.devicesRepository, [this] { return settingsClient_.fetchDeviceSettings(); }),
      aboutViewModel_(dependencies.safeWallConfigStore, dependencies.userRepository, dependencies.catalog,
          AboutUsStrings::youTab(), dependencies.openUrl),
      manageDevicesViewModel_(dependencies.safeWallConfigStore, devicesStore_, dependencies.catalog),
      partnersListViewModel_(dependencies.safeWallConfigStore, PartnersListStrings::youTab(), dependencies.openUrl)
{
}

QVariantMap YouTabModels::pageProperties()
{
    return {
        { QStringLiteral("safeWallViewModel"), QVariant::fromValue(&configureSafeWallViewModel_) },
        { QStringLiteral("aboutViewModel"), QVariant::fromValue(&aboutViewModel_) },
        { QStringLiteral("manageDevicesViewModel"), QVariant::fromValue(&manageDevicesViewModel_) },
        { QStringLiteral("partnersViewModel"), QVariant::fromValue(&partnersListViewModel_) },
    };
}

void YouTabModels::installGate(const SafeWallGateHandler& handler)
{
    aboutViewModel_.navigateToSafeWall = handler;
    manageDevicesViewModel_.navigateToSafeWall = handler;
}

void YouTabModels::clearSessionState()
{
    devicesStore_.clear();
}

} // namespace qst
