#include "QSTPlatform/linux/X11ShieldHost.h"

#include "QSTPlatform/linux/X11Connection.h"
#include "QSTPlatform/linux/X11Monitors.h"
#include "QSTShared/Log.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace qst {

namespace {

constexpr uint32_t kAllDesktops = 0xffffffffu;

} // namespace

X11ShieldHost::X11ShieldHost()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        QST_LOG_WARNING("Shield windows need the X11 (xcb) platform; on \"{}\" they cannot be kept above other "
                        "windows",
            QGuiApplication::platformName());
        return;
    }
    const int screenNumber = X11Connection::displayScreenNumber();
    connection_ = X11Connection::borrow(x11->connection(), screenNumber);
}

X11ShieldHost::~X11ShieldHost() = default;

X11ShieldHost::Shield& X11ShieldHost::stateOf(QWindow& shield)
{
    return shields_[&shield];
}

QRect X11ShieldHost::logicalGeometry(const QRect& native)
{
    if (!qGuiApp) {
        return native;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Qt keeps a screen's top left corner and divides the rest by the screen's scale.
    const auto nativeOf = [](const QScreen* screen) {
        const QRect logical = screen->geometry();
        const qreal scale = screen->devicePixelRatio();
        return QRect(logical.topLeft(), QSize(qRound(logical.width() * scale), qRound(logical.height() * scale)));
    };
    const QScreen* chosen = QGuiApplication::primaryScreen();
    qint64 best = -1;
    for (const QScreen* screen : screens) {
        if (nativeOf(screen).contains(native.center())) {
            chosen = screen;
            break;
        }
        const QRect overlap = nativeOf(screen).intersected(native);
        const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        if (area > best) {
            best = area;
            chosen = screen;
        }
    }
    if (!chosen) {
        return native;
    }
    const qreal scale = chosen->devicePixelRatio();
    if (scale == 1.0) {
        return native;
    }
    const QPointF origin = chosen->geometry().topLeft();
    const QPointF topLeft = origin + (QPointF(native.topLeft()) - origin) / scale;
    return QRectF(topLeft, QSizeF(native.size()) / scale).toRect();
}

void X11ShieldHost::create(QWindow& shield, quint32 coveredWindow)
{
    // A window that takes the input (WM_HINTS input), so that the window manager can give it the
    // focus when the person moves it there; shown with a user time of 0, so that it never takes the
    // focus by itself as it is mapped.
    Qt::WindowFlags flags = (shield.flags() | Qt::Window | Qt::FramelessWindowHint) & ~Qt::WindowDoesNotAcceptFocus;
    if (connection_) {
        // Whether it is kept above other windows is the host's to say (see prepareUnmapped): Qt
        // would keep every shield above them, the one over a full-screen window too.
        flags &= ~Qt::WindowStaysOnTopHint;
    }
    shield.setFlags(flags);
    shield.setProperty("_q_showWithoutActivating", true);
    shield.create();
    Shield& state = stateOf(shield);
    state.covered = coveredWindow;
    prepareUnmapped(shield, state);
}

void X11ShieldHost::prepareUnmapped(QWindow& shield, const Shield& state)
{
    if (!connection_) {
        return;
    }
    xcb_connection_t* c = connection_->get();
    const xcb_ewmh_connection_t& ewmh = *connection_->ewmh();
    const auto window = xcb_window_t(shield.winId());

    // States set before mapping are what the window manager starts with. Qt adds its own to what
    // is there when it maps the window; those of the host are set anew.
    const xcb_atom_t ours[] { ewmh._NET_WM_STATE_ABOVE, ewmh._NET_WM_STATE_SKIP_PAGER, ewmh._NET_WM_STATE_STICKY };
    std::vector<xcb_atom_t> states;
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply
        = xcb_get_property_reply(c, xcb_get_property(c, 0, window, ewmh._NET_WM_STATE, XCB_ATOM_ATOM, 0, 64), &error);
    std::free(error);
    if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        std::copy_if(data, data + xcb_get_property_value_length(reply) / 4, std::back_inserter(states),
            [&](xcb_atom_t atom) { return std::find(std::begin(ours), std::end(ours), atom) == std::end(ours); });
    }
    std::free(reply);
    // Listed in task bars, which window switchers follow (openbox's Alt+Tab passes over ordinary
    // windows that skip the task bar): the person reaches the shield's Close by keys as any window.
    states.push_back(ewmh._NET_WM_STATE_SKIP_PAGER);
    const bool sticky = state.sticky && !state.coversScreen;
    if (!state.coversScreen) {
        states.push_back(ewmh._NET_WM_STATE_ABOVE);
    }
    if (sticky) {
        states.push_back(ewmh._NET_WM_STATE_STICKY);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, ewmh._NET_WM_STATE, XCB_ATOM_ATOM, 32,
        uint32_t(states.size()), states.data());
    if (sticky) {
        xcb_change_property(
            c, XCB_PROP_MODE_REPLACE, window, ewmh._NET_WM_DESKTOP, XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
    } else {
        // On the desktop the window manager gives it: a transient's is its window's.
        xcb_delete_property(c, window, ewmh._NET_WM_DESKTOP);
    }
    xcb_flush(c);
}

void X11ShieldHost::stayAboveCoveredWindow(QWindow& shield, const Shield& state)
{
    if (!connection_ || !state.coversScreen || state.covered == 0) {
        return;
    }
    // Qt removes WM_TRANSIENT_FOR from a window of its own kind as it maps it; the window manager
    // reads it as it takes the window on, or follows its change.
    const xcb_window_t covered = state.covered;
    xcb_change_property(connection_->get(), XCB_PROP_MODE_REPLACE, xcb_window_t(shield.winId()),
        XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &covered);
    xcb_flush(connection_->get());
}

void X11ShieldHost::changeKindMapped(QWindow& shield, const Shield& state)
{
    if (!connection_) {
        return;
    }
    xcb_connection_t* c = connection_->get();
    xcb_ewmh_connection_t* ewmh = connection_->ewmh();
    const int screen = connection_->screenNumber();
    const auto window = xcb_window_t(shield.winId());
    // The window manager follows a change of WM_TRANSIENT_FOR; the states and the desktop of a
    // mapped window are asked of it (EWMH), which it carries out in the order asked.
    if (state.coversScreen) {
        stayAboveCoveredWindow(shield, state);
    } else {
        xcb_delete_property(c, window, XCB_ATOM_WM_TRANSIENT_FOR);
    }
    const xcb_ewmh_wm_state_action_t action = state.coversScreen ? XCB_EWMH_WM_STATE_REMOVE : XCB_EWMH_WM_STATE_ADD;
    xcb_ewmh_request_change_wm_state(ewmh, screen, window, action, ewmh->_NET_WM_STATE_ABOVE,
        state.sticky ? ewmh->_NET_WM_STATE_STICKY : XCB_NONE, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    if (state.sticky) {
        const uint32_t desktop = state.coversScreen ? desktopOf(state.covered) : kAllDesktops;
        xcb_ewmh_request_change_wm_desktop(ewmh, screen, window, desktop, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    }
    xcb_flush(c);
}

uint32_t X11ShieldHost::desktopOf(quint32 window)
{
    xcb_ewmh_connection_t* ewmh = connection_->ewmh();
    uint32_t desktop = 0;
    if (window != 0 && xcb_ewmh_get_wm_desktop_reply(ewmh, xcb_ewmh_get_wm_desktop(ewmh, window), &desktop, nullptr)) {
        return desktop;
    }
    // A window gone or on no desktop yet: the desktop the person is on.
    if (xcb_ewmh_get_current_desktop_reply(
            ewmh, xcb_ewmh_get_current_desktop(ewmh, connection_->screenNumber()), &desktop, nullptr)) {
        return desktop;
    }
    return 0;
}

void X11ShieldHost::placeNatively(QWindow& shield, const QRect& frame)
{
    xcb_connection_t* c = connection_->get();
    const auto window = xcb_window_t(shield.winId());

    // When Qt scales, it asks the window manager to size the window in steps of the scale (its
    // size increment), which would round the frame; a shield is sized to the pixel.
    constexpr uint32_t kResizeIncrementFlag = 1u << 6;
    constexpr std::size_t kHintsLength = 18;
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* hints = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, kHintsLength), &error);
    std::free(error);
    if (hints && hints->format == 32 && hints->type == XCB_ATOM_WM_SIZE_HINTS
        && std::size_t(xcb_get_property_value_length(hints)) >= kHintsLength * 4) {
        uint32_t values[kHintsLength];
        std::memcpy(values, xcb_get_property_value(hints), sizeof values);
        if (values[0] & kResizeIncrementFlag) {
            values[0] &= ~kResizeIncrementFlag;
            values[9] = 1;
            values[10] = 1;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                uint32_t(kHintsLength), values);
        }
    }
    std::free(hints);

    // Qt's own request went out in its scaled coordinates, rounded; this one has the exact pixels.
    const uint32_t values[] = { uint32_t(frame.x()), uint32_t(frame.y()), uint32_t(std::max(frame.width(), 1)),
        uint32_t(std::max(frame.height(), 1)) };
    xcb_configure_window(c, window,
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(c);
}

void X11ShieldHost::setFrame(QWindow& shield, const QRectF& frame)
{
    const QRect native = frame.toRect();
    Shield& state = stateOf(shield);
    if (!connection_) {
        shield.setGeometry(logicalGeometry(native));
        return;
    }
    const std::vector<X11Monitor> monitors = readX11Monitors(connection_->get(), connection_->root(), &monitorNames_);
    const bool coversScreen = std::any_of(
        monitors.begin(), monitors.end(), [&](const X11Monitor& monitor) { return monitor.geometry == native; });
    // The engine gives the frame again at every tick: a shield already there, as the last
    // configure event from the server says, is left alone.
    const QRect logical = logicalGeometry(native);
    const bool inPlace = state.frame == native && state.coversScreen == coversScreen && shield.isVisible()
        && shield.geometry() == logical;
    if (inPlace) {
        return;
    }
    // A shown shield that starts or stops covering a screen changes kind while it stays mapped.
    // Unmapped and mapped anew, it would leave its window uncovered meanwhile, and what the host
    // wrote on it for the window manager to take on would race the window manager's withdrawal of
    // it, which erases the window's desktop and states whenever it gets to the unmap.
    const bool changesKind = state.coversScreen != coversScreen && shield.isVisible();
    state.coversScreen = coversScreen;
    state.frame = native;
    if (changesKind) {
        // Asked before the move: the window manager carries out its requests in order, so a shield
        // seen at its new frame has its new kind.
        changeKindMapped(shield, state);
    }
    shield.setGeometry(logical);
    placeNatively(shield, native);
}

void X11ShieldHost::orderFront(QWindow& shield)
{
    Shield& state = stateOf(shield);
    if (!shield.isVisible()) {
        prepareUnmapped(shield, state);
        shield.show();
        stayAboveCoveredWindow(shield, state);
        if (connection_ && !state.frame.isNull()) {
            placeNatively(shield, state.frame);
        }
    }
    // The window manager restacks a managed window within its layer (a transient above its window).
    shield.raise();
}

void X11ShieldHost::joinAllDesktops(QWindow& shield)
{
    Shield& state = stateOf(shield);
    if (state.sticky) {
        return;
    }
    state.sticky = true;
    if (!connection_ || !shield.isVisible() || state.coversScreen) {
        // Applied when it is next mapped as an ordinary shield; one over a full-screen window
        // goes where its window goes.
        return;
    }
    xcb_ewmh_connection_t* ewmh = connection_->ewmh();
    const auto window = xcb_window_t(shield.winId());
    xcb_ewmh_request_change_wm_desktop(
        ewmh, connection_->screenNumber(), window, kAllDesktops, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    xcb_ewmh_request_change_wm_state(ewmh, connection_->screenNumber(), window, XCB_EWMH_WM_STATE_ADD,
        ewmh->_NET_WM_STATE_STICKY, XCB_NONE, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    xcb_flush(connection_->get());
}

void X11ShieldHost::close(QWindow& shield)
{
    shield.hide();
}

void X11ShieldHost::release(QWindow& shield)
{
    shields_.remove(&shield);
}

} // namespace qst
