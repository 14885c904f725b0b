// The device management page's logic against the fake service: the rows and the summary from
// the service's device list and limit, a deletion handed to the Safe Wall gate, sent when the
// gate lets it through and followed by a new load of the list, and a removal that a partner
// approved later, which loads the list again.

#include "tests/Quellstay/Shell/ShellTestSupport.h"
#include "YouTabTestSupport.h"

#include "ScopedTimeZone.h"

#include "QSTShared/SharedStrings.h"
#include "Quellstay/Main/MainTabBarViewModel.h"
#include "Quellstay/Main/MainWindowContent.h"
#include "Quellstay/Shell/StartupCoordinator.h"
#include "Quellstay/You/YouTabModels.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

using Row = DeviceListModel::Role;

const std::string kLaptop
    = test::deviceJson("rec-1", "dev-laptop", "active", "macos", "MacBook Air", "2026-03-05T23:30:00.000Z");
const std::string kPhone = test::deviceJson("rec-2", "dev-phone", "active", "android", "Pixel 8");
const std::string kTablet
    = test::deviceJson("rec-3", "dev-tablet", "Active", "ios", "iPad", "2026-11-09T08:00:00.000Z");

class ManageDevicesTest : public test::YouTabTest {
protected:
    void SetUp() override
    {
        YouTabTest::SetUp();
        service.respond("GET", "/v1/devices/list/own", { 200, test::listJson({ kLaptop, kPhone, kTablet }) });
    }

    QVariant cell(int row, Row role) const
    {
        const QAbstractItemModel& rows = devices.rows();
        return rows.data(rows.index(row, 0), role);
    }
};

TEST_F(ManageDevicesTest, RowsAndSummaryFollowTheDeviceListAndTheLimit)
{
    test::ScopedTimeZone zone("UTC");
    // Before anything has loaded the summary names no limit and is neutral, not red.
    EXPECT_FALSE(devices.isLimitKnown());
    EXPECT_EQ(devices.limitText(), QStringLiteral("/–"));

    devices.pageDidAppear();
    ASSERT_TRUE(test::waitUntil([&] { return devices.isLimitKnown(); }));
    EXPECT_FALSE(devices.isLoading());

    EXPECT_EQ(rowNames(), (std::vector<std::string> { "MacBook Air", "Pixel 8", "iPad" }));
    struct Expected {
        const char* lastUsed;
        const char* icon;
        bool isActive; // exactly "active": "Active" does not count
        bool showsDivider;
    };
    const std::vector<Expected> expected {
        { "Mar 5", "pc-icon", true, true },
        { "N/A", "phone-icon-2", true, true },
        { "Nov 9", "phone-icon-2", false, false },
    };
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(row, Row::LastUsedRole).toString().toStdString(), expected[std::size_t(row)].lastUsed);
        EXPECT_EQ(cell(row, Row::IconRole).toString().toStdString(), expected[std::size_t(row)].icon);
        EXPECT_EQ(cell(row, Row::IsActiveRole).toBool(), expected[std::size_t(row)].isActive);
        EXPECT_EQ(cell(row, Row::ShowsDividerRole).toBool(), expected[std::size_t(row)].showsDivider);
    }
    EXPECT_EQ(devices.activeCount(), 2);
    EXPECT_EQ(devices.deviceLimit(), 5);
    EXPECT_EQ(devices.limitText(), QStringLiteral("/5"));
    EXPECT_TRUE(devices.isWithinLimit());

    // At the limit the summary turns red.
    service.respond("GET", "/v1/devices/settings",
        { 200, R"({"maxDevices":2,"adminGrantedExtraDevices":0,"totalAllowedDevices":2})" });
    test::await(devicesStore.reload());
    EXPECT_FALSE(devices.isWithinLimit());
}

TEST_F(ManageDevicesTest, TheLastUseIsShownInTheUsersTimeZone)
{
    test::ScopedTimeZone zone("America/Los_Angeles");
    test::await(devicesStore.reload());
    EXPECT_EQ(cell(0, Row::LastUsedRole).toString(), QStringLiteral("Mar 5"));
    test::ScopedTimeZone east("Asia/Tokyo");
    EXPECT_EQ(cell(0, Row::LastUsedRole).toString(), QStringLiteral("Mar 6"));
}

TEST_F(ManageDevicesTest, AFailedLoadKeepsWhatWasShownAndALimitThatCannotLoadStaysNeutral)
{
    test::await(devicesStore.reload());
    service.respond("GET", "/v1/devices/list/own", { 503, "" });
    devices.pageDidAppear();
    ASSERT_TRUE(test::waitUntil([&] { return !log.lines().empty() && !devices.isLoading(); }));
    EXPECT_EQ(rowNames().size(), 3u);
    EXPECT_TRUE(log.contains("warning|The devices could not be loaded: Oops something happened(status code: 503)"));

    // A service that has no limit to give: the devices show, the summary stays neutral.
    DevicesStore fresh { devicesRepository, [this] { return settingsClient.fetchDeviceSettings(); } };
    ManageDevicesViewModel page { safeWallStore, fresh, catalog };
    service.respond("GET", "/v1/devices/list/own", { 200, test::listJson({ kLaptop }) });
    service.respond("GET", "/v1/devices/settings", { 404, "" });
    EXPECT_ANY_THROW(test::await(fresh.reload()));
    EXPECT_EQ(page.rows().rowCount(), 1);
    EXPECT_FALSE(page.isLimitKnown());
    EXPECT_FALSE(page.isLoading());
}

TEST_F(ManageDevicesTest, ADeletionWaitsOutTheGateThenDeletesByTheDevicesOwnIdAndReloads)
{
    loadSafeWall("timePassed");
    test::await(devicesStore.reload());
    service.clearRequests();
    service.respond("DELETE", "/v1/devices/dev-phone", { 200, "{}" });

    devices.deleteDeviceAt(1);
    ASSERT_TRUE(flow.isPresented());
    EXPECT_EQ(flow.currentPage(), QStringLiteral("waitTime"));
    EXPECT_FALSE(devices.isLoading());
    EXPECT_EQ(countOf("DELETE", "/v1/devices/dev-phone"), 0);

    service.respond("GET", "/v1/devices/list/own", { 200, test::listJson({ kLaptop, kTablet }) });
    waitOut();
    ASSERT_TRUE(test::waitUntil([&] { return !flow.isPresented(); }));
    EXPECT_EQ(requestLines(),
        (std::vector<std::string> {
            "DELETE /v1/devices/dev-phone", "GET /v1/devices/list/own", "GET /v1/devices/settings" }));
    EXPECT_EQ(bodyOf("DELETE", "/v1/devices/dev-phone"), nullptr);
    EXPECT_EQ(rowNames(), (std::vector<std::string> { "MacBook Air", "iPad" }));
}

TEST_F(ManageDevicesTest, ARefusedDeletionKeepsTheRowReloadsNothingAndShowsTheErrorInTheGate)
{
    loadSafeWall("timePassed");
    test::await(devicesStore.reload());
    service.clearRequests();
    service.respond("DELETE", "/v1/devices/dev-laptop",
        { 403,
            R"({"statusCode":403,"message":"This device cannot be removed","path":"/v1/devices/dev-laptop",)"
            R"("method":"DELETE","timestamp":"2026-01-01T10:00:00.000Z"})" });

    devices.deleteDeviceAt(0);
    waitOut();
    ASSERT_TRUE(test::waitUntil([&] { return !gate.timerViewModel()->error().isEmpty(); }));
    EXPECT_EQ(gate.timerViewModel()->error(), QStringLiteral("This device cannot be removed"));
    EXPECT_TRUE(flow.isPresented());
    EXPECT_EQ(requestLines(), std::vector<std::string> { "DELETE /v1/devices/dev-laptop" });
    EXPECT_EQ(rowNames().size(), 3u);
}

TEST_F(ManageDevicesTest, UnderPartnerApprovalTheDeletionCarriesTheUsersRequest)
{
    loadSafeWall("partnerApprove");
    test::await(devicesStore.reload());
    service.respond("DELETE", "/v1/devices/dev-tablet", { 201, "{}" });

    devices.deleteDeviceAt(2);
    ASSERT_EQ(flow.currentPage(), QStringLiteral("partnerApproval"));
    approve("p-2", QStringLiteral("The tablet was sold"));
    ASSERT_TRUE(test::waitUntil([&] { return countOf("GET", "/v1/devices/list/own") == 2; }));
    const Json body = bodyOf("DELETE", "/v1/devices/dev-tablet");
    EXPECT_EQ(body["reason"], "The tablet was sold");
    EXPECT_EQ(body["recipient"]["id"], "p-2");
    EXPECT_EQ(body["confirmationText"], std::string(SharedStrings::solemnAffirmation));
}

// The partner approves the removal later: the service removes the device, and its decision, as
// the main window's card shows it, loads the device page's list again. Only an approved removal
// does. The application as it is put together hands the card's decisions to the page.
TEST_F(ManageDevicesTest, AnApprovedRemovalLoadsTheDevicesAgain)
{
    test::Journal journal;
    QQmlEngine engine;
    test::FakePushMessagingClient push;
    push.standing = test::FakePushMessagingClient::failure("no push service");
    test::TestStartupFactory factory { journal, engine, push };
    factory.keychainItems.deviceId = "5f0c4a53-0d9e-4b59-9a53-0c4f9a1e7d21";
    StartupCoordinator coordinator { factory, scheduler };
    YouTabModels& youTab = coordinator.youTabModels();
    const ManageDevicesViewModel& page = youTab.manageDevicesViewModel();
    MainTabBarViewModel& card = coordinator.mainWindowContent().mainTabBarViewModel();
    test::await(youTab.devicesStore().reload());
    ASSERT_EQ(page.rows().rowCount(), 3);
    service.respond("GET", "/v1/devices/list/own", { 200, test::listJson({ kLaptop, kPhone }) });
    service.clearRequests();
    const auto decision = [](const char* id, RestrictRequestMethod method, RestrictMeStatus status) {
        RestrictRequest request;
        request.requestId = id;
        request.method = method;
        request.status = status;
        return request;
    };

    // One at a time on the card.
    card.enqueueDecisions({ decision("req-1", RestrictRequestMethod::deleteDevice, RestrictMeStatus::rejected),
        decision("req-2", RestrictRequestMethod::logOut, RestrictMeStatus::rejected),
        decision("req-3", RestrictRequestMethod::update, RestrictMeStatus::approved),
        decision("req-4", RestrictRequestMethod::deleteDevice, RestrictMeStatus::approved) });
    for (const char* shown : { "req-1", "req-2", "req-3" }) {
        ASSERT_EQ(card.currentRequestId().toStdString(), shown);
        test::drainEvents();
        EXPECT_EQ(countOf("GET", "/v1/devices/list/own"), 0) << shown << " removed no device but loaded the list";
        EXPECT_EQ(page.rows().rowCount(), 3);
        scheduler.advance(MainTabBarViewModel::kCardDuration);
    }

    ASSERT_EQ(card.currentRequestId().toStdString(), "req-4");
    ASSERT_TRUE(test::waitUntil([&] { return page.rows().rowCount() == 2 && !page.isLoading(); }));
    EXPECT_EQ(countOf("GET", "/v1/devices/list/own"), 1) << "only the approved removal loads the list";
    EXPECT_EQ(page.activeCount(), 2);
}

} // namespace
} // namespace qst
