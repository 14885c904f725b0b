#include "QSTPlatform/SupportedBrowsers.h"

namespace qst {

namespace {

using L = QLatin1StringView;

// Desktop ids: the Debian and vendor packages first, then Flatpak (the application id) and Snap
// ("<snap>_<app>"). Opera and Vivaldi draw their own user interface: their pages' addresses are
// read from the page, where Chromium publishes them the same way.
const std::array<SupportedBrowser, 9> browsers { {
    { L("com.apple.Safari"), L("Safari"), BrowserTree::none, {} },
    { L("com.google.Chrome"), L("Google Chrome"), BrowserTree::chromium,
        { L("google-chrome"), L("google-chrome-beta"), L("google-chrome-unstable"), L("com.google.Chrome") } },
    { L("org.mozilla.firefox"), L("Firefox"), BrowserTree::gecko,
        { L("firefox-esr"), L("firefox"), L("org.mozilla.firefox"), L("firefox_firefox"), L("firefox-devedition") } },
    { L("com.microsoft.edgemac"), L("Microsoft Edge"), BrowserTree::chromium,
        { L("microsoft-edge"), L("microsoft-edge-beta"), L("microsoft-edge-dev"), L("com.microsoft.Edge") } },
    { L("com.brave.Browser"), L("Brave Browser"), BrowserTree::chromium,
        { L("brave-browser"), L("brave-browser-beta"), L("brave-browser-nightly"), L("com.brave.Browser"),
            L("brave_brave") } },
    { L("com.operasoftware.Opera"), L("Opera"), BrowserTree::chromium,
        { L("opera"), L("opera-beta"), L("opera-developer"), L("com.opera.Opera"), L("opera_opera") } },
    { L("company.thebrowser.Browser"), L("Arc"), BrowserTree::none, {} },
    { L("com.vivaldi.Vivaldi"), L("Vivaldi"), BrowserTree::chromium,
        { L("vivaldi-stable"), L("vivaldi-snapshot"), L("com.vivaldi.Vivaldi"), L("vivaldi_vivaldi-stable") } },
    { L(), L("Chromium"), BrowserTree::chromium,
        { L("chromium"), L("chromium-browser"), L("org.chromium.Chromium"), L("chromium_chromium") } },
} };

} // namespace

const std::array<SupportedBrowser, 9>& SupportedBrowsers::all()
{
    return browsers;
}

const SupportedBrowser* SupportedBrowsers::find(const QString& applicationId)
{
    if (applicationId.isEmpty()) {
        return nullptr;
    }
    for (const SupportedBrowser& browser : browsers) {
        if (applicationId == browser.bundleId) {
            return &browser;
        }
        for (const QLatin1StringView id : browser.desktopIds) {
            if (!id.isEmpty() && applicationId == id) {
                return &browser;
            }
        }
    }
    return nullptr;
}

} // namespace qst
