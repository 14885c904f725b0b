// The device page's source against the development service: the demo account's devices and the
// device limit that the service answers, and a device removed through the gate's wait.

#include "tests/Quellstay/Main/SignedInSession.h"

#include "Quellstay/SafeWall/SafeWallActionCatalog.h"
#include "Quellstay/Stores/SafeWallConfigStore.h"
#include "Quellstay/You/DeviceSettingsAPIClient.h"
#include "Quellstay/You/DevicesStore.h"
#include "Quellstay/You/ManageDevicesViewModel.h"

#include "QSTRepository/Account/DevicesRepository.h"
#include "QSTRepository/Protection/SafeWallRepository.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qst {
namespace {

TEST(DevelopmentServiceDevices, TheDemoUserSeesTheDevicesAgainstTheLimitAndRemovesThePhone)
{
    test::SignedInSession session;
    session.signIn();
    DevicesRepository repository { session.network };
    DeviceSettingsAPIClient settings { session.network };
    DevicesStore store { repository, [&settings] { return settings.fetchDeviceSettings(); } };
    SafeWallRepository safeWallRepository { session.network, session.preferences };
    SafeWallConfigStore safeWallStore { session.users, safeWallRepository };
    SafeWallActionCatalog catalog;
    ManageDevicesViewModel page { safeWallStore, store, catalog };

    test::await(store.reload());
    ASSERT_TRUE(store.deviceSettings().has_value());
    EXPECT_EQ(store.deviceSettings()->totalAllowedDevices, dev::DevServiceModel::kMaxDevices);
    ASSERT_EQ(store.devices().size(), 2u); // the demo phone and this machine
    EXPECT_EQ(page.activeCount(), 2);
    EXPECT_TRUE(page.isWithinLimit());

    // The demo Safe Wall waits: the deletion is a timer mode, whose action is what the gate runs
    // once the wait is over.
    test::await(safeWallStore.fetchConfig());
    std::optional<SafeWallCoordinator::Mode> handed;
    page.navigateToSafeWall = [&](SafeWallCoordinator::Mode mode) { handed = std::move(mode); };
    const auto phone = std::find_if(store.devices().begin(), store.devices().end(),
        [](const DeviceModel& device) { return device.platform.client == QSTClientEnum::ios; });
    ASSERT_NE(phone, store.devices().end());
    test::await(page.deleteDevice(*phone));
    ASSERT_TRUE(handed.has_value());
    ASSERT_EQ(handed->kind(), SafeWallCoordinator::Mode::Kind::timer);
    EXPECT_EQ(store.devices().size(), 2u);
    test::await((*handed->timerAction())());
    ASSERT_EQ(store.devices().size(), 1u);
    EXPECT_NE(store.devices()[0].platform.client, QSTClientEnum::ios);
}

} // namespace
} // namespace qst
