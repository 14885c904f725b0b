// Log-out from the About menu through both roads of the Safe Wall gate, in the whole application
// against the fake service: the log-out request goes out once, when the gate lets it through, and
// the user is signed out only once the service reports the request approved.

#include "tests/Quellstay/Shell/StartupCoordinatorFixture.h"

#include "Quellstay/Common/PlaceholderViewFactory.h"
#include "Quellstay/Main/MainWindowContent.h"
#include "Quellstay/SafeWall/BlockActionNavigationFlow.h"
#include "Quellstay/SafeWall/SafeWallWaitService.h"
#include "Quellstay/Shell/QmlEngineSetup.h"
#include "Quellstay/Shell/StartupCoordinator.h"
#include "Quellstay/You/YouTabModels.h"

#include "QSTShared/Clock.h"
#include "QSTShared/SharedStrings.h"

#include <gtest/gtest.h>

#include <QQmlComponent>

#include <algorithm>

namespace qst {
namespace {

const std::string kWelcome = PlaceholderViewFactory::kWelcomeTitle;
const std::string kMain = PlaceholderViewFactory::kMainTitle;

std::string configsJson(const std::string& unlockRule)
{
    return R"({"user":"u-1","defaultBlockers":{"words":{"blocking":"x","monitoring":"x"}},)"
           R"("safeWall":{"_id":"sw-1","unlockRule":")"
        + unlockRule + R"(","primaryPartner":"p-1","waitTime":60}})";
}

std::string logOutRequest(const std::string& id, const std::string& status)
{
    const std::string decided = status.empty() ? "" : R"(,"status":")" + status + R"(")";
    return R"([{"requestId":")" + id + R"(","created":"2026-12-13T01:00:00.000Z","type":"restrictMe","method":"logOut")"
        + decided + "}]";
}

class LogOutThroughTheGate : public test::StartupCoordinatorFixture {
protected:
    void SetUp() override
    {
        StartupCoordinatorFixture::SetUp();
        service.respond("GET", "/partner-notification",
            { 200, R"([{"user":"u-1","partner":{"_id":"p-1","email":"ann@example.com","fullName":"Ann Lee"}}])" });
        service.respond("GET", "/requests", { 200, "[]" });
        service.respond("POST", "/requests/logOutFromApp", { 201, "{}" });
        service.respond("GET", "/user/info", { 200, test::startupUserJson() });
    }

    std::vector<test::FakeService::Request> logOutRequests() const
    {
        return requestsTo("POST", "/requests/logOutFromApp");
    }

    void startSignedIn(const std::string& unlockRule)
    {
        service.respond("GET", "/trigger-blocker/configs", { 200, configsJson(unlockRule) });
        factory.keychainItems.accessToken = "tok-abc";
        coordinator->start(nullptr);
        ASSERT_TRUE(waitForWindows({ kMain }));
        // The protection data follows the open window.
        ASSERT_TRUE(test::waitUntil([&] {
            return !coordinator->isRefreshingBehindWindow()
                && coordinator->globalWordsBlockerService().globalWindowObserver().isObserving();
        }));
    }

    // The partner's decision reaches the main window at its next look. The answer changes only
    // once the poll under way has its own: the session's first poll takes note of the decisions
    // already made without acting on them, so a decision it saw would never reach the card. A
    // decided request's card shows once the tab bar has fetched the request again: waited for, so
    // that the card's time runs from the scheduler's present.
    void decide(const std::string& status, const std::string& requestId = "r-7")
    {
        RestrictRequestPoller& poller = coordinator->mainWindowContent().poller();
        ASSERT_TRUE(test::waitUntil([&] { return poller.isPolling() && !poller.isFetching(); }));
        service.respond("GET", "/requests", { 200, logOutRequest(requestId, status) });
        poller.pollNow();
        ASSERT_TRUE(test::waitUntil([&] { return !poller.isFetching(); }));
        if (!status.empty() && status != "approved") {
            const MainTabBarViewModel& tabBar = coordinator->mainWindowContent().mainTabBarViewModel();
            ASSERT_TRUE(
                test::waitUntil([&] { return tabBar.currentRequestId() == QString::fromStdString(requestId); }));
        }
    }

    void expectSignedOut()
    {
        ASSERT_TRUE(waitForWindows({ kWelcome }));
        EXPECT_FALSE(factory.keychainItems.accessToken.has_value());
        EXPECT_EQ(factory.network->authorization(), std::nullopt);
        EXPECT_FALSE(coordinator->globalWordsBlockerService().globalWindowObserver().isObserving());
        EXPECT_EQ(coordinator->activeView(), QSTActiveView::welcomeView);
        EXPECT_EQ(logOutRequests().size(), 1u);
    }
};

TEST_F(LogOutThroughTheGate, AfterTheWaitTheRequestGoesOutOnceAndTheApprovedRequestSignsOut)
{
    startSignedIn("timePassed");
    BlockActionNavigationFlow& gate = coordinator->blockActionNavigationFlow();
    test::await(coordinator->youTabModels().aboutViewModel().logout());
    ASSERT_TRUE(gate.isPresented());
    EXPECT_EQ(gate.currentPage(), QStringLiteral("waitTime"));
    test::drainEvents();
    EXPECT_TRUE(logOutRequests().empty());

    // The wait has run out: the wait service runs the filed action, as the countdown does.
    const QUuid id = gate.presentedModeId();
    const SafeWallCoordinator::Mode* mode = gate.mode(id);
    ASSERT_NE(mode, nullptr);
    ASSERT_EQ(mode->kind(), SafeWallCoordinator::Mode::Kind::timer);
    SafeWallWaitService& waits = coordinator->safeWallWaitService();
    ASSERT_TRUE(waits.start(id, *mode->timerAction(), *mode->timerRecord(), Clock::system().now()));
    EXPECT_EQ(waits.runIfDue(id), SafeWallWaitService::RunResult::started);
    ASSERT_TRUE(test::waitUntil([&] { return logOutRequests().size() == 1; }));
    EXPECT_TRUE(logOutRequests()[0].body.empty());
    EXPECT_EQ(openWindows(), std::vector<std::string> { kMain });

    decide("approved");
    expectSignedOut();
}

TEST_F(LogOutThroughTheGate, ThePartnersRequestCarriesTheReasonAndOnlyAnApprovedDecisionSignsOut)
{
    startSignedIn("partnerApprove");
    BlockActionNavigationFlow& gate = coordinator->blockActionNavigationFlow();
    test::await(coordinator->youTabModels().aboutViewModel().logout());
    ASSERT_EQ(gate.currentPage(), QStringLiteral("partnerApproval"));

    PartnerApprovalViewModel& approval
        = *coordinator->mainWindowContent().gateSheetModels()->partnerApprovalViewModel();
    approval.selectPartner(QStringLiteral("p-1"));
    approval.continueToMessage(gate.presentedModeId());
    approval.setApprovalMessage(QStringLiteral("Handing this laptop back to work"));
    approval.sendApprovalRequest();
    ASSERT_TRUE(test::waitUntil([&] { return logOutRequests().size() == 1; }));
    const Json body = Json::parse(logOutRequests()[0].body);
    EXPECT_EQ(body["reason"], "Handing this laptop back to work");
    EXPECT_EQ(body["recipient"]["id"], "p-1");
    EXPECT_EQ(body["confirmationText"], std::string(SharedStrings::solemnAffirmation));

    // A request that waits for the partner, then a rejected one, sign nobody out.
    decide("");
    EXPECT_EQ(openWindows(), std::vector<std::string> { kMain });
    decide("rejected");
    EXPECT_EQ(openWindows(), std::vector<std::string> { kMain });
    EXPECT_TRUE(factory.keychainItems.accessToken.has_value());
    // The rejection's card goes after its time.
    scheduler.advance(std::chrono::seconds(6));

    service.respond("GET", "/requests",
        { 200,
            R"([{"requestId":"r-8","created":"2026-12-13T02:00:00.000Z","type":"restrictMe","method":"logOut",)"
            R"("status":"approved"}])" });
    coordinator->mainWindowContent().poller().pollNow();
    expectSignedOut();
}

TEST_F(LogOutThroughTheGate, TheMainWindowsYouTabShowsTheTabsPagesOverTheSharedModels)
{
    startSignedIn("timePassed");
    const auto shown = std::find_if(factory.windows.begin(), factory.windows.end(),
        [](const auto& window) { return window->open && window->page.title.toStdString() == kMain; });
    ASSERT_NE(shown, factory.windows.end());
    const ShellPage page = (*shown)->page;
    setUpQmlEngine(engine);
    QQmlComponent component(&engine, page.source);
    std::unique_ptr<QObject> content(component.createWithInitialProperties(page.initialProperties));
    ASSERT_NE(content, nullptr) << component.errorString().toStdString();
    coordinator->mainWindowContent().mainTabBarViewModel().setSelectedTab(2);
    auto* tab = content->findChild<QObject*>(QStringLiteral("youTabView"));
    ASSERT_NE(tab, nullptr);
    YouTabModels& models = coordinator->youTabModels();
    EXPECT_EQ(tab->property("aboutViewModel").value<QObject*>(), &models.aboutViewModel());
    EXPECT_EQ(tab->property("manageDevicesViewModel").value<QObject*>(), &models.manageDevicesViewModel());
    EXPECT_EQ(tab->property("safeWallViewModel").value<QObject*>(), &coordinator->configureSafeWallViewModel());
    // The main window's gate guards the tab's actions.
    EXPECT_TRUE(models.aboutViewModel().navigateToSafeWall);
    EXPECT_TRUE(models.manageDevicesViewModel().navigateToSafeWall);
    coordinator->mainWindowContent().mainTabBarViewModel().setSelectedTab(0);
}

} // namespace
} // namespace qst
