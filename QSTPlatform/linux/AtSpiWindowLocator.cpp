#include "QSTPlatform/linux/AtSpiWindowLocator.h"

#include "QSTPlatform/linux/XcbReply.h"

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>

namespace qst {

namespace {

// Pixels by which bounds may differ and still match: toolkits round differently.
constexpr int tolerance = 2;
// Scale factors above this are not screen scaling.
constexpr double largestScale = 4.0;
// Windows looked at, at most: a window manager that lists more is not believed beyond it.
constexpr int windowLimit = 4096;
// Frame borders wider than this are not believed.
constexpr quint32 largestFrameExtent = 4096;
// Bytes of a window's title read, at most.
constexpr quint32 titleLimit = 4096;

bool near(int a, int b, int slack)
{
    return std::abs(a - b) <= slack;
}

bool sameBounds(const QRect& a, const QRect& b)
{
    return near(a.x(), b.x(), tolerance) && near(a.y(), b.y(), tolerance) && near(a.width(), b.width(), tolerance)
        && near(a.height(), b.height(), tolerance);
}

// Whether `bounds` are `extents` multiplied by one factor above 1 (toolkit pixels to screen
// pixels).
bool scaledBounds(const QRect& bounds, const QRect& extents)
{
    if (extents.width() <= 0 || extents.height() <= 0) {
        return false;
    }
    const double factor = double(bounds.width()) / double(extents.width());
    if (factor <= 1.0 || factor > largestScale) {
        return false;
    }
    const int slack = tolerance + int(std::ceil(factor));
    return near(bounds.x(), int(std::lround(extents.x() * factor)), slack)
        && near(bounds.y(), int(std::lround(extents.y() * factor)), slack)
        && near(bounds.height(), int(std::lround(extents.height() * factor)), slack);
}

bool sameSize(const QRect& a, const QRect& b)
{
    return near(a.width(), b.width(), tolerance) && near(a.height(), b.height(), tolerance);
}

// How well `extents` describe a window, in the order bestMatch tries: 3 its contents' or its
// frame's bounds, 2 those scaled evenly, 1 its size alone, 0 not at all.
int fit(const AtSpiWindowLocator::Candidate& candidate, const QRect& extents)
{
    if (sameBounds(candidate.client, extents) || sameBounds(candidate.frame, extents)) {
        return 3;
    }
    if (scaledBounds(candidate.client, extents) || scaledBounds(candidate.frame, extents)) {
        return 2;
    }
    return sameSize(candidate.client, extents) || sameSize(candidate.frame, extents) ? 1 : 0;
}

// A text property's value: UTF-8 for UTF8_STRING, Latin-1 for STRING; empty for any other.
QString textOf(const xcb_get_property_reply_t* reply, quint32 utf8Atom)
{
    if (!reply || reply->format != 8 || reply->type == XCB_ATOM_NONE) {
        return {};
    }
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply));
    const int length = xcb_get_property_value_length(reply);
    if (reply->type == utf8Atom) {
        return QString::fromUtf8(data, length);
    }
    return reply->type == XCB_ATOM_STRING ? QString::fromLatin1(data, length) : QString();
}

// The 32-bit values of a property reply, when it holds at least `minimum` of them.
QList<quint32> cardinals(const xcb_get_property_reply_t* reply, int minimum = 1)
{
    QList<quint32> values;
    if (!reply || reply->format != 32 || reply->type == XCB_ATOM_NONE) {
        return values;
    }
    const int count = xcb_get_property_value_length(reply) / 4;
    if (count < minimum) {
        return values;
    }
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
    values.reserve(count);
    for (int i = 0; i < count; ++i) {
        values.append(data[i]);
    }
    return values;
}

} // namespace

AtSpiWindowLocator::AtSpiWindowLocator() = default;

AtSpiWindowLocator::~AtSpiWindowLocator()
{
    disconnect();
}

std::optional<quint32> AtSpiWindowLocator::windowOf(qint64 processIdentifier, const QRect& extents)
{
    if (processIdentifier <= 0 || !ensureConnected()) {
        return std::nullopt;
    }
    return bestMatch(candidatesOf(processIdentifier), extents);
}

QList<AtSpiWindowLocator::Candidate> AtSpiWindowLocator::windowsOf(qint64 processIdentifier)
{
    if (processIdentifier <= 0 || !ensureConnected()) {
        return {};
    }
    return candidatesOf(processIdentifier);
}

namespace {

// Among the frames `among` (several marked active, or all where none is), the one that stands for
// `target`, told by title and bounds.
AtSpiWindowLocator::FrameMatch frameByTitleAndBounds(const QList<AtSpiWindowLocator::Candidate>& candidates,
    const AtSpiWindowLocator::Candidate& target, const QList<AtSpiWindowLocator::AccessibleWindow>& frames,
    const QList<qsizetype>& among)
{
    using Candidate = AtSpiWindowLocator::Candidate;
    using AccessibleWindow = AtSpiWindowLocator::AccessibleWindow;
    const quint32 window = target.window;
    // The title tells the window only where no other window of the process has it.
    const QString title = target.title.trimmed();
    const bool titleTells
        = !title.isEmpty() && std::none_of(candidates.cbegin(), candidates.cend(), [&](const Candidate& candidate) {
              return candidate.window != window && candidate.title.trimmed() == title;
          });
    // The frames named as the window is titled; those whose extents describe the window best of
    // all windows, alone or beside others that they describe as well.
    QList<qsizetype> named;
    QList<qsizetype> alone;
    QList<qsizetype> shared;
    for (const qsizetype i : among) {
        const AccessibleWindow& frame = frames[i];
        if (titleTells && frame.name.trimmed() == title) {
            named.append(i);
        }
        if (!frame.extents || frame.extents->width() <= 0 || frame.extents->height() <= 0) {
            continue;
        }
        int best = 0;
        int atBest = 0;
        for (const Candidate& candidate : candidates) {
            const int level = fit(candidate, *frame.extents);
            if (level > best) {
                best = level;
                atBest = 0;
            }
            if (level == best) {
                ++atBest;
            }
        }
        if (best > 0 && fit(target, *frame.extents) == best) {
            (atBest == 1 ? alone : shared).append(i);
        }
    }
    if (named.size() == 1) {
        return { named.constFirst(), {} };
    }
    if (named.size() > 1) {
        QList<qsizetype> fitting;
        for (const qsizetype i : std::as_const(named)) {
            if (alone.contains(i) || shared.contains(i)) {
                fitting.append(i);
            }
        }
        if (fitting.size() == 1) {
            return { fitting.constFirst(), {} };
        }
        return { std::nullopt,
            QStringLiteral("the browser's front window cannot be told: %1 of its accessible windows bear its title")
                .arg(named.size()) };
    }
    if (alone.size() == 1) {
        return { alone.constFirst(), {} };
    }
    if (!alone.isEmpty() || !shared.isEmpty()) {
        return { std::nullopt,
            QStringLiteral("the browser's front window cannot be told from another of its windows with the same "
                           "bounds and title") };
    }
    return { std::nullopt,
        QStringLiteral("the browser's front window is not on the accessibility bus: none of its accessible windows "
                       "has its title or bounds") };
}

// Whether what `frame` says of itself names another of `candidates` than `target`: its name is
// another window's title and not the target's, or its extents fit another window and not the
// target at all.
bool namesAnotherWindow(const QList<AtSpiWindowLocator::Candidate>& candidates,
    const AtSpiWindowLocator::Candidate& target, const AtSpiWindowLocator::AccessibleWindow& frame)
{
    const QString name = frame.name.trimmed();
    const auto other
        = [&](const AtSpiWindowLocator::Candidate& candidate) { return candidate.window != target.window; };
    if (!name.isEmpty() && name != target.title.trimmed()
        && std::any_of(candidates.cbegin(), candidates.cend(), [&](const AtSpiWindowLocator::Candidate& candidate) {
               return other(candidate) && candidate.title.trimmed() == name;
           })) {
        return true;
    }
    if (!frame.extents || frame.extents->width() <= 0 || frame.extents->height() <= 0
        || fit(target, *frame.extents) > 0) {
        return false;
    }
    return std::any_of(candidates.cbegin(), candidates.cend(), [&](const AtSpiWindowLocator::Candidate& candidate) {
        return other(candidate) && fit(candidate, *frame.extents) > 0;
    });
}

// The places in `frames` of those that the application marks active (`active`), or of the others.
QList<qsizetype> framesMarked(const QList<AtSpiWindowLocator::AccessibleWindow>& frames, bool active)
{
    QList<qsizetype> marked;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        if (frames[i].active == active) {
            marked.append(i);
        }
    }
    return marked;
}

} // namespace

AtSpiWindowLocator::FrameMatch AtSpiWindowLocator::frameOf(
    const QList<Candidate>& candidates, quint32 window, const QList<AccessibleWindow>& frames)
{
    const auto target = std::find_if(
        candidates.cbegin(), candidates.cend(), [&](const Candidate& candidate) { return candidate.window == window; });
    if (target == candidates.cend()) {
        return { std::nullopt, QStringLiteral("the browser has no window") };
    }
    const QList<qsizetype> active = framesMarked(frames, true);
    if (active.isEmpty()) {
        // A browser marks a window active when it is activated: one that was before its tree was
        // asked for (Chromium's, in front when first asked) is marked by none until the next change.
        QList<qsizetype> all(frames.size());
        std::iota(all.begin(), all.end(), qsizetype(0));
        FrameMatch match = frameByTitleAndBounds(candidates, *target, frames, all);
        if (!match.index) {
            match.failure
                = QStringLiteral("the browser marks none of its %1 accessible windows as the active one, and %2")
                      .arg(frames.size())
                      .arg(match.failure);
        }
        return match;
    }
    if (active.size() > 1) {
        return frameByTitleAndBounds(candidates, *target, frames, active);
    }
    if (namesAnotherWindow(candidates, *target, frames[active.constFirst()])) {
        return { std::nullopt,
            QStringLiteral("the window that the browser marks active is not its front window on the screen") };
    }
    return { active.constFirst(), {} };
}

AtSpiWindowLocator::FrameMatch AtSpiWindowLocator::frameBehind(
    const QList<Candidate>& candidates, quint32 window, const QList<AccessibleWindow>& frames)
{
    const auto target = std::find_if(
        candidates.cbegin(), candidates.cend(), [&](const Candidate& candidate) { return candidate.window == window; });
    if (target == candidates.cend()) {
        return { std::nullopt, QStringLiteral("the browser's window is gone") };
    }
    return frameByTitleAndBounds(candidates, *target, frames, framesMarked(frames, false));
}

std::optional<quint32> AtSpiWindowLocator::bestMatch(const QList<Candidate>& candidates, const QRect& extents)
{
    for (const Candidate& candidate : candidates) {
        if (sameBounds(candidate.client, extents) || sameBounds(candidate.frame, extents)) {
            return candidate.window;
        }
    }
    for (const Candidate& candidate : candidates) {
        if (scaledBounds(candidate.client, extents) || scaledBounds(candidate.frame, extents)) {
            return candidate.window;
        }
    }
    std::optional<quint32> sized;
    for (const Candidate& candidate : candidates) {
        if (sameSize(candidate.client, extents) || sameSize(candidate.frame, extents)) {
            if (sized) {
                return std::nullopt;
            }
            sized = candidate.window;
        }
    }
    return sized;
}

bool AtSpiWindowLocator::closeWindow(quint32 window)
{
    if (window == 0 || !ensureConnected() || closeWindowAtom_ == XCB_ATOM_NONE) {
        return false;
    }
    // Sent as a pager sends it (source indication 2): the window manager asks the application.
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = closeWindowAtom_;
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = 2;
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&event));
    return xcb_flush(connection_) > 0;
}

bool AtSpiWindowLocator::ensureConnected()
{
    if (connection_ && xcb_connection_has_error(connection_)) {
        disconnect();
    }
    if (connection_) {
        return true;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return false;
    }
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection) {
            xcb_disconnect(connection);
        }
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem <= 0) {
        xcb_disconnect(connection);
        return false;
    }
    connection_ = connection;
    root_ = screens.data->root;

    const char* names[] = { "_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST", "_NET_WM_PID", "_NET_FRAME_EXTENTS",
        "_NET_WM_NAME", "UTF8_STRING", "_NET_CLOSE_WINDOW" };
    quint32* atoms[] = { &clientListStackingAtom_, &clientListAtom_, &pidAtom_, &frameExtentsAtom_, &nameAtom_,
        &utf8Atom_, &closeWindowAtom_ };
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    for (std::size_t i = 0; i < std::size(names); ++i) {
        cookies[i] = xcb_intern_atom(connection_, 0, quint16(std::strlen(names[i])), names[i]);
    }
    for (std::size_t i = 0; i < std::size(names); ++i) {
        XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookies[i], nullptr));
        *atoms[i] = reply ? reply->atom : quint32(XCB_ATOM_NONE);
    }
    xcb_prefetch_extension_data(connection_, &xcb_res_id);
    return true;
}

void AtSpiWindowLocator::disconnect()
{
    if (connection_) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        owners_.clear();
        lastWindows_.clear();
    }
}

QList<quint32> AtSpiWindowLocator::topLevelWindows(std::optional<quint32> stackingRequest)
{
    // The window manager's lists, front first; without a window manager, the root's children.
    for (const quint32 atom : { clientListStackingAtom_, clientListAtom_ }) {
        if (atom == XCB_ATOM_NONE) {
            continue;
        }
        const xcb_get_property_cookie_t cookie = atom == clientListStackingAtom_ && stackingRequest
            ? xcb_get_property_cookie_t { *stackingRequest }
            : xcb_get_property(connection_, 0, root_, atom, XCB_ATOM_WINDOW, 0, windowLimit);
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, nullptr));
        QList<quint32> windows = cardinals(reply.get());
        if (!windows.isEmpty()) {
            if (atom == clientListStackingAtom_) {
                std::reverse(windows.begin(), windows.end());
            }
            return windows;
        }
    }
    XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    QList<quint32> windows;
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = std::min(xcb_query_tree_children_length(tree.get()), windowLimit);
        for (int i = count - 1; i >= 0; --i) {
            windows.append(children[i]);
        }
    }
    return windows;
}

struct AtSpiWindowLocator::Pending {
    quint32 window;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    xcb_get_property_cookie_t frame;
    xcb_get_property_cookie_t name;
    xcb_get_property_cookie_t legacyName;
};

AtSpiWindowLocator::Pending AtSpiWindowLocator::askWhere(quint32 window)
{
    return { window, xcb_get_geometry(connection_, window), xcb_translate_coordinates(connection_, window, root_, 0, 0),
        xcb_get_property(connection_, 0, window, frameExtentsAtom_, XCB_ATOM_CARDINAL, 0, 4),
        xcb_get_property(connection_, 0, window, nameAtom_, utf8Atom_, 0, titleLimit / 4),
        xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, titleLimit / 4) };
}

std::optional<AtSpiWindowLocator::Candidate> AtSpiWindowLocator::answerWhere(const Pending& request)
{
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection_, request.geometry, nullptr));
    XcbReply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(connection_, request.origin, nullptr));
    XcbReply<xcb_get_property_reply_t> frame(xcb_get_property_reply(connection_, request.frame, nullptr));
    XcbReply<xcb_get_property_reply_t> name(xcb_get_property_reply(connection_, request.name, nullptr));
    XcbReply<xcb_get_property_reply_t> legacyName(xcb_get_property_reply(connection_, request.legacyName, nullptr));
    if (!geometry || !origin) {
        return std::nullopt;
    }
    Candidate candidate;
    candidate.window = request.window;
    candidate.client = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    const QList<quint32> extents = cardinals(frame.get(), 4);
    const bool framed = extents.size() >= 4 && std::all_of(extents.cbegin(), extents.cbegin() + 4, [](quint32 extent) {
        return extent <= largestFrameExtent;
    });
    candidate.frame = framed
        ? candidate.client.adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]))
        : candidate.client;
    candidate.title = textOf(name.get(), utf8Atom_);
    if (candidate.title.isEmpty()) {
        candidate.title = textOf(legacyName.get(), utf8Atom_);
    }
    return candidate;
}

QList<AtSpiWindowLocator::Candidate> AtSpiWindowLocator::candidatesOf(qint64 processIdentifier)
{
    // Where the process's windows of last time are, asked together with the list: answered
    // after it, so as current as it is.
    std::optional<quint32> stackingRequest;
    if (clientListStackingAtom_ != XCB_ATOM_NONE) {
        stackingRequest
            = xcb_get_property(connection_, 0, root_, clientListStackingAtom_, XCB_ATOM_WINDOW, 0, windowLimit)
                  .sequence;
    }
    // The owners of the windows listed last time go out with the list too: a window's id can be
    // given to another client's window between two reads (the server hands a new client the ids
    // of one that has gone), so an owner is never taken from a previous read.
    QHash<quint32, xcb_get_property_cookie_t> ownerRequests;
    for (auto entry = owners_.cbegin(); entry != owners_.cend(); ++entry) {
        ownerRequests.insert(
            entry.key(), xcb_get_property(connection_, 0, entry.key(), pidAtom_, XCB_ATOM_CARDINAL, 0, 1));
    }
    QList<Pending> guessed;
    for (const quint32 window : lastWindows_.value(processIdentifier)) {
        guessed.append(askWhere(window));
    }
    const QList<quint32> windows = topLevelWindows(stackingRequest);
    QHash<quint32, std::optional<Candidate>> known;
    for (const Pending& request : guessed) {
        known.insert(request.window, answerWhere(request));
    }

    // The owner of every window, asked at once: those listed last time were asked above, the
    // others now. Answers for windows no longer listed are not waited for.
    for (auto request = ownerRequests.cbegin(); request != ownerRequests.cend(); ++request) {
        if (!windows.contains(request.key())) {
            xcb_discard_reply(connection_, request.value().sequence);
        }
    }
    owners_.clear();
    QList<qint64> owners(windows.size(), 0);
    QList<std::pair<qsizetype, xcb_get_property_cookie_t>> pidCookies;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const auto asked = ownerRequests.constFind(windows[i]);
        pidCookies.append({ i,
            asked != ownerRequests.constEnd()
                ? *asked
                : xcb_get_property(connection_, 0, windows[i], pidAtom_, XCB_ATOM_CARDINAL, 0, 1) });
    }
    QList<qsizetype> unknown;
    for (const auto& [index, cookie] : pidCookies) {
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, nullptr));
        const QList<quint32> values = cardinals(reply.get());
        owners[index] = values.isEmpty() ? 0 : qint64(values.first());
        if (owners[index] == 0) {
            unknown.append(index);
        }
    }

    // Windows whose client sets no _NET_WM_PID: the X server knows the client's process.
    const xcb_query_extension_reply_t* resource
        = unknown.isEmpty() ? nullptr : xcb_get_extension_data(connection_, &xcb_res_id);
    if (resource && resource->present) {
        QList<std::pair<qsizetype, xcb_res_query_client_ids_cookie_t>> resourceCookies;
        for (const qsizetype i : unknown) {
            const xcb_res_client_id_spec_t spec { windows[i], XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID };
            resourceCookies.append({ i, xcb_res_query_client_ids(connection_, 1, &spec) });
        }
        for (const auto& [index, cookie] : resourceCookies) {
            XcbReply<xcb_res_query_client_ids_reply_t> reply(
                xcb_res_query_client_ids_reply(connection_, cookie, nullptr));
            if (!reply) {
                continue;
            }
            for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem > 0;
                 xcb_res_client_id_value_next(&ids)) {
                if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)
                    && xcb_res_client_id_value_value_length(ids.data) >= 1) {
                    owners[index] = qint64(*xcb_res_client_id_value_value(ids.data));
                    break;
                }
            }
        }
    }
    for (const auto& [index, cookie] : pidCookies) {
        if (owners[index] != 0) {
            owners_.insert(windows[index], owners[index]);
        }
    }

    // Where the process's other windows are, asked at once.
    QList<quint32> ownWindows;
    QList<Pending> pending;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        if (owners[i] != processIdentifier) {
            continue;
        }
        ownWindows.append(windows[i]);
        if (!known.contains(windows[i])) {
            pending.append(askWhere(windows[i]));
        }
    }
    for (const Pending& request : pending) {
        known.insert(request.window, answerWhere(request));
    }
    lastWindows_.removeIf([&](const auto& entry) {
        return std::none_of(entry.value().cbegin(), entry.value().cend(),
            [&](quint32 window) { return owners_.value(window) == entry.key(); });
    });
    if (ownWindows.isEmpty()) {
        lastWindows_.remove(processIdentifier);
    } else {
        lastWindows_.insert(processIdentifier, ownWindows);
    }
    QList<Candidate> candidates;
    for (const quint32 window : ownWindows) {
        if (const std::optional<Candidate>& candidate = known.value(window)) {
            candidates.append(*candidate);
        }
    }
    return candidates;
}

} // namespace qst
