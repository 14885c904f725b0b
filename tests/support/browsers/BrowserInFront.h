#pragma once

#include "Async.h"
#include "browsers/TestBrowser.h"
#include "X11Probe.h"
#include "Xdotool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

namespace qst::test {

// Waits up to `bound` until a window of process `pid` other than `other` is the active one on the
// X server: that window, or none.
inline std::optional<xcb_window_t> activeWindowOf(
    X11Probe& probe, qint64 pid, xcb_window_t other, std::chrono::milliseconds bound)
{
    std::optional<xcb_window_t> window;
    waitUntil(
        [&] {
            const xcb_window_t active = probe.activeWindow();
            if (active != XCB_NONE && active != other && probe.pidOf(active) == pid) {
                window = active;
            }
            return window.has_value();
        },
        bound);
    return window;
}

// Starts `browser` with these tabs and waits until its window is the active one on the X server:
// that window, or none (the test failed) when the browser did not start or never came to front.
inline std::optional<xcb_window_t> startInFront(TestBrowser& browser, const QStringList& addresses, X11Probe& probe)
{
    if (!browser.start(addresses)) {
        ADD_FAILURE() << "the browser did not start";
        return std::nullopt;
    }
    const std::optional<xcb_window_t> window = activeWindowOf(probe, browser.pid(), XCB_NONE, std::chrono::seconds(60));
    if (!window) {
        ADD_FAILURE() << "the browser's window did not become active";
    }
    return window;
}

// Gives `window` the size of `bounds`, and its place too when `placed` (in root pixels, its
// contents), out of a maximised state, and waits until it has them. (The window manager puts a
// window it frames below its title bar, beside where it was asked to go.)
inline bool placeAt(X11Probe& probe, xcb_window_t window, const QRect& bounds, bool placed)
{
    return waitUntil(
        [&] {
            const std::optional<QRect> now = probe.rectangle(window);
            if (now && (placed ? *now == bounds : now->size() == bounds.size())) {
                return true;
            }
            for (const char* state : { "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ" }) {
                if (probe.atomNames(window, "_NET_WM_STATE").contains(QLatin1String(state))) {
                    probe.setState(window, state, false);
                }
            }
            probe.place(window, bounds);
            return false;
        },
        kHangBound);
}

// Opens another window of `browser`, in front, with Ctrl+N, as a person does, lets `place` put it
// where it is to be, and enters `address` in its address bar: that window, or none (the test
// failed).
inline std::optional<xcb_window_t> openWindow(
    TestBrowser& browser, X11Probe& probe, const QString& address, const std::function<bool(xcb_window_t)>& place)
{
    const auto press = [](const char* key) { return xdotool({ QStringLiteral("key"), QLatin1String(key) }); };
    const xcb_window_t before = probe.activeWindow();
    if (!press("ctrl+n")) {
        ADD_FAILURE() << "xdotool did not run";
        return std::nullopt;
    }
    const std::optional<xcb_window_t> window = activeWindowOf(probe, browser.pid(), before, kHangBound);
    if (!window) {
        ADD_FAILURE() << "no new window of the browser became active";
        return std::nullopt;
    }
    if (!place(*window)) {
        ADD_FAILURE() << "the new window did not go where it was put";
        return std::nullopt;
    }
    // A window just opened may not take keys yet: typed again until its bar holds the address.
    if (!waitUntil(
            [&] {
                return press("ctrl+l")
                    && xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), address })
                    && waitUntil([&] { return browser.addressBarHolds(address); }, std::chrono::seconds(3));
            },
            kHangBound)
        || !press("Return")) {
        ADD_FAILURE() << "the address could not be typed into the new window";
        return std::nullopt;
    }
    return window;
}

// Waits until `window` shows the page `name` at `address` itself: the window bears the page's
// title and the browser publishes the page. Until then (the page still loading) the address read
// may be only the bar's, and Close leaves such a tab open.
inline bool showsPage(
    TestBrowser& browser, X11Probe& probe, xcb_window_t window, const char* name, const QString& address)
{
    return waitUntil(
        [&] { return probe.title(window).startsWith(QLatin1String(name) + u' ') && browser.publishesPageAt(address); },
        kHangBound);
}

} // namespace qst::test
