#pragma once

#include <QLatin1StringView>
#include <QString>

#include <array>

namespace qst {

// The shape of the accessible tree that a browser publishes on Linux, which says where its
// address bar, documents and tabs are found.
enum class BrowserTree {
    // Not reachable on Linux.
    none,
    // Firefox's.
    gecko,
    // Chromium's, shared by the browsers built on it with its own user interface.
    chromium,
};

// One supported browser: its application identifier on macOS (empty for one supported on Linux
// only) and the ids of its desktop entries on Linux, which are the application identifiers there
// (packages, Flatpak and Snap name them differently).
struct SupportedBrowser {
    QLatin1StringView bundleId;
    QLatin1StringView name;
    BrowserTree tree = BrowserTree::none;
    std::array<QLatin1StringView, 5> desktopIds {};
};

// The supported browsers: the eight of macOS in their fixed order, then those supported on
// Linux only. The table is the one place that says which application is a browser.
class SupportedBrowsers {
public:
    static const std::array<SupportedBrowser, 9>& all();

    // The browser that an application identifier names: its macOS bundle identifier or one of its
    // Linux desktop ids, compared exactly. Null for anything else.
    static const SupportedBrowser* find(const QString& applicationId);
};

} // namespace qst
