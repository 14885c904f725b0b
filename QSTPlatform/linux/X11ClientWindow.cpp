#include "QSTPlatform/linux/X11ClientWindow.h"

#include "QSTPlatform/linux/X11Connection.h"
#include "QSTPlatform/linux/XcbReply.h"

#include <QSysInfo>

#include <xcb/res.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace qst {

namespace {

template <typename T> using Reply = XcbReply<T>;

// Takes a reply and drops its error: a window that has gone answers with an error.
template <typename T, typename Cookie, typename ReplyFunction>
Reply<T> take(xcb_connection_t* connection, ReplyFunction replyFunction, Cookie cookie)
{
    xcb_generic_error_t* error = nullptr;
    Reply<T> reply(replyFunction(connection, cookie, &error));
    std::free(error);
    return reply;
}

Reply<xcb_get_property_reply_t> takeProperty(xcb_connection_t* connection, xcb_get_property_cookie_t cookie)
{
    return take<xcb_get_property_reply_t>(connection, xcb_get_property_reply, cookie);
}

// The 32-bit values of a property of `type` (any type when XCB_ATOM_ANY).
std::vector<uint32_t> values32(const xcb_get_property_reply_t* reply, xcb_atom_t type = XCB_ATOM_ANY)
{
    if (!reply || reply->format != 32 || (type != XCB_ATOM_ANY && reply->type != type)) {
        return {};
    }
    const int length = xcb_get_property_value_length(reply) / 4;
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    return std::vector<uint32_t>(data, data + length);
}

QString latin1Text(const char* data, int length)
{
    return QString::fromLatin1(data, length);
}

X11ClientWindow::Kind kindOf(const xcb_ewmh_connection_t& ewmh, const std::vector<uint32_t>& types)
{
    using Kind = X11ClientWindow::Kind;
    // The first type that we know wins, as the window manager decides.
    for (const uint32_t type : types) {
        if (type == ewmh._NET_WM_WINDOW_TYPE_NORMAL || type == ewmh._NET_WM_WINDOW_TYPE_DIALOG) {
            return Kind::normal;
        }
        if (type == ewmh._NET_WM_WINDOW_TYPE_UTILITY || type == ewmh._NET_WM_WINDOW_TYPE_TOOLBAR
            || type == ewmh._NET_WM_WINDOW_TYPE_SPLASH) {
            return Kind::floating;
        }
        if (type == ewmh._NET_WM_WINDOW_TYPE_DOCK) {
            return Kind::dock;
        }
        if (type == ewmh._NET_WM_WINDOW_TYPE_MENU || type == ewmh._NET_WM_WINDOW_TYPE_DROPDOWN_MENU
            || type == ewmh._NET_WM_WINDOW_TYPE_POPUP_MENU || type == ewmh._NET_WM_WINDOW_TYPE_TOOLTIP
            || type == ewmh._NET_WM_WINDOW_TYPE_COMBO || type == ewmh._NET_WM_WINDOW_TYPE_DND) {
            return Kind::menu;
        }
        if (type == ewmh._NET_WM_WINDOW_TYPE_NOTIFICATION) {
            return Kind::notification;
        }
        if (type == ewmh._NET_WM_WINDOW_TYPE_DESKTOP) {
            return Kind::desktop;
        }
    }
    return Kind::normal;
}

struct Cookies {
    xcb_res_query_client_ids_cookie_t clientIds {};
    xcb_get_property_cookie_t wmClass {};
    xcb_get_property_cookie_t type {};
    xcb_get_property_cookie_t state {};
    xcb_get_property_cookie_t desktop {};
    xcb_get_window_attributes_cookie_t attributes {};
    xcb_get_geometry_cookie_t geometry {};
    xcb_translate_coordinates_cookie_t origin {};
    xcb_get_property_cookie_t frameExtents {};
    xcb_get_property_cookie_t gtkFrameExtents {};
};

std::optional<qint64> pidFromClientIds(const xcb_res_query_client_ids_reply_t* reply)
{
    if (!reply) {
        return std::nullopt;
    }
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem > 0; xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) == 0
            || xcb_res_client_id_value_value_length(it.data) < 1) {
            continue;
        }
        const uint32_t pid = *xcb_res_client_id_value_value(it.data);
        if (pid > 0) {
            return qint64(pid);
        }
    }
    return std::nullopt;
}

// The 4 margins of a frame-extents property: left, right, top, bottom.
std::optional<std::array<int, 4>> extents(const xcb_get_property_reply_t* reply)
{
    const std::vector<uint32_t> values = values32(reply, XCB_ATOM_CARDINAL);
    if (values.size() != 4) {
        return std::nullopt;
    }
    std::array<int, 4> margins {};
    for (std::size_t i = 0; i < 4; ++i) {
        // Margins beyond any screen are nonsense; they are ignored rather than believed.
        if (values[i] > 0x7fff) {
            return std::nullopt;
        }
        margins[i] = int(values[i]);
    }
    return margins;
}

// The windows of a window list property.
std::optional<std::vector<xcb_window_t>> windowList(const xcb_get_property_reply_t* reply)
{
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32) {
        return std::nullopt;
    }
    const std::vector<uint32_t> values = values32(reply, XCB_ATOM_WINDOW);
    return std::vector<xcb_window_t>(values.begin(), values.end());
}

// The requests sent for some windows, waiting for their answers.
struct Asked {
    std::vector<xcb_window_t> windows;
    unsigned fields = 0;
    xcb_get_property_cookie_t currentDesktop {};
    std::vector<Cookies> cookies;
};

// Sends the requests for `fields` of `windows`; answer() takes their answers.
Asked ask(X11Connection& connection, const std::vector<xcb_window_t>& windows, unsigned fields)
{
    xcb_connection_t* c = connection.get();
    const xcb_ewmh_connection_t& ewmh = *connection.ewmh();
    const bool serverPids = (fields & X11ClientWindow::pidField) && connection.hasClientPids();
    const bool wantVisibility = fields & X11ClientWindow::visibilityField;
    const bool wantState = fields & (X11ClientWindow::stateField | X11ClientWindow::visibilityField);

    Asked asked { windows, fields, {}, std::vector<Cookies>(windows.size()) };
    if (wantVisibility) {
        asked.currentDesktop
            = xcb_get_property(c, 0, connection.root(), ewmh._NET_CURRENT_DESKTOP, XCB_ATOM_CARDINAL, 0, 1);
    }
    std::vector<Cookies>& cookies = asked.cookies;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const xcb_window_t window = windows[i];
        Cookies& cookie = cookies[i];
        if (serverPids) {
            xcb_res_client_id_spec_t spec { window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID };
            cookie.clientIds = xcb_res_query_client_ids(c, 1, &spec);
        }
        if (fields & X11ClientWindow::classField) {
            cookie.wmClass = xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
        }
        if (fields & X11ClientWindow::kindField) {
            cookie.type = xcb_get_property(c, 0, window, ewmh._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 0, 32);
        }
        if (wantState) {
            cookie.state = xcb_get_property(c, 0, window, ewmh._NET_WM_STATE, XCB_ATOM_ATOM, 0, 64);
        }
        if (wantVisibility) {
            cookie.desktop = xcb_get_property(c, 0, window, ewmh._NET_WM_DESKTOP, XCB_ATOM_CARDINAL, 0, 1);
            cookie.attributes = xcb_get_window_attributes(c, window);
        }
        if (fields & X11ClientWindow::frameField) {
            cookie.geometry = xcb_get_geometry(c, window);
            cookie.origin = xcb_translate_coordinates(c, window, connection.root(), 0, 0);
            cookie.frameExtents = xcb_get_property(c, 0, window, ewmh._NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL, 0, 4);
            if (connection.gtkFrameExtents() != XCB_NONE) {
                cookie.gtkFrameExtents
                    = xcb_get_property(c, 0, window, connection.gtkFrameExtents(), XCB_ATOM_CARDINAL, 0, 4);
            }
        }
    }
    return asked;
}

// The answers to ask(): one round trip for all (two when some windows need the _NET_WM_PID
// fallback).
std::vector<X11ClientWindow> answer(X11Connection& connection, const Asked& asked)
{
    xcb_connection_t* c = connection.get();
    const xcb_ewmh_connection_t& ewmh = *connection.ewmh();
    const std::vector<xcb_window_t>& windows = asked.windows;
    const std::vector<Cookies>& cookies = asked.cookies;
    const unsigned fields = asked.fields;
    const bool wantPid = fields & X11ClientWindow::pidField;
    const bool serverPids = wantPid && connection.hasClientPids();
    const bool wantVisibility = fields & X11ClientWindow::visibilityField;
    const bool wantState = fields & (X11ClientWindow::stateField | X11ClientWindow::visibilityField);

    std::optional<uint32_t> currentDesktop;
    if (wantVisibility) {
        const std::vector<uint32_t> values = values32(takeProperty(c, asked.currentDesktop).get(), XCB_ATOM_CARDINAL);
        if (!values.empty()) {
            currentDesktop = values.front();
        }
    }

    std::vector<X11ClientWindow> result(windows.size());
    std::vector<std::size_t> needingPidFallback;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        X11ClientWindow& client = result[i];
        const Cookies& cookie = cookies[i];
        client.window = windows[i];
        if (serverPids) {
            client.pid = pidFromClientIds(
                take<xcb_res_query_client_ids_reply_t>(c, xcb_res_query_client_ids_reply, cookie.clientIds).get());
        }
        if (wantPid && !client.pid) {
            needingPidFallback.push_back(i);
        }
        if (fields & X11ClientWindow::classField) {
            const auto reply = takeProperty(c, cookie.wmClass);
            if (reply && reply->format == 8) {
                const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
                const int length = xcb_get_property_value_length(reply.get());
                const int instanceLength = int(strnlen(data, std::size_t(length)));
                client.wmInstance = latin1Text(data, instanceLength);
                if (instanceLength + 1 < length) {
                    const char* classData = data + instanceLength + 1;
                    client.wmClass
                        = latin1Text(classData, int(strnlen(classData, std::size_t(length - instanceLength - 1))));
                }
            }
        }
        if (fields & X11ClientWindow::kindField) {
            client.kind = kindOf(ewmh, values32(takeProperty(c, cookie.type).get(), XCB_ATOM_ATOM));
        }
        bool hidden = false;
        if (wantState) {
            for (const uint32_t state : values32(takeProperty(c, cookie.state).get(), XCB_ATOM_ATOM)) {
                client.fullScreen = client.fullScreen || state == ewmh._NET_WM_STATE_FULLSCREEN;
                hidden = hidden || state == ewmh._NET_WM_STATE_HIDDEN;
            }
        }
        if (wantVisibility) {
            const std::vector<uint32_t> desktop = values32(takeProperty(c, cookie.desktop).get(), XCB_ATOM_CARDINAL);
            const bool onCurrentDesktop = desktop.empty() || !currentDesktop || desktop.front() == 0xffffffffu
                || desktop.front() == *currentDesktop;
            const auto attributes
                = take<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes_reply, cookie.attributes);
            client.viewable
                = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && !hidden && onCurrentDesktop;
        }
        if (fields & X11ClientWindow::frameField) {
            const auto geometry = take<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, cookie.geometry);
            const auto origin
                = take<xcb_translate_coordinates_reply_t>(c, xcb_translate_coordinates_reply, cookie.origin);
            const auto frameExtents = extents(takeProperty(c, cookie.frameExtents).get());
            std::optional<std::array<int, 4>> gtkExtents;
            if (connection.gtkFrameExtents() != XCB_NONE) {
                gtkExtents = extents(takeProperty(c, cookie.gtkFrameExtents).get());
            }
            if (geometry && origin) {
                const int border = geometry->border_width;
                const auto [left, right, top, bottom] = frameExtents.value_or(std::array<int, 4> {});
                const auto [gtkLeft, gtkRight, gtkTop, gtkBottom] = gtkExtents.value_or(std::array<int, 4> {});
                const int x = origin->dst_x - border - left + gtkLeft;
                const int y = origin->dst_y - border - top + gtkTop;
                const int width = geometry->width + 2 * border + left + right - gtkLeft - gtkRight;
                const int height = geometry->height + 2 * border + top + bottom - gtkTop - gtkBottom;
                if (width > 0 && height > 0) {
                    client.frame = QRect(x, y, width, height);
                }
            }
        }
    }

    if (!needingPidFallback.empty()) {
        // The window's own word, believed only for a window made on this machine.
        struct FallbackCookies {
            xcb_get_property_cookie_t pid;
            xcb_get_property_cookie_t machine;
        };
        std::vector<FallbackCookies> fallback;
        fallback.reserve(needingPidFallback.size());
        for (const std::size_t i : needingPidFallback) {
            fallback.push_back({
                xcb_get_property(c, 0, windows[i], ewmh._NET_WM_PID, XCB_ATOM_CARDINAL, 0, 1),
                xcb_get_property(c, 0, windows[i], XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 0, 256),
            });
        }
        const QString hostName = QSysInfo::machineHostName();
        for (std::size_t k = 0; k < needingPidFallback.size(); ++k) {
            const std::vector<uint32_t> pid = values32(takeProperty(c, fallback[k].pid).get(), XCB_ATOM_CARDINAL);
            const auto machineReply = takeProperty(c, fallback[k].machine);
            QString machine;
            if (machineReply && machineReply->format == 8) {
                const auto* data = static_cast<const char*>(xcb_get_property_value(machineReply.get()));
                machine = latin1Text(
                    data, int(strnlen(data, std::size_t(xcb_get_property_value_length(machineReply.get())))));
            }
            if (!pid.empty() && pid.front() > 0 && pid.front() <= 0x7fffffffu && machine == hostName) {
                result[needingPidFallback[k]].pid = qint64(pid.front());
            }
        }
    }
    return result;
}

} // namespace

std::optional<std::vector<xcb_window_t>> readX11WindowList(X11Connection& connection, xcb_atom_t property)
{
    xcb_connection_t* c = connection.get();
    return windowList(
        takeProperty(c, xcb_get_property(c, 0, connection.root(), property, XCB_ATOM_WINDOW, 0, 0x10000)).get());
}

std::vector<X11ClientWindow> readX11ClientWindows(
    X11Connection& connection, const std::vector<xcb_window_t>& windows, unsigned fields)
{
    // All requests first, then all answers: one round trip for the whole list.
    return answer(connection, ask(connection, windows, fields));
}

std::optional<std::vector<X11ClientWindow>> readX11ListedWindows(
    X11Connection& connection, xcb_atom_t property, unsigned fields, const std::vector<xcb_window_t>& expected)
{
    xcb_connection_t* c = connection.get();
    const xcb_get_property_cookie_t listCookie
        = xcb_get_property(c, 0, connection.root(), property, XCB_ATOM_WINDOW, 0, 0x10000);
    // Answered after the list, so as current as it is.
    const Asked guessed = ask(connection, expected, fields);
    std::optional<std::vector<xcb_window_t>> list = windowList(takeProperty(c, listCookie).get());
    std::vector<X11ClientWindow> known = answer(connection, guessed);
    if (!list) {
        return std::nullopt;
    }
    std::unordered_map<xcb_window_t, std::size_t> index;
    for (std::size_t i = 0; i < known.size(); ++i) {
        index.emplace(known[i].window, i);
    }
    // A list that names no window (the active window when none is) holds None.
    std::erase(*list, xcb_window_t(XCB_NONE));
    std::vector<xcb_window_t> unknown;
    for (const xcb_window_t window : *list) {
        if (!index.contains(window)) {
            unknown.push_back(window);
        }
    }
    std::vector<X11ClientWindow> added = readX11ClientWindows(connection, unknown, fields);
    for (std::size_t i = 0; i < added.size(); ++i) {
        index.emplace(added[i].window, known.size() + i);
    }
    known.insert(known.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    std::vector<X11ClientWindow> result;
    result.reserve(list->size());
    for (const xcb_window_t window : *list) {
        result.push_back(known[index.at(window)]);
    }
    return result;
}

} // namespace qst
