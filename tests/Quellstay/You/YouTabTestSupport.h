#pragma once

// The You tab's models over the real network client, repositories and stores, against the fake
// service; the Safe Wall gate's flow, waits and sheet models with a manual clock and scheduler,
// so that a wait passes when the test says so. URLs opened by the tab are recorded.

#include "tests/Quellstay/Stores/StoresTestSupport.h"

#include "Quellstay/Main/GateSheetModels.h"
#include "Quellstay/SafeWall/BlockActionNavigationFlow.h"
#include "Quellstay/SafeWall/SafeWallActionCatalog.h"
#include "Quellstay/SafeWall/SafeWallWaitService.h"
#include "Quellstay/Stores/SafeWallConfigStore.h"
#include "Quellstay/You/AboutViewModel.h"
#include "Quellstay/You/DeviceSettingsAPIClient.h"
#include "Quellstay/You/DevicesStore.h"
#include "Quellstay/You/ManageDevicesViewModel.h"

#include "QSTRepository/Account/DevicesRepository.h"
#include "QSTRepository/Account/PreferencesRepository.h"
#include "QSTRepository/Account/UserRepository.h"
#include "QSTRepository/Protection/SafeWallRepository.h"
#include "QSTShared/Clock.h"

#include "ManualScheduler.h"

#include <QLocale>
#include <QTemporaryDir>

#include <chrono>
#include <string>
#include <vector>

namespace qst::test {

using namespace std::chrono_literals;

// The time of the manual scheduler: it moves as the scheduler runs its callbacks.
class SchedulerClock final : public Clock {
public:
    explicit SchedulerClock(const ManualScheduler& scheduler) : scheduler_(scheduler) { }
    TimePoint now() const override { return start_ + scheduler_.elapsed(); }

private:
    const ManualScheduler& scheduler_;
    TimePoint start_ { std::chrono::hours(24 * 365 * 56) };
};

// A device record as the service lists it; no lastSeen when `lastSeen` is empty.
inline std::string deviceJson(const std::string& id, const std::string& deviceId, const std::string& status,
    const std::string& client, const std::string& name, const std::string& lastSeen = "")
{
    const std::string seen = lastSeen.empty() ? "" : R"("lastSeen":")" + lastSeen + R"(",)";
    return R"({"_id":")" + id + R"(","appStatus":")" + status + R"(","deviceId":")" + deviceId + R"(",)" + seen
        + R"("platform":{"deviceModelName":")" + name
        + R"(","deviceSpecs":{"Memory":"8 GB","RAM":"8 GB"},"os":"os","version":1,"client":")" + client + R"("}})";
}

inline std::string listJson(const std::vector<std::string>& entries)
{
    std::string list;
    for (const std::string& entry : entries) {
        list += (list.empty() ? "" : ",") + entry;
    }
    return "[" + list + "]";
}

// The protection configuration whose Safe Wall part has `unlockRule` (primary partner p-1).
inline std::string configsJson(const std::string& unlockRule, int waitTime = 60)
{
    return R"({"user":"u-1","safeWall":{"_id":"sw-1","unlockRule":")" + unlockRule + R"(","primaryPartner":"p-1",)"
        + R"("waitTime":)" + std::to_string(waitTime) + "}}";
}

inline std::string partnerJson(const std::string& id, const std::string& name)
{
    return R"({"user":"u-1","partner":{"_id":")" + id + R"(","email":")" + id + R"(@example.com","fullName":")" + name
        + R"("}})";
}

class YouTabTest : public StoreServiceTest {
protected:
    QTemporaryDir folder;
    PreferencesRepository preferences { folder.filePath(QStringLiteral("preferences.ini")) };
    UserRepository users { client, preferences };
    SafeWallRepository safeWallRepository { client, preferences };
    SafeWallConfigStore safeWallStore { users, safeWallRepository };
    DevicesRepository devicesRepository { client };
    DeviceSettingsAPIClient settingsClient { client };
    DevicesStore devicesStore { devicesRepository, [this] { return settingsClient.fetchDeviceSettings(); } };
    ManualScheduler scheduler;
    SchedulerClock clock { scheduler };
    SafeWallActionCatalog catalog;
    BlockActionNavigationFlow flow;
    SafeWallWaitService waits { preferences, catalog, clock, scheduler };
    GateSheetModels gate { flow, safeWallStore, waits, clock, scheduler };
    std::vector<QUrl> opened;
    AboutViewModel about { safeWallStore, users, catalog, AboutUsStrings::youTab(), [this](const QUrl& url) {
                              opened.push_back(url);
                              return true;
                          } };
    ManageDevicesViewModel devices { safeWallStore, devicesStore, catalog };

    void SetUp() override
    {
        StoreServiceTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        about.navigateToSafeWall = flow.gateHandler();
        devices.navigateToSafeWall = flow.gateHandler();
        service.respond("GET", "/partner-notification",
            { 200, listJson({ partnerJson("p-1", "Ann Lee"), partnerJson("p-2", "Bo Stone") }) });
        service.respond("GET", "/v1/devices/settings",
            { 200, R"({"maxDevices":5,"adminGrantedExtraDevices":0,"totalAllowedDevices":5})" });
    }

    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        StoreServiceTest::TearDown();
    }

    // The Safe Wall configuration (and the partners) from the service into the store.
    void loadSafeWall(const std::string& unlockRule)
    {
        service.respond("GET", "/trigger-blocker/configs", { 200, configsJson(unlockRule) });
        await(safeWallStore.fetchConfig());
    }

    // The device rows' names, in order.
    std::vector<std::string> rowNames() const
    {
        std::vector<std::string> names;
        for (const DeviceModel& device : devices.rows().devices()) {
            names.push_back(device.platform.deviceModelName);
        }
        return names;
    }

    long countOf(const std::string& method, const std::string& path) const
    {
        const auto lines = requestLines();
        return std::count(lines.begin(), lines.end(), method + " " + path);
    }

    // The gate's wait runs out: the filed action runs.
    void waitOut()
    {
        gate.timerViewModel()->startCountdown(flow.presentedModeId());
        scheduler.advance(std::chrono::minutes(61));
    }

    // The user picks `partner`, writes `reason` and sends the approval request.
    void approve(const std::string& partner, const QString& reason)
    {
        PartnerApprovalViewModel& approval = *gate.partnerApprovalViewModel();
        approval.selectPartner(QString::fromStdString(partner));
        approval.continueToMessage(flow.presentedModeId());
        approval.setApprovalMessage(reason);
        approval.sendApprovalRequest();
    }
};

} // namespace qst::test
