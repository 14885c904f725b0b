#pragma once

#include "QSTPlatform/AccessibilityElement.h"
#include "QSTPlatform/BrowserAccess.h"
#include "QSTPlatform/linux/AtSpiBrowserWindows.h"
#include "QSTShared/Clock.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qst {

class AtSpiBrowserRequests;
class AtSpiTabAddress;

// A browser window's tabs, and the address proven to be each one's own.
//
//   Firefox: the tabs are "page tab"s of a "page tab list", the active one "selected", each pointing
//   by a relation to the panel that holds its page.
//
//   Chromium: the tabs are "page tab"s of a "page tab list" (a hidden second one beside it), named
//   with what they show of their state after their title; only the selected tab's page is
//   published.
//
// A tab's address is proven its own where it is that of the page Firefox relates the tab to or, for
// the selected tab, that of the page the window shows, when the page bears the tab's title and the
// tab is still selected once it is read. The page kept of a window, the first one said to be shown
// and the address bar may each be another tab's (a tab that has just closed says for a moment that
// its page is shown) or what the person typed.
//
// Cost: the tab lists found in a window are kept by path; every tab's title and states are asked
// at once, a request each, where every tab is listed; the selected tab alone is found with one
// search per tab list.
//
// Main thread only.
class AtSpiTabs {
public:
    using Window = AtSpiBrowserWindows::Window;

    struct Tab {
        QString path;
        QString title;
        quint64 states = 0;
    };

    AtSpiTabs(
        const Clock& clock, AtSpiBrowserRequests& requests, AtSpiBrowserWindows& windows, AtSpiTabAddress& tabAddress);

    // The tabs of the window as listed now, and whether the listing is whole: the search for its tab
    // lists answered (finding none: the window has no tab strip, as a pop-up), and so did every list
    // and every tab. A tab that is closing (defunct) is left out of a whole listing. A window found
    // without tab lists is searched again only after a while, unless `searchAgain`.
    struct Listing {
        QList<Tab> tabs;
        bool whole = false;
        bool noTabStrip = false;
    };
    Listing listTabs(const QString& server, Window& window, BrowserTree tree, bool searchAgain);
    // The tabs listed, whole or not.
    QList<Tab> tabsOf(const QString& server, Window& window, BrowserTree tree, bool searchAgain);

    // The titles of every tab of every window, the front window's first, except those equal to
    // the title of its selected tab.
    BrowserAccess::Result<QStringList> titles(const QString& server, const RunningApplication& browser,
        BrowserTree tree, const AtSpiBrowserWindows::WindowFrame& front);

    // The address of a tab where it is proven to be the tab's own (the address its tab is closed
    // on): its related page's, else for the selected tab the shown page's as above. Never the
    // address bar's text alone, which may hold what the person typed and has not loaded.
    std::optional<QString> provenTabAddress(const QString& server, Window& window, BrowserTree tree, const Tab& tab);
    // The proven address (as above) of the tab the window has selected now; none without one.
    std::optional<QString> selectedTabAddress(const QString& server, Window& window, BrowserTree tree);
    // The address of the one page of a window without tabs (a pop-up), found afresh and still there
    // once read.
    std::optional<QString> windowPageAddress(const QString& server, Window& window, BrowserTree tree);

private:
    // The window's tab lists, found or kept: none where the search did not answer, empty where it
    // found none.
    std::optional<QList<QString>> tabLists(const QString& server, Window& window, bool searchAgain);
    // The tab the window has selected, found without listing every tab; none where none answers as
    // selected.
    std::optional<Tab> selectedTab(const QString& server, Window& window, BrowserTree tree);
    // The address of the page of a tab, where the browser relates the tab to its page (Firefox).
    std::optional<QString> tabPageAddress(const QString& server, const Tab& tab);
    // The address of the selected tab's page as the window shows it now: the shown page searched
    // afresh, when its title is the tab's and, once read, the tab is still selected under that
    // title and the page still shown. None otherwise.
    std::optional<QString> selectedTabPageAddress(
        const QString& server, Window& window, BrowserTree tree, const Tab& tab);
    // The page the window shows, searched afresh (the first page said to be shown, or where not
    // `shown`, the first page), with its title, its tab's address (see AtSpiTabAddress) and its
    // parent; none when one of them cannot be read.
    struct FreshPage {
        AccessibilityElement page;
        QString title;
        QString address;
        AccessibilityElement parent;
        bool shown = true;
    };
    std::optional<FreshPage> freshShownPage(const QString& server, Window& window, BrowserTree tree, bool shown);
    // Whether that page is still there, held by its parent, and still says that it is shown where
    // it was found so.
    bool stillShown(const QString& server, const FreshPage& shown);

    const Clock& clock_;
    AtSpiBrowserRequests& requests_;
    AtSpiBrowserWindows& windows_;
    AtSpiTabAddress& tabAddress_;
};

} // namespace qst
