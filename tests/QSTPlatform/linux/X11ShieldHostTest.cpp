#include "X11TestFixture.h"

#include "QSTPlatform/linux/X11ShieldHost.h"
#include "Quellstay/Engine/Shields/BlockerViewList.h"

#include <QRasterWindow>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace qst {
namespace {

using test::X11TestClient;

class X11Shields : public test::X11Test {
protected:
    void TearDown() override
    {
        list.reset();
        test::X11Test::TearDown();
    }

    // Covers `client`'s window, as a check of the engine does.
    TKBlockerWindow* cover(X11TestClient& client)
    {
        const auto front = workspace->frontmostApplication();
        if (!front || front->processIdentifier != client.pid()) {
            ADD_FAILURE() << "the client is not in front";
            return nullptr;
        }
        const auto windows = workspace->onScreenWindows();
        if (!windows) {
            ADD_FAILURE() << "no window list";
            return nullptr;
        }
        BlockerViewList::ShieldRequest request;
        request.windowNumber = quint32(client.window());
        request.windowEntry = entryOf(*windows, client.window());
        request.application = *front;
        request.bundleID = front->bundleIdentifier.value_or(QString());
        request.evaluationKeyHash = 1;
        request.text = QStringLiteral("Access blocked");
        request.onReportAlertClicked = [] {};
        list->showShield(request);
        const BlockerViewContainer* container
            = list->find(QString::number(client.window()), front->bundleIdentifier.value_or(QString()));
        return container ? container->window.get() : nullptr;
    }

    ::testing::AssertionResult waitUntilCovers(xcb_window_t shield, const QRect& frame)
    {
        if (test::waitUntil([&] { return probe.isViewable(shield) && probe.rectangle(shield) == frame; })) {
            return ::testing::AssertionSuccess();
        }
        const QRect actual = probe.rectangle(shield).value_or(QRect());
        return ::testing::AssertionFailure()
            << "shield at " << actual.x() << "," << actual.y() << " " << actual.width() << "x" << actual.height()
            << (probe.isViewable(shield) ? "" : " (not viewable)") << ", wanted " << frame.x() << "," << frame.y()
            << " " << frame.width() << "x" << frame.height();
    }

    // The client's entry in the window list once the window manager has carried out a move and
    // resize to the client size `size`. It resizes the client and its frame in separate steps,
    // and on a loaded machine the server may answer others between them: a list read then has
    // bounds that no longer hold once the frame has caught up. Waited for until the client has
    // its size and the list agrees with the frame.
    QVariantMap entryOnceSettled(const X11TestClient& client, const QSize& size)
    {
        QVariantMap entry;
        const bool settled = test::waitUntil([&] {
            const auto windows = workspace->onScreenWindows();
            entry = windows ? entryOf(*windows, client.window()) : QVariantMap();
            const auto inner = probe.rectangle(client.window());
            return inner && inner->size() == size && !entry.isEmpty()
                && boundsOf(entry) == probe.outerFrame(client.window());
        });
        if (!settled) {
            const QRect bounds = boundsOf(entry);
            const QRect outer = probe.outerFrame(client.window()).value_or(QRect());
            ADD_FAILURE() << "the window did not settle: listed at " << bounds.x() << "," << bounds.y() << " "
                          << bounds.width() << "x" << bounds.height() << ", frame at " << outer.x() << "," << outer.y()
                          << " " << outer.width() << "x" << outer.height();
        }
        return entry;
    }

    static xcb_window_t idOf(const QWindow* window) { return xcb_window_t(window->winId()); }

    // From now on the X server tells the probe when `window` is unmapped (see wasUnmapped()).
    void watchUnmaps(xcb_window_t window)
    {
        xcb_connection_t* c = probe.connection();
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
        // Answered once the server has taken the selection on.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    // Whether `window` was unmapped since watchUnmaps(), up to the probe's last answer.
    bool wasUnmapped(xcb_window_t window)
    {
        bool unmapped = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(probe.connection())) {
            unmapped = unmapped
                || ((event->response_type & 0x7f) == XCB_UNMAP_NOTIFY
                    && reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window == window);
            std::free(event);
        }
        return unmapped;
    }

    X11ShieldHost host;
    std::optional<BlockerViewList> list;
};

TEST_F(X11Shields, AShieldCoversTheWindowsFrameExactlyAndTheClientStaysInFront)
{
    makeWorkspace();
    list.emplace(*workspace, host);
    X11TestClient& client = startWindow({ QStringLiteral("--geometry"), QStringLiteral("300x200+150+120") });
    ASSERT_TRUE(waitUntilActive(client.window()));

    TKBlockerWindow* shield = cover(client);
    ASSERT_TRUE(shield);
    const QRect frame = *probe.outerFrame(client.window());
    ASSERT_TRUE(waitUntilCovers(idOf(shield), frame));
    // Once the window manager has taken the shield on, it has made its focus decision.
    ASSERT_TRUE(test::waitUntil([&] { return probe.isClient(idOf(shield)); }));
    EXPECT_EQ(probe.outerFrame(idOf(shield)), frame);
    EXPECT_TRUE(probe.isDrawnAbove(idOf(shield), client.window()));
    EXPECT_EQ(probe.activeWindow(), client.window());
    EXPECT_EQ(workspace->frontmostApplication()->processIdentifier, client.pid());
    EXPECT_FALSE(shield->isActive());
    const QStringList states = probe.atomNames(idOf(shield), "_NET_WM_STATE");
    EXPECT_TRUE(states.contains("_NET_WM_STATE_ABOVE")) << states.join(' ').toStdString();
    EXPECT_TRUE(states.contains("_NET_WM_STATE_SKIP_PAGER")) << states.join(' ').toStdString();
    EXPECT_NE(probe.values(idOf(shield), "_NET_WM_DESKTOP"), std::vector<uint32_t> { 0xffffffffu });

    // The person can move the focus to it, as a task bar or a window switcher does; then it has
    // the keys.
    probe.activate(idOf(shield));
    EXPECT_TRUE(test::waitUntil([&] { return probe.activeWindow() == idOf(shield) && shield->isActive(); }));
    probe.activate(client.window());
    ASSERT_TRUE(waitUntilActive(client.window()));

    // The window moves; the next check places the shield over it again.
    probe.place(client.window(), QRect(420, 300, 260, 310));
    const QVariantMap entry = entryOnceSettled(client, QSize(260, 310));
    ASSERT_FALSE(entry.isEmpty());
    ASSERT_NE(boundsOf(entry), frame);
    list->bringBlockerToFront(
        quint32(client.window()), list->containers().front().bundleID, entry, *workspace->frontmostApplication());
    const QRect moved = *probe.outerFrame(client.window());
    EXPECT_EQ(boundsOf(entry), moved);
    EXPECT_TRUE(waitUntilCovers(idOf(shield), moved));
    EXPECT_EQ(probe.activeWindow(), client.window());

    // A check finds the shield in place and leaves it; once someone else has moved it, the next
    // check puts it back.
    const QRect placed = X11ShieldHost::logicalGeometry(moved);
    ASSERT_TRUE(test::waitUntil([&] { return shield->geometry() == placed; }));
    probe.place(idOf(shield), QRect(10, 10, 120, 90));
    ASSERT_TRUE(test::waitUntil([&] { return shield->geometry() != placed; }));
    list->bringBlockerToFront(
        quint32(client.window()), list->containers().front().bundleID, entry, *workspace->frontmostApplication());
    EXPECT_TRUE(waitUntilCovers(idOf(shield), moved));
}

// A full-screen window is covered on its whole screen by a shield that the window manager keeps
// right above it, as it keeps a full-screen program's dialog: a window it takes on, which the
// person reaches as any window, not one that leaves its care. A window the person moves to from
// there comes in front of both, rather than taking the keys hidden under the shield.
TEST_F(X11Shields, AFullScreenWindowIsCoveredOnItsWholeScreenRightAboveIt)
{
    makeWorkspace();
    list.emplace(*workspace, host);
    X11TestClient& other = startWindow({ QStringLiteral("--geometry"), QStringLiteral("300x200+150+120") });
    X11TestClient& client = startWindow({ QStringLiteral("--fullscreen") });
    ASSERT_TRUE(test::waitUntil([&] {
        return probe.atomNames(client.window(), "_NET_WM_STATE").contains("_NET_WM_STATE_FULLSCREEN")
            && probe.activeWindow() == client.window();
    }));
    const QRect screen = *probe.rectangle(probe.root());

    TKBlockerWindow* shield = cover(client);
    ASSERT_TRUE(shield);
    ASSERT_TRUE(waitUntilCovers(idOf(shield), screen));
    ASSERT_TRUE(test::waitUntil([&] { return probe.isClient(idOf(shield)); }));
    EXPECT_FALSE(probe.isOverrideRedirect(idOf(shield)));
    EXPECT_EQ(probe.values(idOf(shield), "WM_TRANSIENT_FOR"), std::vector<uint32_t> { client.window() });
    EXPECT_FALSE(probe.atomNames(idOf(shield), "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"));
    // The engine activates the covered application; the shield stays above it.
    ASSERT_TRUE(waitUntilActive(client.window()));
    EXPECT_TRUE(test::waitUntil([&] { return probe.isDrawnAbove(idOf(shield), client.window()); }));
    EXPECT_EQ(workspace->frontmostApplication()->processIdentifier, client.pid());

    // The person moves the focus to the shield (a task bar, the window switcher), and on to the
    // other window; then back to the full-screen window.
    const auto inFront = [&](xcb_window_t window, std::vector<xcb_window_t> below) {
        return test::waitUntil([&] {
            return probe.activeWindow() == window && std::all_of(below.begin(), below.end(), [&](xcb_window_t lower) {
                return probe.isDrawnAbove(window, lower);
            });
        });
    };
    probe.activate(idOf(shield));
    EXPECT_TRUE(inFront(idOf(shield), { client.window(), other.window() }));
    EXPECT_TRUE(test::waitUntil([&] { return shield->isActive(); }));
    probe.activate(other.window());
    EXPECT_TRUE(inFront(other.window(), { idOf(shield), client.window() }));
    EXPECT_TRUE(probe.isDrawnAbove(idOf(shield), client.window()));
    probe.activate(client.window());
    EXPECT_TRUE(inFront(client.window(), { other.window() }));
    EXPECT_TRUE(test::waitUntil([&] { return probe.isDrawnAbove(idOf(shield), client.window()); }));

    // Back to a window: back to an ordinary shield over its frame, above every window, on every
    // desktop since it joined them all. It changes kind in place, never leaving the window
    // uncovered.
    probe.setState(client.window(), "_NET_WM_STATE_FULLSCREEN", false);
    probe.place(client.window(), QRect(200, 200, 400, 300));
    ASSERT_TRUE(
        test::waitUntil([&] { return !workspace->fullScreenState(client.pid(), client.window()).isFullScreen; }));
    const QVariantMap entry = entryOnceSettled(client, QSize(400, 300));
    ASSERT_FALSE(entry.isEmpty());
    ASSERT_NE(boundsOf(entry), screen);
    watchUnmaps(idOf(shield));
    list->bringBlockerToFront(
        quint32(client.window()), list->containers().front().bundleID, entry, *workspace->frontmostApplication());
    ASSERT_TRUE(waitUntilCovers(idOf(shield), boundsOf(entry)));
    EXPECT_FALSE(wasUnmapped(idOf(shield)));
    ASSERT_TRUE(test::waitUntil([&] { return probe.isClient(idOf(shield)); }));
    EXPECT_FALSE(probe.isOverrideRedirect(idOf(shield)));
    EXPECT_TRUE(probe.values(idOf(shield), "WM_TRANSIENT_FOR").empty());
    EXPECT_TRUE(probe.atomNames(idOf(shield), "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"));
    EXPECT_EQ(probe.values(idOf(shield), "_NET_WM_DESKTOP"), std::vector<uint32_t> { 0xffffffffu });
    EXPECT_TRUE(probe.isDrawnAbove(idOf(shield), client.window()));

    // Full screen again: the shield goes over it in place, from every desktop to the window's.
    probe.setState(client.window(), "_NET_WM_STATE_FULLSCREEN", true);
    ASSERT_TRUE(
        test::waitUntil([&] { return workspace->fullScreenState(client.pid(), client.window()).isFullScreen; }));
    const QVariantMap fullScreen = entryOnceSettled(client, screen.size());
    ASSERT_EQ(boundsOf(fullScreen), screen);
    list->bringBlockerToFront(
        quint32(client.window()), list->containers().front().bundleID, fullScreen, *workspace->frontmostApplication());
    ASSERT_TRUE(waitUntilCovers(idOf(shield), screen));
    EXPECT_FALSE(wasUnmapped(idOf(shield)));
    EXPECT_EQ(probe.values(idOf(shield), "WM_TRANSIENT_FOR"), std::vector<uint32_t> { client.window() });
    EXPECT_FALSE(probe.atomNames(idOf(shield), "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"));
    EXPECT_EQ(probe.values(idOf(shield), "_NET_WM_DESKTOP"), probe.values(client.window(), "_NET_WM_DESKTOP"));
    EXPECT_TRUE(test::waitUntil([&] { return probe.isDrawnAbove(idOf(shield), client.window()); }));
}

TEST_F(X11Shields, AClosedShieldComesBackAsAShieldWhereItWasPlaced)
{
    X11TestClient& client = startWindow({});
    ASSERT_TRUE(waitUntilActive(client.window()));
    QRasterWindow shield;
    host.create(shield, quint32(client.window()));
    const QRect frame(333, 222, 211, 177);
    host.setFrame(shield, QRectF(frame));
    host.orderFront(shield);
    ASSERT_TRUE(waitUntilCovers(idOf(&shield), frame));

    host.close(shield);
    ASSERT_TRUE(test::waitUntil([&] { return !probe.isViewable(idOf(&shield)) && !probe.isClient(idOf(&shield)); }));

    host.orderFront(shield);
    ASSERT_TRUE(waitUntilCovers(idOf(&shield), frame));
    ASSERT_TRUE(test::waitUntil([&] { return probe.isClient(idOf(&shield)); }));
    EXPECT_TRUE(probe.atomNames(idOf(&shield), "_NET_WM_STATE").contains("_NET_WM_STATE_SKIP_PAGER"));
    EXPECT_EQ(probe.activeWindow(), client.window());

    // Joining every desktop while shown.
    host.joinAllDesktops(shield);
    EXPECT_TRUE(test::waitUntil(
        [&] { return probe.values(idOf(&shield), "_NET_WM_DESKTOP") == std::vector<uint32_t> { 0xffffffffu }; }));
    host.close(shield);
    host.release(shield);
}

} // namespace
} // namespace qst
