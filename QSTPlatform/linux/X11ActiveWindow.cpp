#include "QSTPlatform/linux/X11ActiveWindow.h"

#include "QSTPlatform/linux/X11Connection.h"
#include "QSTPlatform/linux/XcbReply.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtGui/qpa/qplatformnativeinterface.h>

#include <xcb/xcb.h>

#include <cstring>
#include <optional>

namespace qst {
namespace {

// Qt's connection to the X server; none where Qt does not run on X11 or the connection broke.
xcb_connection_t* qtConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    return connection && !xcb_connection_has_error(connection) ? connection : nullptr;
}

xcb_atom_t internedAtom(xcb_connection_t* connection, const char* name)
{
    const XcbReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name), nullptr));
    return atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The first 32-bit value of `window`'s property `name` of `type`; none when it has none.
std::optional<uint32_t> cardinalProperty(
    xcb_connection_t* connection, xcb_window_t window, const char* name, xcb_atom_t type)
{
    const xcb_atom_t atom = internedAtom(connection, name);
    if (atom == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    const XcbReply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, atom, type, 0, 1), nullptr));
    if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) < 4) {
        return std::nullopt;
    }
    uint32_t value = 0;
    std::memcpy(&value, xcb_get_property_value(property.get()), sizeof value);
    return value;
}

// The window manager's active window, when it is another application's and shows.
std::optional<xcb_window_t> activeWindowOfAnotherApplication(xcb_connection_t* connection)
{
    const int screenNumber = X11Connection::displayScreenNumber();
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int skipped = 0; skipped < screenNumber && screens.rem > 1; ++skipped) {
        xcb_screen_next(&screens);
    }
    if (!screens.data) {
        return std::nullopt;
    }
    const std::optional<uint32_t> active
        = cardinalProperty(connection, screens.data->root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    if (!active || *active == XCB_NONE) {
        return std::nullopt;
    }
    // Ours: made on this connection (also one closed a moment ago, which the window manager may
    // still name until it hears of it).
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if ((*active & ~setup->resource_id_mask) == setup->resource_id_base) {
        return std::nullopt;
    }
    // The window manager may still name a window that is gone, or no longer shows: nobody holds
    // the keys then.
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, *active), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        return std::nullopt;
    }
    return *active;
}

} // namespace

bool anotherApplicationIsActive()
{
    xcb_connection_t* connection = qtConnection();
    return connection && activeWindowOfAnotherApplication(connection);
}

bool anotherApplicationHadInputSince(std::uint32_t time)
{
    xcb_connection_t* connection = qtConnection();
    const std::optional<xcb_window_t> active = connection ? activeWindowOfAnotherApplication(connection) : std::nullopt;
    if (!active) {
        return false;
    }
    const std::optional<uint32_t> timeWindow
        = cardinalProperty(connection, *active, "_NET_WM_USER_TIME_WINDOW", XCB_ATOM_WINDOW);
    const std::optional<uint32_t> userTime = cardinalProperty(connection,
        timeWindow && *timeWindow != XCB_NONE ? *timeWindow : *active, "_NET_WM_USER_TIME", XCB_ATOM_CARDINAL);
    // The server's clock wraps round (every 49.7 days): later is nearer ahead, not larger.
    return userTime && qint32(*userTime - time) > 0;
}

std::uint32_t windowSystemTimeNow()
{
    if (!qtConnection()) {
        return 0;
    }
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!native || !screen) {
        return 0;
    }
    return quint32(quintptr(native->nativeResourceForScreen(QByteArrayLiteral("gettimestamp"), screen)));
}

void takeInputTimeFromNow()
{
    const quint32 now = windowSystemTimeNow();
    if (now == 0) {
        return;
    }
    // The connection's time only moves forward: a later X event keeps its own time.
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QScreen* screen = QGuiApplication::primaryScreen();
    using SetTime = void (*)(QScreen*, quint32);
    for (const char* name : { "setapptime", "setappusertime" }) {
        if (const auto set = native->nativeResourceFunctionForScreen(QByteArray(name))) {
            reinterpret_cast<SetTime>(reinterpret_cast<void (*)()>(set))(screen, now);
        }
    }
}

} // namespace qst
