#include "QSTPlatform/linux/X11Compositing.h"

#include "QSTPlatform/linux/X11Connection.h"
#include "QSTPlatform/linux/XcbReply.h"

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

namespace qst {

bool desktopBlendsTranslucentWindows()
{
    // Only Qt's X11 platform shows windows on the X server (the offscreen one may hold a
    // connection too).
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return true;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection)) {
        return false;
    }
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(X11Connection::displayScreenNumber());
    const XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(selection.size()), selection.constData()), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return false;
    }
    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
    return owner && owner->owner != XCB_NONE;
}

} // namespace qst
