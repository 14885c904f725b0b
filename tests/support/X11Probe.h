#pragma once

// What the X server says, read on a connection of the test's own and without the code under
// test: the active window, the stacking orders, the outer frame of a window as the window
// manager drew it (the top-level window that holds it), window states and properties, and
// pictures (what the screen shows, what a window drew). Also sends the requests a user or a pager
// would (full screen, minimise).
//
// Header-only, so that QSTTestSupport does not depend on xcb.

#include <QFile>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qst::test {

// The screen numbered `number` of the display that `connection` is connected to.
inline const xcb_screen_t& screenNumbered(xcb_connection_t* connection, int number)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < number; ++i) {
        xcb_screen_next(&screens);
    }
    return *screens.data;
}

class X11Probe {
public:
    X11Probe()
    {
        int screenNumber = 0;
        connection_ = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection_)) {
            return;
        }
        screenNumber_ = screenNumber;
        root_ = screenNumbered(connection_, screenNumber).root;
    }

    ~X11Probe() { xcb_disconnect(connection_); }

    X11Probe(const X11Probe&) = delete;
    X11Probe& operator=(const X11Probe&) = delete;

    bool ok() const { return root_ != XCB_NONE && !xcb_connection_has_error(connection_); }
    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return root_; }

    xcb_atom_t atom(const char* name) const
    {
        auto reply = take(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : XCB_NONE;
    }

    QString atomName(xcb_atom_t atom) const
    {
        auto reply = take(xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
        return reply
            ? QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()))
            : QString();
    }

    // The 32-bit values of a property.
    std::vector<uint32_t> values(xcb_window_t window, const char* property) const
    {
        auto reply = take(xcb_get_property_reply(connection_,
            xcb_get_property(connection_, 0, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr));
        if (!reply || reply->format != 32) {
            return {};
        }
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        return std::vector<uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }

    // The names of the atoms in an atom-list property, such as _NET_WM_STATE.
    QStringList atomNames(xcb_window_t window, const char* property) const
    {
        QStringList names;
        for (const uint32_t value : values(window, property)) {
            names.append(atomName(value));
        }
        return names;
    }

    QString text(xcb_window_t window, xcb_atom_t property) const
    {
        auto reply = take(xcb_get_property_reply(connection_,
            xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr));
        if (!reply || reply->format != 8) {
            return QString();
        }
        return QString::fromLatin1(
            static_cast<const char*>(xcb_get_property_value(reply.get())), xcb_get_property_value_length(reply.get()));
    }

    // A window's title as the window manager shows it: its UTF-8 name, or else its older name.
    QString title(xcb_window_t window) const
    {
        const QString name = QString::fromUtf8(text(window, atom("_NET_WM_NAME")).toLatin1());
        return name.isEmpty() ? text(window, XCB_ATOM_WM_NAME) : name;
    }

    xcb_window_t activeWindow() const
    {
        const auto active = values(root_, "_NET_ACTIVE_WINDOW");
        return active.empty() ? XCB_NONE : active.front();
    }

    // The window that has the X server's input focus, where typed keys go.
    xcb_window_t inputFocus() const
    {
        auto reply = take(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        return reply ? reply->focus : XCB_NONE;
    }

    // The process that owns the window, as its _NET_WM_PID says; 0 when it says nothing.
    qint64 pidOf(xcb_window_t window) const
    {
        const auto pid = values(window, "_NET_WM_PID");
        return pid.empty() ? 0 : qint64(pid.front());
    }

    // _NET_CLIENT_LIST_STACKING, bottom to top.
    std::vector<xcb_window_t> clientStacking() const
    {
        const auto list = values(root_, "_NET_CLIENT_LIST_STACKING");
        return std::vector<xcb_window_t>(list.begin(), list.end());
    }

    // The children of the root window, bottom to top: the stacking order the server draws.
    std::vector<xcb_window_t> rootChildren() const
    {
        auto reply = take(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
        if (!reply) {
            return {};
        }
        const xcb_window_t* children = xcb_query_tree_children(reply.get());
        return std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(reply.get()));
    }

    // The child of the root window that holds `window`: the window manager's frame, or the window
    // itself when it has none.
    std::optional<xcb_window_t> topLevelOf(xcb_window_t window) const
    {
        xcb_window_t current = window;
        for (int depth = 0; depth < 32; ++depth) {
            auto reply = take(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, current), nullptr));
            if (!reply) {
                return std::nullopt;
            }
            if (reply->parent == root_) {
                return current;
            }
            current = reply->parent;
        }
        return std::nullopt;
    }

    // A window's outer rectangle, border included, in root pixels.
    std::optional<QRect> rectangle(xcb_window_t window) const
    {
        auto geometry = take(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
        auto origin = take(xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
        if (!geometry || !origin) {
            return std::nullopt;
        }
        const int border = geometry->border_width;
        return QRect(origin->dst_x - border, origin->dst_y - border, geometry->width + 2 * border,
            geometry->height + 2 * border);
    }

    // The frame around a client window as the window manager drew it.
    std::optional<QRect> outerFrame(xcb_window_t window) const
    {
        const auto top = topLevelOf(window);
        return top ? rectangle(*top) : std::nullopt;
    }

    bool isViewable(xcb_window_t window) const
    {
        auto reply = take(
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    bool isOverrideRedirect(xcb_window_t window) const
    {
        auto reply = take(
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
        return reply && reply->override_redirect;
    }

    // Whether `upper`'s top-level window is drawn above `lower`'s.
    bool isDrawnAbove(xcb_window_t upper, xcb_window_t lower) const
    {
        const auto upperTop = topLevelOf(upper);
        const auto lowerTop = topLevelOf(lower);
        if (!upperTop || !lowerTop) {
            return false;
        }
        const auto children = rootChildren();
        const auto indexOf = [&](xcb_window_t window) {
            return std::find(children.begin(), children.end(), window) - children.begin();
        };
        return indexOf(*upperTop) > indexOf(*lowerTop);
    }

    // The first client window whose WM_CLASS instance is `instance`.
    std::optional<xcb_window_t> clientWithInstance(const QString& instance) const
    {
        for (const uint32_t window : values(root_, "_NET_CLIENT_LIST")) {
            const QString wmClass = text(window, XCB_ATOM_WM_CLASS);
            if (wmClass.left(wmClass.indexOf(QChar(0))) == instance) {
                return window;
            }
        }
        return std::nullopt;
    }

    bool isClient(xcb_window_t window) const
    {
        const auto stacking = clientStacking();
        return std::find(stacking.begin(), stacking.end(), window) != stacking.end();
    }

    // The pixels of `area` (in the window's own coordinates) of `window`, opaque unless the window
    // has an alpha channel (32 bits deep; premultiplied, as the server keeps it): for
    // the root window, what the screen shows there; for a window that the server keeps apart from
    // the screen (one with an alpha channel, without a compositing manager), its own picture,
    // whatever lies over it. A null image when the server gives none.
    QImage picture(xcb_window_t window, const QRect& area) const
    {
        auto reply = take(xcb_get_image_reply(connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(area.x()), int16_t(area.y()),
                uint16_t(area.width()), uint16_t(area.height()), ~0u),
            nullptr));
        const auto* setup = xcb_get_setup(connection_);
        int bitsPerPixel = 0;
        for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
            if (reply && formats.data->depth == reply->depth) {
                bitsPerPixel = formats.data->bits_per_pixel;
            }
        }
        // 24 and 32 bit deep pictures come as 32 bits a pixel, in the machine's byte order.
        if (!reply || bitsPerPixel != 32 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST
            || xcb_get_image_data_length(reply.get()) < area.width() * area.height() * 4) {
            return QImage();
        }
        const bool alpha = reply->depth == 32;
        QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
        const uint8_t* data = xcb_get_image_data(reply.get());
        for (int row = 0; row < area.height(); ++row) {
            auto* line = reinterpret_cast<uint32_t*>(image.scanLine(row));
            std::memcpy(line, data + std::size_t(row) * area.width() * 4, std::size_t(area.width()) * 4);
            for (int column = 0; !alpha && column < area.width(); ++column) {
                line[column] |= 0xff000000u;
            }
        }
        return image;
    }

    // Whether a compositing manager runs on the screen: some client owns the selection
    // _NET_WM_CM_S<screen>.
    bool compositingManagerRuns() const
    {
        const std::string selection = "_NET_WM_CM_S" + std::to_string(screenNumber_);
        auto owner = take(xcb_get_selection_owner_reply(
            connection_, xcb_get_selection_owner(connection_, atom(selection.c_str())), nullptr));
        return owner && owner->owner != XCB_NONE;
    }

    // The number of bits a pixel of `window` has: 32 for one with an alpha channel, the root's
    // (24) for an opaque one; 0 when the server gives none.
    int depth(xcb_window_t window) const
    {
        auto reply = take(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
        return reply ? reply->depth : 0;
    }

    // What the screen shows over `area` (in root pixels), read from the X server's own memory of
    // the screen (Xvfb's -fbdir file that $QST_SCREEN_MEMORY names): what a monitor would show,
    // which GetImage on the root need not be. Opaque; a null image without that file, or where
    // the area does not lie on the screen.
    static QImage screenMemory(const QRect& area)
    {
        QFile file(qEnvironmentVariable("QST_SCREEN_MEMORY"));
        if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly)) {
            return QImage();
        }
        // The header: 25 numbers of 32 bits, most significant byte first.
        constexpr int headerFields = 25;
        const QByteArray header = file.read(headerFields * 4);
        if (header.size() != headerFields * 4) {
            return QImage();
        }
        const auto field = [&](int index) { return qFromBigEndian<quint32>(header.constData() + index * 4); };
        const quint32 headerSize = field(0);
        const quint32 byteOrder = field(7);
        const quint32 bitsPerPixel = field(11);
        const quint32 bytesPerLine = field(12);
        const quint32 colours = field(19);
        const QRect screen(0, 0, int(field(4)), int(field(5)));
        constexpr quint32 colourSize = 12;
        constexpr quint32 lsbFirst = 0;
        if (bitsPerPixel != 32 || byteOrder != lsbFirst || !screen.contains(area) || area.isEmpty()) {
            return QImage();
        }
        const qint64 pixels = qint64(headerSize) + qint64(colours) * colourSize;
        if (file.size() < pixels + qint64(bytesPerLine) * screen.height()) {
            return QImage();
        }
        const uchar* memory = file.map(pixels, qint64(bytesPerLine) * screen.height());
        if (!memory) {
            return QImage();
        }
        QImage image(area.size(), QImage::Format_RGB32);
        for (int row = 0; row < area.height(); ++row) {
            auto* line = reinterpret_cast<uint32_t*>(image.scanLine(row));
            std::memcpy(line, memory + std::size_t(area.y() + row) * bytesPerLine + std::size_t(area.x()) * 4,
                std::size_t(area.width()) * 4);
            for (int column = 0; column < area.width(); ++column) {
                line[column] |= 0xff000000u;
            }
        }
        return image;
    }

    // Asks the window manager to add or remove a state, as a pager does.
    void setState(xcb_window_t window, const char* state, bool on) const
    {
        sendToRoot(window, atom("_NET_WM_STATE"), { on ? 1u : 0u, atom(state), 0, 2, 0 });
    }

    // Asks the window manager to minimise a window.
    void minimise(xcb_window_t window) const
    {
        constexpr uint32_t iconicState = 3;
        sendToRoot(window, atom("WM_CHANGE_STATE"), { iconicState, 0, 0, 0, 0 });
    }

    // Asks the window manager to close a window, as its title bar's close button does.
    void close(xcb_window_t window) const
    {
        constexpr uint32_t fromPager = 2;
        sendToRoot(window, atom("_NET_CLOSE_WINDOW"), { XCB_CURRENT_TIME, fromPager, 0, 0, 0 });
    }

    // Asks the window manager to make a window the active one, as a pager or a task bar does.
    void activate(xcb_window_t window) const
    {
        constexpr uint32_t fromPager = 2;
        sendToRoot(window, atom("_NET_ACTIVE_WINDOW"), { fromPager, XCB_CURRENT_TIME, 0, 0, 0 });
    }

    // Moves and resizes a client window, as its application does.
    void place(xcb_window_t window, const QRect& rect) const
    {
        const uint32_t values[]
            = { uint32_t(rect.x()), uint32_t(rect.y()), uint32_t(rect.width()), uint32_t(rect.height()) };
        xcb_configure_window(connection_, window,
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        xcb_flush(connection_);
    }

private:
    struct FreeDeleter {
        void operator()(void* pointer) const { std::free(pointer); }
    };
    template <typename T> static std::unique_ptr<T, FreeDeleter> take(T* reply)
    {
        return std::unique_ptr<T, FreeDeleter>(reply);
    }

    void sendToRoot(xcb_window_t window, xcb_atom_t type, std::vector<uint32_t> data) const
    {
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = type;
        for (std::size_t i = 0; i < 5 && i < data.size(); ++i) {
            event.data.data32[i] = data[i];
        }
        xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }

    xcb_connection_t* connection_ = nullptr;
    int screenNumber_ = 0;
    xcb_window_t root_ = XCB_NONE;
};

// Stands for a compositing manager on the display's screen while it lives: it owns the selection
// _NET_WM_CM_S<screen> on a connection of its own, as a compositing manager does (it blends
// nothing: what the screen shows is then the X server's own drawing).
class CompositingManagerStandIn {
public:
    CompositingManagerStandIn()
    {
        int screenNumber = 0;
        connection_ = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection_)) {
            return;
        }
        const xcb_window_t root = screenNumbered(connection_, screenNumber).root;
        const std::string name = "_NET_WM_CM_S" + std::to_string(screenNumber);
        auto* atom = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, uint16_t(name.size()), name.c_str()), nullptr);
        if (!atom) {
            return;
        }
        selection_ = atom->atom;
        std::free(atom);
        owner_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, owner_, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(connection_, owner_, selection_, XCB_CURRENT_TIME);
        auto* owner
            = xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection_), nullptr);
        owns_ = owner && owner->owner == owner_;
        std::free(owner);
    }

    // The selection is given up as the connection closes.
    ~CompositingManagerStandIn() { xcb_disconnect(connection_); }

    CompositingManagerStandIn(const CompositingManagerStandIn&) = delete;
    CompositingManagerStandIn& operator=(const CompositingManagerStandIn&) = delete;

    // Whether it owns the selection (no other compositing manager did).
    bool owns() const { return owns_; }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_atom_t selection_ = XCB_NONE;
    xcb_window_t owner_ = XCB_NONE;
    bool owns_ = false;
};

} // namespace qst::test
