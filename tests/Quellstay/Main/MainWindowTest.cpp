// The main window as the application shows it, against the development service: the main
// coordinator's choice of page in its one window, a fresh page on every showing over view models
// that live on, the gate handler installed at each showing, and pictures of every tab, every
// protection level and the decision card in each status for a reviewer (build/screenshots/main).

#include "Quellstay/Common/PlaceholderViewFactory.h"
#include "Quellstay/Main/MainWindowContent.h"
#include "Quellstay/Main/RefreshFailureBanner.h"
#include "Quellstay/Main/UnavailableRemoteNotificationRegistrar.h"
#include "Quellstay/Shell/MainCoordinator.h"
#include "Quellstay/Shell/QmlEngineSetup.h"
#include "Quellstay/Shell/TKWindowHost.h"

#include "AccessibleReach.h"
#include "Async.h"
#include "BannerOrder.h"
#include "FakeKeychainRepository.h"
#include "FakePushMessagingClient.h"
#include "FocusChain.h"
#include "KeyboardWalk.h"
#include "ManualScheduler.h"
#include "OffscreenByDefault.h"
#include "QmlWarningWatch.h"
#include "SignedInSession.h"
#include "tests/Quellstay/PageLegibility.h"

#include "QSTRepository/Account/AuthenticationRepository.h"
#include "QSTRepository/Account/DevicesRepository.h"
#include "QSTRepository/Protection/BlockerRepository.h"
#include "QSTRepository/Protection/SafeWallRepository.h"
#include "QSTRepository/Protection/TriggerBlocksRepository.h"
#include "QSTShared/ManualClock.h"
#include "QSTToolKit/PushRouter.h"
#include "Quellstay/Blocker/ProtectionSwitchOff.h"
#include "Quellstay/Common/PermissionStore.h"
#include "Quellstay/Common/SessionState.h"
#include "Quellstay/SafeWall/BlockActionNavigationFlow.h"
#include "Quellstay/SafeWall/ConfigureSafeWallViewModel.h"
#include "Quellstay/SafeWall/SafeWallActionCatalog.h"
#include "Quellstay/SafeWall/SafeWallMessages.h"
#include "Quellstay/SafeWall/SafeWallWaitService.h"
#include "Quellstay/Stores/BlockerConfigStore.h"
#include "Quellstay/Stores/SafeWallConfigStore.h"
#include "Quellstay/You/YouTabModels.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qst::test {
namespace {

using Settings = BlockerAndMonitorSettings;
using S = Settings::Status;

// Saves a picture where a reviewer finds it: the build folder's screenshots.
// Every text shown in `shown` (the window pictured, none for a picture of something else) is read
// by a screen reader first.
void keep(const QQuickWindow* shown, const QImage& image, const QString& name)
{
    if (shown) {
        EXPECT_EQ(test::unreadTexts(*const_cast<QQuickWindow*>(shown)).join(QStringLiteral(" | ")).toStdString(), "")
            << name.toStdString();
    }
    const QString folder = qEnvironmentVariable("QST_SCREENSHOT_DIR", QStringLiteral(QST_SCREENSHOT_DIR));
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(QDir(folder).filePath(name)));
}

class Permissions final : public PermissionStore {
public:
    bool accessibility = true;
    bool automation = true;
    bool isAXPermissionTrusted() const override { return accessibility; }
    void refreshAXPermission() override { }
    bool isAppleScriptPermissionsTrusted() const override { return automation; }
    void setAppleScriptPermissionsTrusted(bool trusted) override { automation = trusted; }
    QCoro::Task<bool> isAutomationProcessTrusted(bool) override { co_return automation; }
};

// The placeholder pages, keeping the permissions page's next action for the test to run.
class Views final : public ShellViewFactory {
public:
    std::function<void()> permissionsNext;
    ShellPage welcomePage(std::function<void()> onSignInTapped) override
    {
        return placeholders.welcomePage(std::move(onSignInTapped));
    }
    ShellPage signInPage(AuthViewModel& viewModel) override { return placeholders.signInPage(viewModel); }
    ShellPage permissionsPage(std::function<void()> onNext) override
    {
        permissionsNext = std::move(onNext);
        return placeholders.permissionsPage(permissionsNext);
    }
    ShellPage mainPage() override { return placeholders.mainPage(); }

private:
    PlaceholderViewFactory placeholders;
};

class MainWindow : public ::testing::Test {
protected:
    // First, so that it goes last: what the pages print while they go counts too.
    test::QmlWarningWatch qmlWarnings;

    SignedInSession session;
    NetworkClient& network = session.network;
    PreferencesRepository& preferences = session.preferences;
    UserRepository& users = session.users;
    FakeKeychainRepository keychain;
    FakePushMessagingClient pushMessaging;
    AuthenticationRepository auth { network, users, keychain, pushMessaging };
    BlockerRepository blockerRepository { network };
    TriggerBlocksRepository triggersRepository { network };
    SafeWallRepository safeWallRepository { network, preferences };
    BlockerConfigStore blockerStore { blockerRepository, triggersRepository };
    SafeWallConfigStore safeWallStore { users, safeWallRepository };
    ConfigureSafeWallViewModel configureSafeWall { safeWallStore, safeWallRepository, users,
        ConfigureSafeWallViewModel::SafeWallMode::settings, ConfigureSafeWallViewModel::Mode::fortress };
    BlockActionNavigationFlow gateFlow;
    PushRouter router;
    ManualScheduler scheduler;
    UnavailableRemoteNotificationRegistrar registrar;
    Permissions permissions;
    Views views;
    int logouts = 0;
    std::unique_ptr<MainWindowContent> content;
    QQmlEngine engine;
    TKWindowHost* host = nullptr;
    std::unique_ptr<MainCoordinator> coordinator;
    std::vector<QSTActiveView> activeViews;

    void SetUp() override
    {
        session.signIn();
        setUpQmlEngine(engine);
        content = std::make_unique<MainWindowContent>(
            MainWindowContent::Dependencies { users, auth, blockerStore, safeWallStore, router, gateFlow,
                configureSafeWall, registrar, scheduler, [this] { ++logouts; }, {}, {}, {} });
        auto window = std::make_unique<TKWindowHost>(engine);
        host = window.get();
        coordinator = std::make_unique<MainCoordinator>(
            std::move(window), views,
            MainCoordinator::Members { blockerStore, safeWallStore, permissions, users, auth, safeWallRepository,
                configureSafeWall, gateFlow },
            [this](QSTActiveView view) { activeViews.push_back(view); }, content.get());
    }

    void TearDown() override
    {
        // A poll or refresh still under way ends now, as the application's owners end theirs, so
        // that its task does not outlive the test waiting for an answer.
        network.cancelAll();
        drainEvents();
        coordinator.reset();
        drainEvents();
    }

    QQuickItem* root() const { return host->window()->rootObject(); }

    template <typename T = QQuickItem> T* find(const char* name) const
    {
        return root()->findChild<T*>(QString::fromLatin1(name));
    }

    // The shown item named `name` in the item tree below `from` (the window's content: the
    // gate's sheet is a popup in its overlay, not under the page).
    QQuickItem* shown(const QString& name, QQuickItem* from = nullptr) const
    {
        QQuickItem* start = from ? from : host->window()->contentItem();
        for (QQuickItem* child : start->childItems()) {
            if (child->objectName() == name && child->isVisible()) {
                return child;
            }
            if (QQuickItem* found = shown(name, child)) {
                return found;
            }
        }
        return nullptr;
    }

    // Presses `item` through its accessible action, as assistive technology does.
    static void press(QQuickItem* item, const char* what)
    {
        ASSERT_TRUE(item) << what;
        ASSERT_TRUE(pressThroughAccessibility(item)) << what << " has no press action";
        drainEvents();
    }

    QImage grab()
    {
        drainEvents();
        return host->window()->grabWindow();
    }

    // The main window again, over content that has the Safe Wall's wait service and clock, so
    // that the gate sheet is wired in.
    // `switchOff` runs the home tab's switches (none: they do nothing).
    void showWithWaits(SafeWallWaitService& waits, const Clock& clock, const std::function<void(bool)>& switchOff = {})
    {
        showContent(MainWindowContent::Dependencies { users, auth, blockerStore, safeWallStore, router, gateFlow,
            configureSafeWall, registrar, scheduler, [this] { ++logouts; }, {}, switchOff, switchOff, &waits, &clock });
    }

    // The main window again, over new content made of `dependencies`.
    void showContent(MainWindowContent::Dependencies dependencies)
    {
        coordinator.reset();
        content = std::make_unique<MainWindowContent>(std::move(dependencies));
        auto window = std::make_unique<TKWindowHost>(engine);
        host = window.get();
        coordinator = std::make_unique<MainCoordinator>(
            std::move(window), views,
            MainCoordinator::Members { blockerStore, safeWallStore, permissions, users, auth, safeWallRepository,
                configureSafeWall, gateFlow },
            [this](QSTActiveView view) { activeViews.push_back(view); }, content.get());
        coordinator->showMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host->window()));
    }
};

TEST_F(MainWindow, TheCoordinatorShowsThePermissionsPageOrTheMainWindowInOneWindow)
{
    // A missing permission: the permissions page, 720 x 480.
    permissions.automation = false;
    coordinator->start();
    ASSERT_NE(host->window(), nullptr);
    TKWindow* window = host->window();
    EXPECT_EQ(window->size(), QSize(720, 480));
    EXPECT_EQ(activeViews, std::vector<QSTActiveView> { QSTActiveView::permissionView });

    // The page's next action: the main window, in the same window, once.
    ASSERT_TRUE(views.permissionsNext);
    views.permissionsNext();
    ASSERT_TRUE(waitUntil([&] { return activeViews.size() == 2; }));
    EXPECT_EQ(host->window(), window);
    EXPECT_EQ(window->size(), QSize(720, 530));
    EXPECT_EQ(window->title(), QStringLiteral("Quellstay"));
    EXPECT_EQ(activeViews.back(), QSTActiveView::mainView);
    // The gate handler is in place and opens the sheet over the content; the decisions' poll runs.
    ASSERT_TRUE(static_cast<bool>(configureSafeWall.navigateToSafeWall));
    configureSafeWall.navigateToSafeWall(SafeWallCoordinator::Mode::configureFromSettings());
    EXPECT_TRUE(gateFlow.isPresented());
    EXPECT_EQ(gateFlow.currentPage(), QStringLiteral("waitTime"));
    EXPECT_TRUE(find<QQuickItem>("gateSheetHost")->isVisible());
    gateFlow.cancel();
    EXPECT_FALSE(find<QQuickItem>("gateSheetHost")->isVisible());
    EXPECT_TRUE(content->poller().isPolling());

    // Shown again ("Show" in the tray): the same window, a new page over the same view models.
    QQuickItem* firstPage = root();
    content->mainTabBarViewModel().setSelectedTab(2);
    coordinator->showMainWindow();
    EXPECT_EQ(host->window(), window);
    EXPECT_NE(root(), firstPage);
    EXPECT_EQ(root()->property("viewModel").value<QObject*>(), &content->mainTabBarViewModel());
    EXPECT_EQ(content->mainTabBarViewModel().selectedTab(), 2);
    EXPECT_EQ(activeViews.back(), QSTActiveView::mainView);

    // Both permissions granted: the main window at once.
    permissions.automation = true;
    coordinator->start();
    EXPECT_EQ(activeViews.back(), QSTActiveView::mainView);
}

TEST_F(MainWindow, TheGateSheetShowsOverTheMainWindowWithNewModelsForEachFiling)
{
    // The application's content: the wait service and the clock given, so the sheet is wired in.
    // (No wait is started here: the clock of the application will do.)
    const Clock& clock = Clock::system();
    SafeWallActionCatalog catalog;
    SafeWallWaitService waits { preferences, catalog, clock, scheduler };
    ASSERT_NO_FATAL_FAILURE(showWithWaits(waits, clock));
    GateSheetModels* models = content->gateSheetModels();
    ASSERT_NE(models, nullptr);

    // A filing opens the Safe Wall's sheet on its first page, bound to a new pair of models.
    const QPointer<TimerViewModel> firstTimer = models->timerViewModel();
    ASSERT_TRUE(static_cast<bool>(configureSafeWall.navigateToSafeWall));
    configureSafeWall.navigateToSafeWall(SafeWallCoordinator::Mode::configureFromSettings());
    ASSERT_TRUE(gateFlow.isPresented());
    EXPECT_NE(models->timerViewModel(), firstTimer.data());
    // The sheet is a popup in the window's overlay: looked for in the scene, not under the page.
    const auto shown = [&](const QString& name) -> QQuickItem* {
        std::function<QQuickItem*(QQuickItem*)> search = [&](QQuickItem* item) -> QQuickItem* {
            if (item->objectName() == name && item->isVisible()) {
                return item;
            }
            for (QQuickItem* child : item->childItems()) {
                if (QQuickItem* found = search(child)) {
                    return found;
                }
            }
            return nullptr;
        };
        return search(host->window()->contentItem());
    };
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("waitTimeView")) != nullptr; }));
    QQuickItem* sheet = shown(QStringLiteral("sheetContent"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(QSizeF(sheet->width(), sheet->height()), QSizeF(480, 268));
    keep(host->window(), grab(), QStringLiteral("main-gate-sheet.png"));

    // Closed and filed again: the sheet goes, and comes back over another pair.
    const QPointer<TimerViewModel> secondTimer = models->timerViewModel();
    gateFlow.cancel();
    EXPECT_FALSE(find<QQuickItem>("gateSheetHost")->isVisible());
    configureSafeWall.navigateToSafeWall(SafeWallCoordinator::Mode::configureFromSettings());
    EXPECT_NE(models->timerViewModel(), secondTimer.data());
    drainEvents();
    // The pair of an earlier filing is let go.
    EXPECT_TRUE(secondTimer.isNull());
    gateFlow.cancel();
}

TEST_F(MainWindow, ASwitchOffWaitingAtTheSafeWallShowsOnItsCardAndOpensItsCountdown)
{
    ManualClock clock(std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50)));
    SafeWallActionCatalog catalog;
    SafeWallWaitService waits { preferences, catalog, clock, scheduler };
    ASSERT_NO_FATAL_FAILURE(showWithWaits(waits, clock));
    HomeTabViewModel& home = content->homeTabViewModel();
    blockerStore.setBlockerConfig(std::nullopt); // the service has answered: the cards show
    home.setSettings(Settings(S::active, {}), Settings(S::active, {}));
    EXPECT_EQ(home.blockerCard()->pendingChangeText(), QString());
    EXPECT_FALSE(find<QQuickItem>("pendingChangeButton")->isVisible());

    // The Blocker's switch-off waits, started earlier (this run or a kept one).
    int runs = 0;
    const QUuid id = QUuid::createUuid();
    ASSERT_TRUE(waits.start(
        id,
        [&runs]() -> QCoro::Task<void> {
            ++runs;
            co_return;
        },
        ProtectionSwitchOff::record(true), clock.now() + std::chrono::minutes(42)));
    EXPECT_EQ(home.blockerCard()->pendingChangeText(), QStringLiteral("Turns off in 42 min"));
    EXPECT_EQ(home.monitorCard()->pendingChangeText(), QString());
    drainEvents();
    auto* pending = find<QQuickItem>("pendingChangeButton");
    ASSERT_NE(pending, nullptr);
    ASSERT_TRUE(pending->isVisible());
    EXPECT_EQ(
        find<QQuickItem>("pendingChangeText")->property("text").toString(), QStringLiteral("Turns off in 42 min"));
    keep(host->window(), grab(), QStringLiteral("home-pending-switch-off.png"));

    // Pressed: the sheet opens at that wait's countdown, which "Cancel" ends.
    QMetaObject::invokeMethod(pending, "clicked");
    ASSERT_TRUE(gateFlow.isPresented());
    EXPECT_EQ(gateFlow.currentPage(), QStringLiteral("countdownView"));
    TimerViewModel* timer = content->gateSheetModels()->timerViewModel();
    EXPECT_EQ(timer->modeId().value_or(QUuid()), id);
    EXPECT_EQ(timer->timeRemaining(), 42 * 60.0);
    keep(host->window(), grab(), QStringLiteral("home-pending-switch-off-countdown.png"));
    timer->cancel();
    EXPECT_FALSE(gateFlow.isPresented());
    EXPECT_EQ(home.blockerCard()->pendingChangeText(), QString());
    clock.advance(std::chrono::hours(1));
    scheduler.advance(std::chrono::hours(1));
    drainEvents();
    EXPECT_EQ(runs, 0);
    coordinator.reset();
    content.reset();
}

TEST_F(MainWindow, ALogOutWhoseWaitHasPassedSignsOutAsSoonAsTheServiceHasTakenIt)
{
    ManualClock clock(std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50)));
    SafeWallActionCatalog catalog;
    SafeWallWaitService waits { preferences, catalog, clock, scheduler };
    ASSERT_NO_FATAL_FAILURE(showWithWaits(waits, clock));
    // The poll of the decisions has taken note of those made before.
    ASSERT_TRUE(content->poller().isPolling());
    ASSERT_TRUE(waitUntil([&] { return !content->poller().isFetching(); }));

    // The log-out, through a wait of half a minute, well before the next poll is due.
    const QUuid id = QUuid::createUuid();
    ASSERT_TRUE(waits.start(
        id, [this] { return users.requestLogOutFromApp(std::nullopt); }, std::nullopt,
        clock.now() + std::chrono::seconds(30)));
    clock.advance(std::chrono::seconds(30));
    scheduler.advance(std::chrono::seconds(30));
    ASSERT_TRUE(waitUntil([&] { return waits.state(id) == SafeWallWaitService::State::succeeded; }));

    // The service approved it at once: the log-out follows without waiting for the next poll.
    EXPECT_TRUE(waitUntil([&] { return logouts == 1; })) << "still signed in until the next poll";
    drainEvents();
    EXPECT_EQ(logouts, 1);
    coordinator.reset();
    content.reset();
}

// The window closed while a change goes at the end of its wait: nothing is cancelled, and the
// window shown again has the sheet still up, saying that the change is being sent; the change's
// end closes it.
TEST_F(MainWindow, ClosedWhileItsChangeIsBeingSentTheWindowShowsTheSheetSayingSoAgain)
{
    ManualClock clock(std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50)));
    SafeWallActionCatalog catalog;
    SafeWallWaitService waits { preferences, catalog, clock, scheduler };
    ASSERT_NO_FATAL_FAILURE(showWithWaits(waits, clock));
    const QString beingSent = SafeWallMessages::text(SafeWallMessages::alreadyRunning);
    const auto subheader = [&] {
        QQuickItem* item = shown(QStringLiteral("countdownSubheader"));
        return item ? item->property("text").toString() : QString();
    };

    // A change whose wait has passed, held on its way to the service until `taken` fires.
    QTimer taken;
    taken.setSingleShot(true);
    taken.start(std::chrono::hours(1));
    int runs = 0;
    const QUuid id = QUuid::createUuid();
    ASSERT_TRUE(waits.start(
        id,
        [&runs, &taken]() -> QCoro::Task<void> {
            ++runs;
            co_await taken;
        },
        std::nullopt, clock.now() + std::chrono::seconds(30)));
    // However the test ends, the change is let go and ends before its wait service does.
    const auto letGo = qScopeGuard([&] {
        taken.start(0);
        waitUntil([&] { return waits.state(id) != SafeWallWaitService::State::running; });
    });
    ASSERT_TRUE(gateFlow.showWait(id));
    clock.advance(std::chrono::seconds(30));
    scheduler.advance(std::chrono::seconds(30));
    ASSERT_EQ(waits.state(id), SafeWallWaitService::State::running);
    ASSERT_TRUE(waitUntil([&] { return subheader() == beingSent; })) << subheader().toStdString();

    // Closed as the window manager closes it: the application stays in the tray.
    host->window()->close();
    drainEvents();
    ASSERT_FALSE(host->isOpen());
    EXPECT_EQ(waits.state(id), SafeWallWaitService::State::running);
    EXPECT_TRUE(gateFlow.isPresented());

    // "Show": the sheet is there, saying so, beside its spinner.
    coordinator->showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host->window()));
    ASSERT_TRUE(waitUntil([&] { return subheader() == beingSent; })) << subheader().toStdString();
    EXPECT_NE(shown(QStringLiteral("countdownSpinner")), nullptr);
    keep(host->window(), grab(), QStringLiteral("main-gate-sheet-being-sent.png"));

    taken.start(0);
    ASSERT_TRUE(waitUntil([&] { return waits.state(id) == SafeWallWaitService::State::succeeded; }));
    EXPECT_FALSE(gateFlow.isPresented());
    drainEvents();
    EXPECT_EQ(shown(QStringLiteral("countdownView")), nullptr);
    EXPECT_EQ(runs, 1);
    coordinator.reset();
    content.reset();
}

TEST_F(MainWindow, WhileTheGateSheetShowsNothingBehindItIsInReachAndOnceItClosesThePageIs)
{
    const Clock& clock = Clock::system();
    SafeWallActionCatalog catalog;
    SafeWallWaitService waits { preferences, catalog, clock, scheduler };
    ASSERT_NO_FATAL_FAILURE(showWithWaits(waits, clock));
    MainTabBarViewModel& tabs = content->mainTabBarViewModel();
    tabs.setSelectedTab(0);
    drainEvents();
    // The window's own guard, twice over: the sheet goes with its page's loader each time.
    for (const int tab : { 2, 0 }) {
        configureSafeWall.navigateToSafeWall(SafeWallCoordinator::Mode::configureFromSettings());
        ASSERT_TRUE(gateFlow.isPresented());
        QQuickItem* cancel = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (cancel = shown(QStringLiteral("cancelButton"))) != nullptr; }));
        QObject* sheet = cancel;
        while (sheet && !sheet->inherits("QQuickPopup")) {
            sheet = sheet->parent();
        }
        ASSERT_TRUE(sheet);
        drainEvents();
        EXPECT_EQ(reachableOutside(*host->window(), popupItemOf(sheet)).join(QStringLiteral(", ")).toStdString(), "");
        QQuickItem* tabButton = shown(QStringLiteral("tab%1").arg(tab), find<QQuickItem>("tabBar"));
        const int before = tabs.selectedTab();
        press(tabButton, "a tab behind the sheet");
        EXPECT_EQ(tabs.selectedTab(), before) << "the tab bar behind the sheet took a press";

        press(cancel, "Cancel");
        EXPECT_FALSE(gateFlow.isPresented());
        // The very next press on the page counts, as a person's would.
        press(tabButton, "a tab");
        EXPECT_EQ(tabs.selectedTab(), tab) << "the page behind the closed sheet took no press";
    }
}

TEST_F(MainWindow, AHeaderRefreshThatDoesNotComeThroughSaysSoInTheBanner)
{
    coordinator->showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host->window()));
    const auto refresh = [&] {
        press(find<QQuickItem>("refreshButton"), "the header's refresh");
        ASSERT_TRUE(waitUntil([&] { return !content->sync().isSyncing(); }, std::chrono::seconds(30)));
    };

    // The service answers with an error: its words are in the banner.
    session.service.server().respond("GET", "/trigger-blocker/configs", { 503, "" });
    ASSERT_NO_FATAL_FAILURE(refresh());
    ASSERT_TRUE(content->banner().data().has_value()) << "a failed refresh showed nothing";
    EXPECT_EQ(content->banner().data()->title, std::optional<std::string>(RefreshFailureBanner::kTitle));
    EXPECT_EQ(content->banner().data()->detail,
        std::string(RefreshFailureBanner::kErrorAnswerPrefix) + "Oops something happened(status code: 503)"
            + RefreshFailureBanner::kErrorAnswerSuffix);
    EXPECT_EQ(content->banner().data()->type, BannerType::error);
    ASSERT_TRUE(waitUntil([&] { return find<QQuickItem>("bannerSlot")->opacity() == 1.0; }));
    content->banner().close();

    // The service does not answer at all.
    session.service.server().stop();
    ASSERT_NO_FATAL_FAILURE(refresh());
    ASSERT_TRUE(content->banner().data().has_value());
    EXPECT_EQ(content->banner().data()->detail, RefreshFailureBanner::kNoAnswerText);
}

// A warning that the person must act on (a sign-in that the keyring did not keep) stays until
// closed: the refresh's banner that comes after it floats beside it and goes by itself, and a later
// warning waits for its close.
TEST_F(MainWindow, AWarningToActOnStaysUntilClosedAndNoLaterBannerReplacesIt)
{
    coordinator->showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host->window()));
    const TKBannerData notKept { std::nullopt,
        "Quellstay couldn’t save your sign-in in the keyring, so you’ll need to sign in again the next time it starts.",
        BannerType::warning };
    content->warnings().add(notKept);
    // A moment later the refresh behind the window does not come through.
    content->banner().setData(TKBannerData {
        std::string(RefreshFailureBanner::kTitle), RefreshFailureBanner::kNoAnswerText, BannerType::error });
    ASSERT_TRUE(waitUntil([&] { return find<QQuickItem>("bannerSlot")->opacity() == 1.0; }));
    ASSERT_TRUE(shown(QStringLiteral("mainWarning")));
    const QImage both = grab();
    EXPECT_EQ(illegibleTexts(root(), both).join(QStringLiteral(", ")).toStdString(), "");
    keep(host->window(), both, QStringLiteral("main-warning-and-banner.png"));

    // Long after: the banner has gone by itself; the warning is still there.
    scheduler.advance(std::chrono::minutes(5));
    drainEvents();
    EXPECT_FALSE(content->banner().data().has_value());
    ASSERT_TRUE(content->warnings().current());
    EXPECT_EQ(*content->warnings().current(), notKept);
    EXPECT_TRUE(shown(QStringLiteral("mainWarning")));

    // A later warning waits for the first one's close; one already there is not added twice.
    const TKBannerData later { std::string("Check your keyring"), "A second thing to act on.", BannerType::warning };
    content->warnings().add(later);
    content->warnings().add(notKept);
    EXPECT_EQ(*content->warnings().current(), notKept);
    EXPECT_EQ(content->warnings().waitingCount(), 1u);
    press(shown(QStringLiteral("warningCloseButton")), "the warning's close button");
    ASSERT_TRUE(content->warnings().current());
    EXPECT_EQ(*content->warnings().current(), later);
    press(shown(QStringLiteral("warningCloseButton")), "the warning's close button");
    EXPECT_FALSE(content->warnings().current());
    EXPECT_EQ(shown(QStringLiteral("mainWarning")), nullptr);
}

// The service refuses the session: the home tab says so, with the way to a new sign-in.
TEST_F(MainWindow, ARefusedSessionShowsOnTheHomeTabWithTheWayToSignInAgain)
{
    int signIns = 0;
    SessionState sessionState(network, preferences);
    blockerStore.setSessionState(&sessionState);
    const auto detach = qScopeGuard([&] { blockerStore.setSessionState(nullptr); });
    content->homeTabViewModel().setSignInAgainAction([&] { ++signIns; });
    // Every request of the session is refused from now on: an answer that the service took would
    // end the refusal (the main window's own requests go out as it opens).
    session.service.server().setHandler([](const dev::LoopbackService::Request&) {
        return dev::LoopbackService::Response { 401,
            R"({"statusCode":401,"message":"Unauthorized","method":"GET","timestamp":"2026-12-14T10:00:00.000Z"})" };
    });
    coordinator->showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host->window()));
    await(blockerStore.fetchConfig());
    drainEvents();
    EXPECT_EQ(content->homeTabViewModel().level(), HomeTabViewModel::Level::refused);
    EXPECT_EQ(shown(QStringLiteral("homeSpinner")), nullptr);
    const QImage image = grab();
    EXPECT_EQ(illegibleTexts(root(), image).join(QStringLiteral(", ")).toStdString(), "");
    keep(host->window(), image, QStringLiteral("home-refused.png"));
    press(shown(QStringLiteral("signInAgainButton")), "Sign in again");
    EXPECT_EQ(signIns, 1);
}

// Each tab of the main window by keyboard alone: Tab walks every control of the page in reading
// order and comes back round, Shift+Tab the same way back, and each control shows that it has the
// focus; the tab bar's tabs are pressed with Return as with Space.
TEST_F(MainWindow, TabWalksEachTabInReadingOrder)
{
    coordinator->showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host->window()));
    // The service has answered for the configuration (with none): the cards show their controls.
    blockerStore.setBlockerConfig(std::nullopt);
    MainTabBarViewModel& tabs = content->mainTabBarViewModel();
    struct Page {
        int tab;
        QStringList order;
    };
    const Page pages[] = {
        // The window's header, the tab's page, then the tab bar at the bottom (the round starts
        // at the tab). The cards offer Retry while the account has no configuration.
        { 0,
            { "Home", "Block & Monitor", "You", "Refresh", "Minimize", "Close window", "Blocker, Inactive, collapse",
                "Retry", "Monitor, Inactive, collapse", "Retry" } },
        // The Blocker and You tabs' own pages are walked in their own tests.
        { 1, { "Block & Monitor", "You", "Refresh", "Minimize", "Close window", "Home" } },
        { 2, { "You", "Refresh", "Minimize", "Close window", "Home", "Block & Monitor" } },
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.tab);
        QQuickItem* tab = shown(QStringLiteral("tab%1").arg(page.tab), find<QQuickItem>("tabBar"));
        ASSERT_TRUE(tab);
        tab->forceActiveFocus(Qt::TabFocusReason);
        for (const Qt::Key key : { Qt::Key_Space, Qt::Key_Return }) {
            tabs.setSelectedTab(page.tab == 0 ? 1 : 0);
            QTest::keyClick(host->window(), key);
            EXPECT_EQ(tabs.selectedTab(), page.tab) << "the focused tab is pressed by " << key;
        }
        drainEvents();
        test::expectTabRound(*host->window(), tab, page.order);
        test::expectVisibleFocus(*host->window(), tab);
    }
}

// Left and Right on the tab bar take the focus to the tab beside it and pick it, drawn as the
// keyboard's focus; at either end they do nothing.
TEST_F(MainWindow, TheArrowsMoveAlongTheTabBar)
{
    coordinator->showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host->window()));
    ASSERT_TRUE(activate(*host->window()));
    MainTabBarViewModel& tabs = content->mainTabBarViewModel();
    tabs.setSelectedTab(0);
    drainEvents();
    auto* bar = find<QQuickItem>("tabBar");
    shown(QStringLiteral("tab0"), bar)->forceActiveFocus(Qt::TabFocusReason);
    const std::vector<std::pair<Qt::Key, int>> steps { { Qt::Key_Right, 1 }, { Qt::Key_Right, 2 }, { Qt::Key_Right, 2 },
        { Qt::Key_Left, 1 }, { Qt::Key_Left, 0 }, { Qt::Key_Left, 0 } };
    for (const auto& [key, tab] : steps) {
        SCOPED_TRACE(testing::Message() << (key == Qt::Key_Right ? "Right to " : "Left to ") << tab);
        pressKey(*host->window(), key);
        EXPECT_EQ(tabs.selectedTab(), tab);
        QQuickItem* expected = shown(QStringLiteral("tab%1").arg(tab), bar);
        EXPECT_EQ(host->window()->activeFocusItem(), expected)
            << "the focus is on " << focusedName(*host->window()).toStdString();
        test::expectVisibleFocus(*host->window(), expected);
    }
}

TEST_F(MainWindow, TabsLevelsAndDecisionCardsAsAReviewerSeesThem)
{
    coordinator->showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host->window()));
    MainTabBarViewModel& tabs = content->mainTabBarViewModel();
    HomeTabViewModel& home = content->homeTabViewModel();

    // Each tab, picked on the tab bar.
    const std::vector<QString> tabNames { QStringLiteral("home"), QStringLiteral("block-and-monitor"),
        QStringLiteral("you") };
    for (int index = 0; index < 3; ++index) {
        auto* tab = find<QQuickItem>(QStringLiteral("tab%1").arg(index).toLatin1().constData());
        ASSERT_NE(tab, nullptr);
        QMetaObject::invokeMethod(tab, "clicked");
        EXPECT_EQ(tabs.selectedTab(), index);
        const QImage image = grab();
        EXPECT_EQ(image.size(), QSize(720, 530) * host->window()->devicePixelRatio());
        EXPECT_EQ(illegibleTexts(root(), image).join(QStringLiteral(", ")).toStdString(), "")
            << tabNames[index].toStdString();
        keep(host->window(), image, QStringLiteral("main-tab-%1.png").arg(tabNames[index]));
    }
    // A tab outside the three shows no content.
    tabs.setSelectedTab(3);
    drainEvents();
    EXPECT_EQ(find<QQuickItem>("tabContent")->property("item").value<QObject*>(), nullptr);
    tabs.setSelectedTab(0);

    // The home tab at each level, and while loading; the service has answered for the
    // configuration (with none), so the settings speak.
    blockerStore.setBlockerConfig(std::nullopt);
    struct Level {
        QString name;
        std::optional<Settings> blocking;
        std::optional<Settings> monitoring;
    };
    const std::vector<Level> levels { { QStringLiteral("protected"), Settings(S::active, {}), Settings(S::active, {}) },
        { QStringLiteral("partly"), Settings(S::paused, {}), Settings(S::active, {}) },
        { QStringLiteral("unprotected"), std::nullopt, std::nullopt } };
    for (const Level& level : levels) {
        home.setSettings(level.blocking, level.monitoring);
        const QImage image = grab();
        EXPECT_EQ(find<QQuickItem>("statusTitle")->property("text").toString(), home.title());
        EXPECT_EQ(illegibleTexts(root(), image).join(QStringLiteral(", ")).toStdString(), "")
            << level.name.toStdString();
        keep(host->window(), image, QStringLiteral("home-%1.png").arg(level.name));
    }
    // The Blocker being switched on: its switch waits under its spinner, and says so.
    home.setSettings(Settings(S::inactive, {}), Settings(S::active, {}));
    home.blockerCard()->setBusy(true);
    {
        const QImage image = grab();
        QQuickItem* blockerSwitch = shown(QStringLiteral("switchButton"), find<QQuickItem>("blockerCard"));
        ASSERT_NE(blockerSwitch, nullptr);
        EXPECT_EQ(focusLabel(blockerSwitch), QStringLiteral("Turn on Blocker"));
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(blockerSwitch)->state().busy);
        keep(host->window(), image, QStringLiteral("home-switching-on.png"));
    }
    home.blockerCard()->setBusy(false);
    // Switched on, but the engine does not observe: the way back under the status.
    home.setSettings(Settings(S::active, {}), Settings(S::active, {}));
    home.setEngineObserving(false);
    {
        const QImage image = grab();
        EXPECT_TRUE(find<QQuickItem>("restoreProtectionButton")->isVisible());
        EXPECT_EQ(illegibleTexts(root(), image).join(QStringLiteral(", ")).toStdString(), "");
        keep(host->window(), image, QStringLiteral("home-stopped.png"));
    }
    home.setEngineObserving(true);
    EXPECT_FALSE(find<QQuickItem>("restoreProtectionButton")->isVisible());
    home.blockerCard()->toggleExpanded();
    keep(host->window(), grab(), QStringLiteral("home-blocker-card-closed.png"));
    home.blockerCard()->toggleExpanded();
    // Nothing held yet, and a configuration loads.
    home.setSettings(std::nullopt, std::nullopt);
    home.setLoading(true);
    keep(host->window(), grab(), QStringLiteral("home-loading.png"));
    EXPECT_FALSE(find<QQuickItem>("homeContent")->isVisible());
    EXPECT_TRUE(find<QQuickItem>("homeWaitingText")->isVisible());
    home.setLoading(false);

    // The banner of a refresh that got no answer, over the tab and under the header's bar.
    content->banner().setData(TKBannerData {
        std::string(RefreshFailureBanner::kTitle), RefreshFailureBanner::kNoAnswerText, BannerType::error });
    ASSERT_TRUE(waitUntil([&] { return find<QQuickItem>("bannerSlot")->opacity() == 1.0; }));
    const QImage banner = grab();
    // The Blocker card's header texts lie under the banner: covered, not illegible.
    EXPECT_EQ(illegibleTexts(root(), banner, { QStringLiteral("cardTitle"), QStringLiteral("cardStatusWord") })
                  .join(QStringLiteral(", "))
                  .toStdString(),
        "");
    keep(host->window(), banner, QStringLiteral("main-banner.png"));
    content->banner().close();

    // The decision card with each of the demo account's decisions.
    const auto requests = await(users.refreshRestrictRequests());
    for (const RestrictRequest& request : requests) {
        if (!request.status) {
            continue;
        }
        router.route({ { QStringLiteral("link"), QStringLiteral("requests") },
            { QStringLiteral("request"), QString::fromStdString(request.requestId) } });
        ASSERT_TRUE(waitUntil([&] { return tabs.hasCurrentRequest(); }));
        // Pictured once the sync it started has ended and the card has faded in.
        auto* card = find<QQuickItem>("decisionCard");
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !content->sync().isSyncing() && card->opacity() == 1.0; }));
        const QImage image = grab();
        EXPECT_EQ(find<QQuickItem>("decisionTitle")->property("text").toString(), tabs.cardTitle());
        EXPECT_EQ(illegibleTexts(card, image).join(QStringLiteral(", ")).toStdString(), "");
        // It lies in the column of the cards, clear of the Monitor card and of the tab bar.
        const auto area
            = [](const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        auto* monitor = find<QQuickItem>("monitorCard");
        auto* tabBar = find<QQuickItem>("tabBar");
        ASSERT_TRUE(monitor && tabBar);
        EXPECT_NEAR(area(card).left(), area(monitor).left(), 1.0);
        EXPECT_NEAR(area(card).right(), area(monitor).right(), 1.0);
        EXPECT_GE(area(card).top(), area(monitor).bottom()) << "the card covers the Monitor card";
        EXPECT_LE(area(card).bottom(), area(tabBar).top());
        keep(host->window(), image,
            QStringLiteral("decision-%1.png")
                .arg(*request.status == RestrictMeStatus::approved ? QStringLiteral("approved")
                                                                   : QStringLiteral("rejected")));
        // The close button takes it away.
        auto* close = find<QQuickItem>("decisionCloseButton");
        ASSERT_NE(close, nullptr);
        QMetaObject::invokeMethod(close, "clicked");
        EXPECT_FALSE(tabs.hasCurrentRequest());
        ASSERT_TRUE(waitUntil([&] { return !content->sync().isSyncing(); }));
    }
    EXPECT_EQ(logouts, 0);
}

// Whether `item` lies in a popup (the gate's sheet) rather than on the page.
bool isInPopup(const QQuickItem* item)
{
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickPopupItem")) {
            return true;
        }
    }
    return false;
}

// Whether the control with the focus in `window` shows its ring.
bool ringShown(QQuickWindow& window)
{
    QQuickItem* focused = window.activeFocusItem();
    QQuickItem* ring = focused ? focusRingOf(focused) : nullptr;
    return ring && ring->isVisible();
}

// Waits until the control named `name` has the focus with its ring drawn, on screen with a size;
// where the focus is otherwise.
std::string focusAfterwards(QQuickWindow& window, const QString& name)
{
    const auto there = [&] {
        QQuickItem* focused = window.activeFocusItem();
        return focusedName(window) == name && ringShown(window) && focused->isVisible() && focused->width() > 0
            && focused->height() > 0;
    };
    waitUntil(there);
    if (there()) {
        return name.toStdString();
    }
    QQuickItem* focused = window.activeFocusItem();
    return focusedName(window).toStdString() + (ringShown(window) ? "" : " (no ring)")
        + (focused && focused->isVisible() && focused->width() > 0 && focused->height() > 0 ? "" : " (not shown)");
}

// What the keys close leaves the focus on a control that shows, drawn: the countdown that the
// Blocker card's "Turns off in …" opened, cancelled (the line goes with the wait: the control
// before it has the focus), and the banner and the warning closed by their own close buttons
// (the nearest control beside them has it).
TEST_F(MainWindow, WhatTheKeysCloseLeavesTheFocusOnTheNearestControl)
{
    ManualClock clock(std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50)));
    SafeWallActionCatalog catalog;
    SafeWallWaitService waits { preferences, catalog, clock, scheduler };
    ASSERT_NO_FATAL_FAILURE(showWithWaits(waits, clock));
    TKWindow& window = *host->window();
    ASSERT_TRUE(activate(window));
    HomeTabViewModel& home = content->homeTabViewModel();
    blockerStore.setBlockerConfig(std::nullopt);
    home.setSettings(Settings(S::active, {}), Settings(S::active, {}));
    const QUuid id = QUuid::createUuid();
    ASSERT_TRUE(waits.start(
        id, []() -> QCoro::Task<void> { co_return; }, ProtectionSwitchOff::record(true),
        clock.now() + std::chrono::minutes(42)));
    drainEvents();

    {
        SCOPED_TRACE("the card's countdown");
        QQuickItem* pending = shown(QStringLiteral("pendingChangeButton"));
        ASSERT_NE(pending, nullptr);
        pending->forceActiveFocus(Qt::TabFocusReason);
        pressKey(window, Qt::Key_Return);
        ASSERT_TRUE(gateFlow.isPresented());
        EXPECT_EQ(focusAfterwards(window, QStringLiteral("Continue in background")), "Continue in background");
        pressKey(window, Qt::Key_Tab);
        EXPECT_EQ(focusAfterwards(window, QStringLiteral("Cancel")), "Cancel");
        pressKey(window, Qt::Key_Return);
        EXPECT_FALSE(gateFlow.isPresented());
        EXPECT_EQ(focusAfterwards(window, QStringLiteral("Turn off Blocker")), "Turn off Blocker");
    }
    {
        SCOPED_TRACE("the banner");
        content->banner().setData(TKBannerData {
            std::string(RefreshFailureBanner::kTitle), RefreshFailureBanner::kNoAnswerText, BannerType::error });
        ASSERT_TRUE(waitUntil([&] { return find<QQuickItem>("bannerSlot")->opacity() == 1.0; }));
        find<QQuickItem>("bannerCloseButton")->forceActiveFocus(Qt::TabFocusReason);
        pressKey(window, Qt::Key_Return);
        EXPECT_FALSE(content->banner().data().has_value());
        ASSERT_TRUE(waitUntil([&] { return !find<QQuickItem>("bannerSlot")->isVisible(); }));
        EXPECT_EQ(focusAfterwards(window, QStringLiteral("Blocker, Active, collapse")), "Blocker, Active, collapse");
    }
    {
        SCOPED_TRACE("the warning");
        content->warnings().add(TKBannerData { std::nullopt, "Something to act on.", BannerType::warning });
        drainEvents();
        QQuickItem* close = shown(QStringLiteral("warningCloseButton"));
        ASSERT_NE(close, nullptr);
        close->forceActiveFocus(Qt::TabFocusReason);
        pressKey(window, Qt::Key_Return);
        EXPECT_FALSE(content->warnings().current());
        EXPECT_EQ(focusAfterwards(window, QStringLiteral("Blocker, Active, collapse")), "Blocker, Active, collapse");
    }
}

// A sheet opened from a switch of the home tab, its window closed (as the window manager closes
// it) and shown again from the tray: the sheet is back in the new window, and when it ends there
// the focus is back on the switch that opened it, drawn, not on the window's first control. Two
// roads: the Monitor's countdown, ended by Escape, and the Blocker's request to a partner, ended
// by "Okay" on the page that says it was sent.
TEST_F(MainWindow, ASheetShownAgainInANewWindowGivesTheFocusBackToTheSwitchThatOpenedIt)
{
    ManualClock clock(std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50)));
    SafeWallActionCatalog catalog;
    SafeWallWaitService waits { preferences, catalog, clock, scheduler };
    // The Monitor's switch starts its change's wait at once and shows the countdown; the Blocker's
    // asks a partner.
    bool approval = false;
    const auto switchOff = [&](bool on) {
        if (on) {
            return;
        }
        if (approval) {
            gateFlow.openGate(SafeWallCoordinator::Mode::requestApproval(
                [](SafeWallApprovalRequest) -> QCoro::Task<void> { co_return; }));
            return;
        }
        const QUuid id = QUuid::createUuid();
        if (waits.start(
                id, []() -> QCoro::Task<void> { co_return; }, std::nullopt, clock.now() + std::chrono::minutes(60))) {
            gateFlow.showWait(id);
        }
    };
    ASSERT_NO_FATAL_FAILURE(showWithWaits(waits, clock, switchOff));
    ASSERT_TRUE(activate(*host->window()));
    blockerStore.setBlockerConfig(std::nullopt);
    content->homeTabViewModel().setSettings(Settings(S::active, {}), Settings(S::active, {}));
    drainEvents();
    const auto tabTo = [&](const QString& name) {
        for (int press = 0; press < 20 && focusedName(*host->window()) != name; ++press) {
            pressKey(*host->window(), Qt::Key_Tab);
        }
        return focusedName(*host->window()).toStdString();
    };
    struct Road {
        const char* name;
        bool approval;
        QString opener;
        // From the sheet's first control to the page shown as the window closes.
        std::function<void()> toThePage;
        QString page;
        Qt::Key end;
    };
    const Road roads[] = {
        { "the countdown, ended by Escape", false, QStringLiteral("Turn off Monitor"), [] {},
            QStringLiteral("countdownView"), Qt::Key_Escape },
        { "the partner's approval, ended by Okay", true, QStringLiteral("Turn off Blocker"),
            [&] {
                // The first partner has the focus.
                ASSERT_TRUE(waitUntil([&] { return focusedName(*host->window()) != QStringLiteral("Retry"); }));
                pressKey(*host->window(), Qt::Key_Space);
                ASSERT_EQ(tabTo(QStringLiteral("Continue")), "Continue");
                pressKey(*host->window(), Qt::Key_Return);
                ASSERT_TRUE(waitUntil([&] { return gateFlow.currentPage() == QStringLiteral("approvalMessage"); }));
                drainEvents();
                typeText(*host->window(), QStringLiteral("work"));
                ASSERT_EQ(tabTo(QStringLiteral("Confirm")), "Confirm");
                pressKey(*host->window(), Qt::Key_Return);
                ASSERT_TRUE(waitUntil([&] { return gateFlow.currentPage() == QStringLiteral("approvalMessageSent"); }));
            },
            QStringLiteral("approvalMessageSent"), Qt::Key_Return },
    };
    // The partners that the request can go to.
    await(safeWallStore.fetchConfig());
    ASSERT_FALSE(safeWallStore.apList().empty());
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        approval = road.approval;
        ASSERT_EQ(tabTo(road.opener), road.opener.toStdString());
        pressKey(*host->window(), Qt::Key_Space);
        ASSERT_TRUE(gateFlow.isPresented());
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem* focused = host->window()->activeFocusItem();
            return focused && focused->property("visualFocus").toBool() && isInPopup(focused);
        })) << "the sheet takes the focus";
        ASSERT_NO_FATAL_FAILURE(road.toThePage());
        ASSERT_EQ(gateFlow.currentPage().toStdString(), road.page.toStdString());

        host->window()->close();
        drainEvents();
        ASSERT_FALSE(host->isOpen());
        coordinator->showMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host->window()));
        TKWindow& shownAgain = *host->window();
        ASSERT_TRUE(activate(shownAgain));
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem* focused = shownAgain.activeFocusItem();
            return focused && isInPopup(focused);
        })) << "the sheet shown again takes the focus; it is on "
            << focusedName(shownAgain).toStdString();

        pressKey(shownAgain, road.end);
        EXPECT_FALSE(gateFlow.isPresented());
        EXPECT_EQ(focusAfterwards(shownAgain, road.opener), road.opener.toStdString());
        EXPECT_FALSE(gateFlow.opener().isValid()) << "the sheet's end forgets its opener";
    }
    coordinator.reset();
    content.reset();
}

// Each banner of the main window, raised over the pages it floats over: the refresh's banner (the
// service refused the header's refresh) over the home tab and over the You tab's Safe Wall page,
// where it lies over the You tab's own tab bar, and the Safe Wall page's own banner of a save.
// Walked by Tab from the window's first stop, the banner's close button comes before the page's
// controls, a screen reader reads the banner before the page, and no stop of Tab lies under it.
TEST_F(MainWindow, EveryBannerComesBeforeItsPageAndCoversNoStopOfTab)
{
    DevicesRepository devicesRepository { network };
    SafeWallActionCatalog catalog;
    YouTabModels you { YouTabModels::Dependencies { network, devicesRepository, users, safeWallStore, configureSafeWall,
        catalog, [](const QUrl&) { return true; } } };
    ASSERT_NO_FATAL_FAILURE(showContent(
        MainWindowContent::Dependencies { users, auth, blockerStore, safeWallStore, router, gateFlow, configureSafeWall,
            registrar, scheduler, [this] { ++logouts; }, {}, {}, {}, nullptr, nullptr, {}, you.pageProperties() }));
    TKWindow& window = *host->window();
    ASSERT_TRUE(activate(window));
    blockerStore.setBlockerConfig(std::nullopt);
    MainTabBarViewModel& tabs = content->mainTabBarViewModel();
    const auto shows = [&](qsizetype count) {
        const bool shown = waitUntil([&] { return shownBanners(window.contentItem()).size() == count; });
        drainEvents();
        return shown;
    };

    session.service.server().respond("GET", "/trigger-blocker/configs", { 503, "" });
    press(find<QQuickItem>("refreshButton"), "the header's refresh");
    ASSERT_TRUE(waitUntil([&] { return !content->sync().isSyncing(); }, std::chrono::seconds(30)));
    ASSERT_TRUE(content->banner().data().has_value());
    {
        SCOPED_TRACE("the refresh's banner over the home tab");
        tabs.setSelectedTab(0);
        ASSERT_TRUE(shows(1));
        EXPECT_EQ(bannerOrderFaults(window).join(QStringLiteral("; ")).toStdString(), "");
    }
    {
        SCOPED_TRACE("the refresh's banner over the Safe Wall page");
        tabs.setSelectedTab(2);
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("tile1")) != nullptr; }));
        press(shown(QStringLiteral("tile1")), "the You tab's Safe Wall");
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("saveButton")) != nullptr; }));
        ASSERT_TRUE(shows(1));
        EXPECT_EQ(bannerOrderFaults(window).join(QStringLiteral("; ")).toStdString(), "");
        keep(&window, grab(), QStringLiteral("main-banner-over-safe-wall.png"));
    }
    {
        SCOPED_TRACE("the Safe Wall page's banner");
        content->banner().close();
        configureSafeWall.banner()->setData(
            TKBannerData { std::nullopt, "Settings were updated successfully.", BannerType::success });
        ASSERT_TRUE(waitUntil([&] {
            const QList<QQuickItem*> banners = shownBanners(window.contentItem());
            return banners.size() == 1 && liesWithin(banners.first(), find<QQuickItem>("settingsBanner"));
        }));
        drainEvents();
        EXPECT_EQ(bannerOrderFaults(window).join(QStringLiteral("; ")).toStdString(), "");
        configureSafeWall.clearBanner();
    }
    coordinator.reset();
    content.reset();
}

} // namespace
} // namespace qst::test
