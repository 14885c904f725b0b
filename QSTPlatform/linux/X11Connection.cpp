#include "QSTPlatform/linux/X11Connection.h"

#include "QSTShared/Log.h"

#include <xcb/res.h>

#include <cstdlib>
#include <cstring>

namespace qst {

namespace {

constexpr char kGtkFrameExtents[] = "_GTK_FRAME_EXTENTS";

} // namespace

int X11Connection::displayScreenNumber()
{
    int screenNumber = 0;
    char* host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screenNumber) == 0) {
        screenNumber = 0;
    }
    std::free(host);
    return screenNumber;
}

std::unique_ptr<X11Connection> X11Connection::open(const char* display)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display, &screenNumber);
    if (!connection) {
        return nullptr;
    }
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    std::unique_ptr<X11Connection> made(new X11Connection(connection, screenNumber, true));
    if (!made->initialise()) {
        return nullptr;
    }
    return made;
}

std::unique_ptr<X11Connection> X11Connection::borrow(xcb_connection_t* connection, int screenNumber)
{
    if (!connection || xcb_connection_has_error(connection)) {
        return nullptr;
    }
    std::unique_ptr<X11Connection> made(new X11Connection(connection, screenNumber, false));
    if (!made->initialise()) {
        return nullptr;
    }
    return made;
}

X11Connection::X11Connection(xcb_connection_t* connection, int screenNumber, bool owned)
    : connection_(connection), screenNumber_(screenNumber), owned_(owned)
{
}

X11Connection::~X11Connection()
{
    if (ewmhReady_) {
        xcb_ewmh_connection_wipe(&ewmh_);
    }
    if (owned_) {
        xcb_disconnect(connection_);
    }
}

bool X11Connection::initialise()
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber_ && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem <= 0 || !screens.data) {
        QST_LOG_ERROR("The X server has no screen {}", screenNumber_);
        return false;
    }
    root_ = screens.data->root;

    // Every request goes out before the first answer is awaited: one round trip.
    xcb_intern_atom_cookie_t* ewmhCookies = xcb_ewmh_init_atoms(connection_, &ewmh_);
    const xcb_intern_atom_cookie_t gtkCookie
        = xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(kGtkFrameExtents)), kGtkFrameExtents);
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(connection_, &xcb_res_id);
    xcb_res_query_version_cookie_t resCookie {};
    const bool resPresent = res && res->present;
    if (resPresent) {
        resCookie = xcb_res_query_version(connection_, 1, 2);
    }

    if (!xcb_ewmh_init_atoms_replies(&ewmh_, ewmhCookies, nullptr)) {
        QST_LOG_ERROR("Could not intern the EWMH atoms");
        return false;
    }
    ewmhReady_ = true;
    if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, gtkCookie, nullptr)) {
        gtkFrameExtents_ = reply->atom;
        std::free(reply);
    }
    if (resPresent) {
        if (xcb_res_query_version_reply_t* reply = xcb_res_query_version_reply(connection_, resCookie, nullptr)) {
            hasClientPids_ = reply->server_major > 1 || (reply->server_major == 1 && reply->server_minor >= 2);
            std::free(reply);
        }
    }
    return true;
}

} // namespace qst
