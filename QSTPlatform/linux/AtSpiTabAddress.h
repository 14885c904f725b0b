#pragma once

#include "QSTPlatform/AccessibilityElement.h"
#include "QSTPlatform/linux/AtSpiBrowserWindows.h"
#include "QSTPlatform/SupportedBrowsers.h"
#include "QSTShared/Clock.h"

#include <QString>

#include <optional>
#include <utility>

namespace qst {

class AtSpiBrowserRequests;

// Where a window's tab is: the address of the page the window shows and, only where no page
// publishes one, the tab's address as the address bar shows it while nobody edits it: while the
// person types in the bar (it has the keyboard focus), and after, while what was typed and not
// entered is left there (a click in the page takes the focus and leaves the text), the bar holds
// something else, and what it held before counts (see CommittedBar). A site that does not load (no
// connection, a refused certificate, an address the browser upgrades to https) leaves the browser's
// own error page in the tab, published under an address of the browser's (Firefox gives some of
// its error pages the site's address instead). The tab is still at the site's address: the one a
// Firefox error page names, or the one Chromium's address bar shows as above; where the bar was
// being edited from the moment the page showed, the site cannot be told.
//
//   Firefox: the address bar is an element with the attribute "id:urlbar-input" whose text is the
//   whole address; every tab's page is a "document web" whose document attribute "DocURL" is its
//   address, the active one "showing".
//
//   Chromium: the address bar is an "entry" of class "OmniboxViewViews" whose text leaves the
//   scheme out; only the active tab's page is published, a "document web" whose attribute "URI"
//   is its address; pages left behind keep answering, "showing", with their old address, but
//   their parent no longer lists them.
//
// The page and the address bar found in a window are kept by path and read again, with one request
// each, all sent at once; the window is searched again only when a kept path stops answering or
// no longer holds (another tab, another page).
//
// Main thread only.
class AtSpiTabAddress {
public:
    using Window = AtSpiBrowserWindows::Window;

    AtSpiTabAddress(const Clock& clock, AtSpiBrowserRequests& requests);

    // The page the window shows and its address.
    std::optional<std::pair<AccessibilityElement, QString>> shownPage(
        const QString& server, Window& window, BrowserTree tree);
    // The address of the page at `path`, as its document says.
    std::optional<QString> pageAddress(const QString& server, const QString& path);

    // Where the address bar says the tab is, made whole, while the window shows the page at
    // `pagePath` with the address `pageAddress` (both empty: no page): none when it holds nothing,
    // does not answer, or holds only what the person typed (`editing`, see CommittedBar).
    struct Bar {
        std::optional<QString> address;
        bool editing = false;
    };
    Bar barAddress(
        const QString& server, Window& window, BrowserTree tree, const QString& pagePath, const QString& pageAddress);

    // The address of the tab whose page has the address `pageAddress`: that address, or for an
    // error page the address of the site it stands in for, as the page names it or else as the
    // address bar shows it, while it is not being edited (none then: the site cannot be told).
    std::optional<QString> tabAddress(
        const QString& server, Window& window, BrowserTree tree, const QString& pagePath, const QString& pageAddress);

private:
    const Clock& clock_;
    AtSpiBrowserRequests& requests_;
};

} // namespace qst
