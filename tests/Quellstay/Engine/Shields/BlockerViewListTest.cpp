#include "Quellstay/Engine/Shields/BlockerViewList.h"
#include "QSTPlatform/linux/X11ShieldHost.h"

#include "Async.h"
#include "FakeShieldHost.h"
#include "FakeWorkspace.h"
#include "LogCapture.h"
#include "X11Probe.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

namespace qst {
namespace {

using test::FakeWorkspace;

class BlockerViews : public ::testing::Test {
protected:
    void TearDown() override
    {
        list.reset();
        test::drainEvents();
    }

    BlockerViewList::ShieldRequest request(quint32 number, const QRectF& bounds, const RunningApplication& app,
        std::optional<QString> url = std::nullopt, const QString& text = QStringLiteral("Access blocked"),
        qint64 hash = 1)
    {
        BlockerViewList::ShieldRequest made;
        made.windowNumber = number;
        made.windowEntry = FakeWorkspace::window(number, app.processIdentifier, bounds);
        made.application = app;
        made.bundleID = app.bundleIdentifier.value_or(QString());
        made.evaluationKeyHash = hash;
        made.text = text;
        made.onReportAlertClicked = [this, number] { clicks.append(number); };
        made.blockedURL = std::move(url);
        return made;
    }

    // The window ids of the shields, in order.
    QStringList windowIds() const
    {
        QStringList ids;
        for (const BlockerViewContainer& container : list->containers()) {
            ids.append(container.bundleID + QLatin1Char('/') + container.windowId);
        }
        return ids;
    }

    TKBlockerWindow* shieldOver(const QString& windowId, const QString& bundleID) const
    {
        const BlockerViewContainer* container = list->find(windowId, bundleID);
        return container ? container->window.get() : nullptr;
    }

    static QString reasonOf(TKBlockerWindow* shield)
    {
        return shield && shield->hasShieldView() ? shield->text() : QString();
    }

    FakeWorkspace workspace;
    test::FakeShieldHost host;
    std::optional<BlockerViewList> list { std::in_place, workspace, host };
    QList<quint32> clicks;
    const RunningApplication browser = FakeWorkspace::app(501, QStringLiteral("chromium"), QStringLiteral("Chromium"));
    const RunningApplication editor = FakeWorkspace::app(777, QStringLiteral("org.gnome.TextEditor"));
};

TEST_F(BlockerViews, NewShieldCoversTheWindowAboveEverythingWithoutTakingFocus)
{
    list->showShield(request(7, QRectF(100, 50, 300, 400), browser, QStringLiteral("example.com"),
        QStringLiteral("Access to 'example.com' is currently blocked"), 4711));

    ASSERT_EQ(list->containers().size(), 1u);
    const BlockerViewContainer& container = list->containers().front();
    EXPECT_EQ(container.windowId, QStringLiteral("7"));
    EXPECT_EQ(container.bundleID, QStringLiteral("chromium"));
    EXPECT_EQ(container.blockedURL, QStringLiteral("example.com"));
    TKBlockerWindow* shield = container.window.get();
    EXPECT_EQ(host.operationsOn(shield), (QStringList { "create", "setFrame", "orderFront" }));
    EXPECT_EQ(host.calls.front().coveredWindow, 7u);
    EXPECT_EQ(host.framesOf(shield), QList<QRectF> { QRectF(100, 50, 300, 400) });
    EXPECT_EQ(shield->safeCacheID(), 4711);
    EXPECT_TRUE(shield->isVisible());
    EXPECT_TRUE(shield->flags().testFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint));
    EXPECT_EQ(reasonOf(shield), QStringLiteral("Access to 'example.com' is currently blocked"));
    EXPECT_TRUE(list->hasBlocker(QStringLiteral("chromium")));
    EXPECT_FALSE(list->hasBlocker(QStringLiteral("Chromium")));
    EXPECT_TRUE(workspace.activated.isEmpty());
}

// Whether a window takes focus is the window system's decision: this case means something only
// on the X server (with a window manager), where ctest runs it a second time, with the shield host
// that ships. The window manager may focus a shield when the person asks, never as it shows one,
// not even above a window of this application.
TEST_F(BlockerViews, ShowingAShieldLeavesTheActiveWindowActive)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "the " << QGuiApplication::platformName().toStdString()
                     << " platform activates every window it shows";
    }
    X11ShieldHost x11;
    list.emplace(workspace, x11);
    const auto forget = qScopeGuard([this] { list.reset(); });
    QWindow front;
    front.resize(200, 200);
    front.show();
    front.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&front));

    list->showShield(request(7, QRectF(0, 0, 200, 200), browser));
    TKBlockerWindow* shield = shieldOver(QStringLiteral("7"), QStringLiteral("chromium"));
    ASSERT_TRUE(shield);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shield));
    // Let the window manager's answer to the new window arrive.
    int rounds = 0;
    test::waitUntil([&] { return ++rounds > 50; });
    EXPECT_EQ(QGuiApplication::focusWindow(), &front);
    EXPECT_TRUE(front.isActive());
    // It paints every pixel of its picture: an opaque window on any desktop, which the X server
    // draws on the screen itself (no alpha channel for it to keep apart when no compositing
    // manager runs).
    test::X11Probe probe;
    EXPECT_EQ(probe.depth(xcb_window_t(shield->winId())), probe.depth(probe.root()));
}

TEST_F(BlockerViews, AnEntryWithoutBoundsGetsNoShield)
{
    auto made = request(7, QRectF(0, 0, 300, 300), browser);
    made.windowEntry.remove(WindowListKeys::bounds);
    list->showShield(made);
    EXPECT_TRUE(list->containers().empty());
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(BlockerViews, ACoveredWindowKeepsItsShieldAndFirstTextWhenAnotherRuleMatches)
{
    list->showShield(request(7, QRectF(100, 50, 300, 400), browser, std::nullopt, QStringLiteral("first"), 1));
    TKBlockerWindow* shield = shieldOver(QStringLiteral("7"), QStringLiteral("chromium"));
    list->showShield(
        request(7, QRectF(120, 60, 300, 400), browser, QStringLiteral("x.org"), QStringLiteral("second"), 2));

    ASSERT_EQ(list->containers().size(), 1u);
    EXPECT_EQ(list->containers().front().window.get(), shield);
    EXPECT_EQ(list->containers().front().blockedURL, std::nullopt);
    EXPECT_EQ(reasonOf(shield), QStringLiteral("first"));
    EXPECT_EQ(host.framesOf(shield), (QList<QRectF> { QRectF(100, 50, 300, 400), QRectF(120, 60, 300, 400) }));
    EXPECT_EQ(host.operationsOn(shield).mid(3), (QStringList { "setFrame", "orderFront" }));
    EXPECT_EQ(shield->safeCacheID(), 2);

    // The same window number in another application is another window.
    list->showShield(request(7, QRectF(0, 0, 300, 300), editor));
    EXPECT_EQ(windowIds(), (QStringList { "chromium/7", "org.gnome.TextEditor/7" }));
}

TEST_F(BlockerViews, AFullScreenTargetGetsItsWholeScreenCoveredAndItsApplicationActivated)
{
    test::LogCapture log;
    const ScreenInfo external { QStringLiteral("External"), QRectF(1440, 0, 1920, 1080) };
    workspace.screenList = { { QStringLiteral("Built-in"), QRectF(0, 0, 1440, 900) }, external };
    workspace.fullScreenWindows[7] = WindowFullScreenState { true, QRectF(1440, 0, 1920, 1080) };
    workspace.front = browser;

    list->showShield(request(7, QRectF(1440, 0, 1920, 1080), browser));
    TKBlockerWindow* shield = shieldOver(QStringLiteral("7"), QStringLiteral("chromium"));
    EXPECT_EQ(host.operationsOn(shield),
        (QStringList { "create", "setFrame", "orderFront", "setFrame", "joinAllDesktops", "orderFront" }));
    EXPECT_EQ(host.framesOf(shield).back(), external.frame);
    EXPECT_EQ(workspace.activated, QList<qint64> { 501 });
    EXPECT_TRUE(log.contains("debug|Fullscreen window located on External"));

    // The person has moved on since the tick found the browser in front (to this application's
    // shield, or to another application): the shield stays over the browser, and the focus where
    // the person put it.
    for (const RunningApplication& moved :
        { FakeWorkspace::app(workspace.ownProcessIdentifier(), QStringLiteral("quellstay")), editor }) {
        SCOPED_TRACE(moved.bundleIdentifier.value_or(QString()).toStdString());
        workspace.activated.clear();
        workspace.front = moved;
        const qsizetype before = host.operationsOn(shield).size();
        list->bringBlockerToFront(
            7, QStringLiteral("chromium"), FakeWorkspace::window(7, 501, QRectF(1440, 0, 1920, 1080)), browser);
        EXPECT_EQ(host.operationsOn(shield).mid(before),
            (QStringList { "setFrame", "orderFront", "setFrame", "joinAllDesktops", "orderFront" }));
        EXPECT_EQ(host.framesOf(shield).back(), external.frame);
        EXPECT_TRUE(workspace.activated.isEmpty());
    }
}

TEST_F(BlockerViews, FullScreenAnswers)
{
    const ScreenInfo primary { QStringLiteral("Built-in"), QRectF(0, 0, 1440, 900) };
    const ScreenInfo external { QStringLiteral("External"), QRectF(1440, 0, 1920, 1080) };
    workspace.screenList = { primary, external };
    const std::tuple<const char*, WindowFullScreenState, bool, std::optional<ScreenInfo>> cases[] = {
        { "not full screen", WindowFullScreenState { false, QRectF(0, 0, 1440, 900) }, false, std::nullopt },
        { "frame unknown", WindowFullScreenState { true, std::nullopt }, true, std::nullopt },
        { "on the second screen", WindowFullScreenState { true, QRectF(1440, 0, 1920, 1080) }, true, external },
        { "over both: the first that meets it", WindowFullScreenState { true, QRectF(1000, 0, 1000, 900) }, true,
            primary },
        { "on no screen", WindowFullScreenState { true, QRectF(-5000, 0, 100, 100) }, true, std::nullopt },
    };
    for (const auto& [name, state, fullScreen, screen] : cases) {
        SCOPED_TRACE(name);
        workspace.fullScreenWindows[9] = state;
        const auto answer = list->isWindowFullscreen(browser, 9);
        EXPECT_EQ(answer.first, fullScreen);
        EXPECT_EQ(answer.second, screen);
    }
}

TEST_F(BlockerViews, AFullScreenTargetOnAnUnknownScreenGetsThePrimaryScreenCovered)
{
    workspace.screenList = { { QStringLiteral("Built-in"), QRectF(0, 0, 1440, 900) },
        { QStringLiteral("External"), QRectF(1440, 0, 1920, 1080) } };
    workspace.fullScreenWindows[7] = WindowFullScreenState { true, std::nullopt };
    list->showShield(request(7, QRectF(10, 10, 300, 300), browser));
    TKBlockerWindow* shield = shieldOver(QStringLiteral("7"), QStringLiteral("chromium"));
    EXPECT_EQ(host.framesOf(shield).back(), QRectF(0, 0, 1440, 900));
}

TEST_F(BlockerViews, WithoutScreensAShieldIsStillRecordedButNotPlaced)
{
    test::LogCapture log;
    workspace.screenList.clear();
    workspace.fullScreenWindows[7] = WindowFullScreenState { true, std::nullopt };
    list->showShield(request(7, QRectF(10, 10, 300, 300), browser, std::nullopt, QStringLiteral("text"), 99));
    TKBlockerWindow* shield = shieldOver(QStringLiteral("7"), QStringLiteral("chromium"));
    ASSERT_TRUE(shield);
    EXPECT_EQ(host.operationsOn(shield), (QStringList { "create", "orderFront" }));
    EXPECT_EQ(shield->safeCacheID(), 99);
    EXPECT_TRUE(workspace.activated.isEmpty());
    EXPECT_TRUE(log.contains("error|No screens available"));
}

TEST_F(BlockerViews, BringingAHandledWindowToFrontFollowsItAndKeepsItsKey)
{
    list->bringBlockerToFront(
        7, QStringLiteral("chromium"), FakeWorkspace::window(7, 501, QRectF(0, 0, 300, 300)), browser);
    EXPECT_TRUE(host.calls.isEmpty());

    list->showShield(request(7, QRectF(100, 50, 300, 400), browser, std::nullopt, QStringLiteral("text"), 5));
    TKBlockerWindow* shield = shieldOver(QStringLiteral("7"), QStringLiteral("chromium"));
    host.calls.clear();

    auto movedAway = FakeWorkspace::window(7, 501, QRectF(400, 80, 300, 400));
    list->bringBlockerToFront(7, QStringLiteral("chromium"), movedAway, browser);
    EXPECT_EQ(host.operationsOn(shield), (QStringList { "setFrame", "orderFront" }));
    EXPECT_EQ(host.framesOf(shield), QList<QRectF> { QRectF(400, 80, 300, 400) });
    EXPECT_EQ(shield->safeCacheID(), 5);

    host.calls.clear();
    movedAway.remove(WindowListKeys::bounds);
    list->bringBlockerToFront(7, QStringLiteral("chromium"), movedAway, browser);
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(BlockerViews, AnApplicationThatQuitsLosesAllItsShieldsAndOnlyThose)
{
    list->showShield(request(1, QRectF(0, 0, 300, 300), browser));
    list->showShield(request(2, QRectF(0, 0, 300, 300), editor));
    list->showShield(request(3, QRectF(0, 0, 300, 300), browser));
    list->showShield(request(4, QRectF(0, 0, 300, 300), editor));
    QPointer<TKBlockerWindow> first = shieldOver(QStringLiteral("1"), QStringLiteral("chromium"));
    QPointer<TKBlockerWindow> third = shieldOver(QStringLiteral("3"), QStringLiteral("chromium"));
    QPointer<TKBlockerWindow> kept = shieldOver(QStringLiteral("2"), QStringLiteral("org.gnome.TextEditor"));

    // Without an identifier nothing can be matched.
    RunningApplication anonymous;
    anonymous.processIdentifier = 501;
    list->removeBlockers(anonymous);
    EXPECT_EQ(list->containers().size(), 4u);

    list->removeBlockers(browser);
    EXPECT_EQ(windowIds(), (QStringList { "org.gnome.TextEditor/2", "org.gnome.TextEditor/4" }));
    EXPECT_FALSE(list->hasBlocker(QStringLiteral("chromium")));
    EXPECT_EQ(host.operationsOn(first).mid(3), (QStringList { "close", "release" }));
    EXPECT_EQ(host.operationsOn(third).mid(3), (QStringList { "close", "release" }));
    test::drainEvents();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(third.isNull());
    EXPECT_FALSE(kept.isNull());
}

TEST_F(BlockerViews, BrowserShieldsGoByAddressAcrossWindowsOrByWindow)
{
    const auto otherBrowser = FakeWorkspace::app(600, QStringLiteral("firefox-esr"));
    list->showShield(request(1, QRectF(0, 0, 300, 300), browser, QStringLiteral("example.com")));
    list->showShield(request(2, QRectF(0, 0, 300, 300), browser, QStringLiteral("example.com")));
    list->showShield(request(3, QRectF(0, 0, 300, 300), browser, QStringLiteral("other.org")));
    list->showShield(request(4, QRectF(0, 0, 300, 300), otherBrowser, QStringLiteral("example.com")));
    list->showShield(request(5, QRectF(0, 0, 300, 300), browser, QStringLiteral("Example.com")));

    // With an address: every window of that browser blocking exactly it, whatever window was named.
    list->removeWebsiteBlockers(QStringLiteral("99"), QStringLiteral("chromium"), QStringLiteral("example.com"));
    EXPECT_EQ(windowIds(), (QStringList { "chromium/3", "firefox-esr/4", "chromium/5" }));

    // Without one: only the named window, whatever it blocks.
    list->removeWebsiteBlockers(QStringLiteral("3"), QStringLiteral("chromium"), std::nullopt);
    EXPECT_EQ(windowIds(), (QStringList { "firefox-esr/4", "chromium/5" }));
    list->removeWebsiteBlockers(QStringLiteral("4"), QStringLiteral("chromium"), std::nullopt);
    EXPECT_EQ(windowIds(), (QStringList { "firefox-esr/4", "chromium/5" }));
}

TEST_F(BlockerViews, TheCloseButtonRunsTheChecksActionWhichMayRemoveItsOwnShield)
{
    auto made = request(7, QRectF(0, 0, 600, 500), browser, QStringLiteral("example.com"));
    made.onReportAlertClicked = [this] {
        clicks.append(7);
        list->removeWebsiteBlockers(QStringLiteral("7"), QStringLiteral("chromium"), QStringLiteral("example.com"));
    };
    list->showShield(made);
    QPointer<TKBlockerWindow> shield = shieldOver(QStringLiteral("7"), QStringLiteral("chromium"));
    ASSERT_TRUE(shield);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shield));
    const QPoint centre = shield->layout().closeButton.center().toPoint();
    QTest::mouseClick(shield.data(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(clicks, QList<quint32> { 7 });
    EXPECT_TRUE(list->containers().empty());
    test::drainEvents();
    EXPECT_TRUE(shield.isNull());
}

} // namespace
} // namespace qst
