#include "QSTPlatform/linux/X11Monitors.h"

#include "QSTPlatform/linux/XcbReply.h"

#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace qst {

namespace {

// The RandR requests are sent by hand: the two used here are small, and the library's generated
// bindings are not part of the build's dependencies.
xcb_extension_t randrExtension = { "RANDR", 0 };

constexpr uint8_t kQueryVersion = 0;
constexpr uint8_t kGetMonitors = 42;

struct QueryVersionRequest {
    uint8_t majorOpcode;
    uint8_t minorOpcode;
    uint16_t length;
    uint32_t majorVersion;
    uint32_t minorVersion;
};

struct QueryVersionReply {
    uint8_t responseType;
    uint8_t pad0;
    uint16_t sequence;
    uint32_t length;
    uint32_t majorVersion;
    uint32_t minorVersion;
};

struct GetMonitorsRequest {
    uint8_t majorOpcode;
    uint8_t minorOpcode;
    uint16_t length;
    xcb_window_t window;
    uint8_t getActive;
    uint8_t pad0[3];
};

struct GetMonitorsReply {
    uint8_t responseType;
    uint8_t pad0;
    uint16_t sequence;
    uint32_t length;
    uint32_t timestamp;
    uint32_t monitorCount;
    uint32_t outputCount;
    uint8_t pad1[12];
};

struct MonitorInfo {
    xcb_atom_t name;
    uint8_t primary;
    uint8_t automatic;
    uint16_t outputCount;
    int16_t x;
    int16_t y;
    uint16_t width;
    uint16_t height;
    uint32_t widthInMillimeters;
    uint32_t heightInMillimeters;
};

static_assert(sizeof(GetMonitorsReply) == 32 && sizeof(MonitorInfo) == 24 && sizeof(GetMonitorsRequest) == 12);

template <typename Request> unsigned int sendRequest(xcb_connection_t* connection, uint8_t opcode, Request& request)
{
    const xcb_protocol_request_t protocol { 2, &randrExtension, opcode, 0 };
    struct iovec parts[4];
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof(Request);
    parts[3].iov_base = nullptr;
    parts[3].iov_len = -sizeof(Request) & 3;
    return xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &protocol);
}

std::unique_ptr<void, FreeDeleter> waitForReply(xcb_connection_t* connection, unsigned int sequence)
{
    xcb_generic_error_t* error = nullptr;
    void* reply = xcb_wait_for_reply(connection, sequence, &error);
    std::free(error);
    return std::unique_ptr<void, FreeDeleter>(reply);
}

std::vector<X11Monitor> rootAsMonitor(xcb_connection_t* connection, xcb_window_t root)
{
    std::unique_ptr<xcb_get_geometry_reply_t, FreeDeleter> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), nullptr));
    if (!geometry) {
        return {};
    }
    return { X11Monitor { QStringLiteral("screen"), QRect(0, 0, geometry->width, geometry->height), true } };
}

} // namespace

std::vector<X11Monitor> readX11Monitors(xcb_connection_t* connection, xcb_window_t root, X11AtomNames* names)
{
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &randrExtension);
    if (!randr || !randr->present) {
        return rootAsMonitor(connection, root);
    }

    QueryVersionRequest version { 0, 0, 0, 1, 5 };
    const unsigned int versionSequence = sendRequest(connection, kQueryVersion, version);
    GetMonitorsRequest monitors { 0, 0, 0, root, 1, { 0, 0, 0 } };
    const unsigned int monitorsSequence = sendRequest(connection, kGetMonitors, monitors);

    const auto versionReply = waitForReply(connection, versionSequence);
    const auto monitorsReply = waitForReply(connection, monitorsSequence);
    if (!versionReply || !monitorsReply) {
        return rootAsMonitor(connection, root);
    }
    const auto* versionData = static_cast<const QueryVersionReply*>(versionReply.get());
    if (versionData->majorVersion < 1 || (versionData->majorVersion == 1 && versionData->minorVersion < 5)) {
        return rootAsMonitor(connection, root);
    }

    // The reply's size is in its header; every monitor is read only within it.
    const auto* header = static_cast<const GetMonitorsReply*>(monitorsReply.get());
    const std::size_t size = sizeof(GetMonitorsReply) + std::size_t(header->length) * 4;
    const auto* bytes = static_cast<const uint8_t*>(monitorsReply.get());
    std::size_t offset = sizeof(GetMonitorsReply);
    std::vector<MonitorInfo> infos;
    for (uint32_t i = 0; i < header->monitorCount; ++i) {
        if (offset + sizeof(MonitorInfo) > size) {
            break;
        }
        MonitorInfo info;
        std::memcpy(&info, bytes + offset, sizeof(MonitorInfo));
        offset += sizeof(MonitorInfo) + std::size_t(info.outputCount) * 4;
        if (info.width > 0 && info.height > 0) {
            infos.push_back(info);
        }
    }
    if (infos.empty()) {
        return rootAsMonitor(connection, root);
    }

    // Names not known yet are asked for together, in one round trip.
    std::vector<std::optional<xcb_get_atom_name_cookie_t>> nameCookies;
    nameCookies.reserve(infos.size());
    for (const MonitorInfo& info : infos) {
        if (names && names->count(info.name)) {
            nameCookies.emplace_back();
        } else {
            nameCookies.emplace_back(xcb_get_atom_name(connection, info.name));
        }
    }
    std::vector<X11Monitor> result;
    for (std::size_t i = 0; i < infos.size(); ++i) {
        const MonitorInfo& info = infos[i];
        X11Monitor monitor;
        monitor.geometry = QRect(info.x, info.y, info.width, info.height);
        monitor.primary = info.primary != 0;
        if (!nameCookies[i]) {
            monitor.name = names->at(info.name);
        } else if (std::unique_ptr<xcb_get_atom_name_reply_t, FreeDeleter> name(
                       xcb_get_atom_name_reply(connection, *nameCookies[i], nullptr));
                   name) {
            monitor.name
                = QString::fromUtf8(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
            if (names) {
                names->emplace(info.name, monitor.name);
            }
        }
        result.push_back(monitor);
    }
    std::stable_partition(result.begin(), result.end(), [](const X11Monitor& monitor) { return monitor.primary; });
    return result;
}

} // namespace qst
