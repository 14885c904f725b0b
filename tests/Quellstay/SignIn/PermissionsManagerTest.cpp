#include "Quellstay/SignIn/PermissionsManager.h"
#include "Quellstay/SignIn/PermissionsViewModel.h"

#include "AccessibilityBusSwitch.h"
#include "Async.h"
#include "LogCapture.h"
#include "ManualScheduler.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qst {
namespace {

class PermissionsWatchTest : public ::testing::Test {
protected:
    test::ManualScheduler scheduler;
    test::LogCapture log;
};

// On the test session's accessibility bus, switched off first and restored after. The switch is
// the session's: only tests of this fixture may turn it, since the other tests of the suite run
// beside them and would turn it under their feet.
class PermissionsManagerTest : public PermissionsWatchTest {
protected:
    void SetUp() override
    {
        saved = test::AccessibilityBusSwitch::get();
        if (!saved) {
            GTEST_SKIP() << "no accessibility bus launcher on this session bus (run under scripts/test)";
        }
        ASSERT_TRUE(test::AccessibilityBusSwitch::set(false));
    }
    void TearDown() override
    {
        if (saved) {
            test::AccessibilityBusSwitch::set(*saved);
        }
    }

    std::optional<bool> saved;
};

TEST_F(PermissionsManagerTest, AccessibilityWithdrawnAfterTheWatchEndedIsSeenAtTheNextRefresh)
{
    ASSERT_TRUE(test::AccessibilityBusSwitch::set(true));
    PermissionsManager manager(QDBusConnection::sessionBus(), scheduler);
    ASSERT_TRUE(manager.isAXPermissionTrusted());
    PermissionsViewModel page(manager, [] {});
    QSignalSpy changes(&manager, &PermissionsManager::isAXPermissionTrustedChanged);

    ASSERT_TRUE(test::AccessibilityBusSwitch::set(false));
    manager.refreshAXPermission();
    EXPECT_FALSE(manager.isAXPermissionTrusted());
    EXPECT_FALSE(page.isAccessibilityGranted());
    EXPECT_EQ(page.buttonTitle(), QStringLiteral("Grant permission"));
    EXPECT_EQ(changes.count(), 1);
    manager.refreshAXPermission();
    EXPECT_EQ(changes.count(), 1) << "announced again without a change";
}

TEST_F(PermissionsManagerTest, AnOpenPageFollowsTheSwitchTurnedElsewhereWithinASecondBothWays)
{
    using namespace std::chrono_literals;
    PermissionsManager manager(QDBusConnection::sessionBus(), scheduler);
    PermissionsViewModel page(manager, [] {});
    ASSERT_FALSE(page.isAccessibilityGranted());
    QSignalSpy changes(&page, &PermissionsViewModel::changed);

    // Switched on in the desktop's settings (or by a screen reader), no button pressed.
    ASSERT_TRUE(test::AccessibilityBusSwitch::set(true));
    EXPECT_TRUE(test::waitUntil([&] { return page.isAccessibilityGranted(); }, test::kHangBound))
        << "still \"not granted\"";
    EXPECT_TRUE(page.isAutomationGranted());
    EXPECT_EQ(page.buttonTitle().toStdString(), PermissionsViewModel::kAllSet);
    EXPECT_GE(changes.count(), 1);

    // And off again.
    ASSERT_TRUE(test::AccessibilityBusSwitch::set(false));
    EXPECT_TRUE(test::waitUntil([&] { return !page.isAccessibilityGranted(); }, test::kHangBound)) << "still granted";
    EXPECT_EQ(page.buttonTitle().toStdString(), PermissionsViewModel::kGrantPermission);
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "no poll was needed";
}

TEST_F(PermissionsManagerTest, GrantPermissionSwitchesTheBusOnAndTheWatchNoticesIt)
{
    PermissionsManager manager(QDBusConnection::sessionBus(), scheduler, [] { return std::size_t(0); });
    bool next = false;
    PermissionsViewModel page(manager, [&] { next = true; });
    EXPECT_FALSE(manager.isAXPermissionTrusted());
    EXPECT_FALSE(manager.isAppleScriptPermissionsTrusted());
    EXPECT_EQ(page.buttonTitle(), QStringLiteral("Grant permission"));

    page.buttonTapped();
    EXPECT_TRUE(manager.isRunning());
    EXPECT_EQ(test::AccessibilityBusSwitch::get(), std::optional<bool>(true)) << "switched on for the session";
    EXPECT_FALSE(manager.isAXPermissionTrusted()) << "learnt only from the watch";
    const std::size_t pending = scheduler.pendingCount();
    page.buttonTapped(); // a second press while the watch runs: nothing
    EXPECT_EQ(scheduler.pendingCount(), pending);

    scheduler.advance(PermissionsManager::kWatchInterval);
    EXPECT_TRUE(manager.isAXPermissionTrusted());
    // No browser installed: Automation is granted, and the watch ends.
    EXPECT_TRUE(manager.isAppleScriptPermissionsTrusted());
    EXPECT_FALSE(manager.isRunning());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_TRUE(log.contains("debug|Checking permissions in progress..."));
    EXPECT_TRUE(log.contains("debug|Found 0 installed browsers."));

    EXPECT_EQ(page.buttonTitle(), QStringLiteral("All Set"));
    page.buttonTapped();
    EXPECT_FALSE(next) << "the next page came inside the button's handler";
    QCoreApplication::processEvents();
    EXPECT_TRUE(next);
}

TEST_F(PermissionsWatchTest, TheWatchKeepsGoingUntilTheBusIsOnOrThePageStopsIt)
{
    // The bus refuses to be switched here: a connection without the launcher.
    PermissionsManager manager(QDBusConnection(QStringLiteral("none")), scheduler);
    manager.requestPermissions();
    ASSERT_TRUE(manager.isRunning());
    for (int pass = 0; pass < 3; ++pass) {
        scheduler.advance(PermissionsManager::kWatchInterval);
        EXPECT_FALSE(manager.isAXPermissionTrusted());
        EXPECT_TRUE(manager.isRunning());
    }
    PermissionsViewModel page(manager, [] {});
    page.windowClosed();
    EXPECT_FALSE(manager.isRunning());
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    // The start-up check grants Automation whatever the browsers.
    EXPECT_TRUE(test::await(manager.isAutomationProcessTrusted(true)));
}

} // namespace
} // namespace qst
