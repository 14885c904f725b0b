#pragma once

#include "QSTPlatform/BrowserAccess.h"
#include "QSTPlatform/linux/AtSpiBrowserWindows.h"
#include "QSTPlatform/linux/AtSpiTabs.h"

#include <QString>

#include <functional>
#include <optional>

namespace qst {

class AtSpiBrowserRequests;

// Closes a browser's tabs through their own close buttons ("push button" children of class
// "tab-close-button" in Firefox, "TabCloseButton" in Chromium), each only on an address proven to be
// its own (see AtSpiTabs), read again right before it is closed; and a window of one page without a
// tab strip (a pop-up) through the window manager, as its title bar's close button does.
//
// Closing is a one-off action, not part of a tick: its requests are patient (see
// AtSpiBrowserRequests::Patience). Main thread only.
class AtSpiTabCloser {
public:
    AtSpiTabCloser(AtSpiBrowserRequests& requests, AtSpiBrowserWindows& windows, AtSpiTabs& tabs);

    // Closes, in every window of the browser (first the window `from` on the X server, else the front
    // one), each tab whose proven address `matches`; where none closed in that first window, the
    // window itself when it holds one page at such an address. Answers how many it closed.
    int closeTabs(const QString& server, const RunningApplication& browser, BrowserTree tree,
        const std::function<bool(const QString&)>& matches, std::optional<quint32> from);

private:
    using Window = AtSpiBrowserWindows::Window;
    using Tab = AtSpiTabs::Tab;

    // Closes the window `onePage` where it holds one page (a pop-up, without a tab strip) and that
    // page is at an address that `matches`; whether it closed.
    bool closeWindowOfOnePage(const QString& server, const RunningApplication& browser, BrowserTree tree,
        const AtSpiBrowserWindows::WindowFrame& onePage, const std::function<bool(const QString&)>& matches);
    // Clicks the close button of `tab` of the window; whether the tab is gone.
    bool closeTab(const QString& server, Window& window, const Tab& tab);
    std::optional<QString> closeButtonOf(const QString& server, const QString& tab);
    bool listedTab(const QString& server, const Window& window, const QString& tab);
    // Whether `condition` holds within a second, looked at every 20 ms.
    static bool waitFor(const std::function<bool()>& condition);

    AtSpiBrowserRequests& requests_;
    AtSpiBrowserWindows& windows_;
    AtSpiTabs& tabs_;
};

} // namespace qst
