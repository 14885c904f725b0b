#include "QSTPlatform/linux/X11ActiveWindow.h"

#include "QSTPlatform/linux/X11Connection.h"
#include "QSTPlatform/linux/XcbReply.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtGui/qpa/qplatformnativeinterface.h>

#include <xcb/xcb.h>

#include <cstring>

namespace qst {

bool anotherApplicationIsActive()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection)) {
        return false;
    }
    const int screenNumber = X11Connection::displayScreenNumber();
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int skipped = 0; skipped < screenNumber && screens.rem > 1; ++skipped) {
        xcb_screen_next(&screens);
    }
    if (!screens.data) {
        return false;
    }
    constexpr char kActiveWindow[] = "_NET_ACTIVE_WINDOW";
    const XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(kActiveWindow)), kActiveWindow), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return false;
    }
    const XcbReply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, screens.data->root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) < 4) {
        return false;
    }
    xcb_window_t active = XCB_NONE;
    std::memcpy(&active, xcb_get_property_value(property.get()), sizeof active);
    if (active == XCB_NONE) {
        return false;
    }
    // Ours: made on this connection (also one closed a moment ago, which the window manager may
    // still name until it hears of it).
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if ((active & ~setup->resource_id_mask) == setup->resource_id_base) {
        return false;
    }
    // The window manager may still name a window that is gone, or no longer shows: nobody holds
    // the keys then.
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, active), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

void takeInputTimeFromNow()
{
    if (!qGuiApp || !qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        return;
    }
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!native || !screen) {
        return;
    }
    // Qt's xcb plug-in asks the server (a property changed on the root window, its notice awaited).
    const auto now = quint32(quintptr(native->nativeResourceForScreen(QByteArrayLiteral("gettimestamp"), screen)));
    if (now == 0) {
        return;
    }
    // The connection's time only moves forward: a later X event keeps its own time.
    using SetTime = void (*)(QScreen*, quint32);
    for (const char* name : { "setapptime", "setappusertime" }) {
        if (const auto set = native->nativeResourceFunctionForScreen(QByteArray(name))) {
            reinterpret_cast<SetTime>(reinterpret_cast<void (*)()>(set))(screen, now);
        }
    }
}

} // namespace qst
