#pragma once

#include "Async.h"
#include "browsers/TestBrowser.h"
#include "X11Probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace qst::test {

// Starts `browser` with these tabs and waits until its window is the active one on the X server:
// that window, or none (the test failed) when the browser did not start or never came to front.
inline std::optional<xcb_window_t> startInFront(TestBrowser& browser, const QStringList& addresses, X11Probe& probe)
{
    if (!browser.start(addresses)) {
        ADD_FAILURE() << "the browser did not start";
        return std::nullopt;
    }
    std::optional<xcb_window_t> window;
    waitUntil(
        [&] {
            const xcb_window_t active = probe.activeWindow();
            if (active != XCB_NONE && probe.pidOf(active) == browser.pid()) {
                window = active;
            }
            return window.has_value();
        },
        std::chrono::seconds(60));
    if (!window) {
        ADD_FAILURE() << "the browser's window did not become active";
    }
    return window;
}

} // namespace qst::test
