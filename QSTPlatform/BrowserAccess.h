#pragma once

#include "QSTPlatform/RunningApplication.h"
#include "QSTPlatform/SupportedBrowsers.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace qst {

// Reads and closes the tabs of running web browsers through what the browsers publish to the
// desktop's accessibility interfaces, where there is no scripting of browsers. A browser is
// known by its process and the shape of its tree (SupportedBrowsers).
//
// Every answer either holds its value or says in `failure` why there is none (one line, for the
// log); nothing is thrown. Main thread only: a call waits for the browser, each request at most a
// short time-out.
class BrowserAccess {
public:
    template <typename T> struct Result {
        std::optional<T> value;
        QString failure;

        static Result success(T value) { return { std::move(value), {} }; }
        static Result failed(QString why) { return { std::nullopt, std::move(why) }; }
    };

    virtual ~BrowserAccess();

    // A tick of the engine begins: what is asked until the next one is asked for that tick. The
    // checks of one tick share what was read in it, and a browser that did not answer in time is
    // left alone for the rest of the tick.
    virtual void beginTick() = 0;

    // The address of the active tab of the browser's front window: the address of the page it
    // shows, or what its address bar holds where the page gives none.
    virtual Result<QString> activeTabURL(const RunningApplication& browser, BrowserTree tree) = 0;

    // The titles of every tab of every window of the browser, front window first, except those
    // equal to the title of the front window's active tab.
    virtual Result<QStringList> tabTitles(const RunningApplication& browser, BrowserTree tree) = 0;

    // Closes, in every window of the browser, each tab whose address `matches` holds for, through
    // the tab's own close button, and answers how many it closed. A tab is closed only on an
    // address proven to be its own, read again right before it is closed; a tab whose address
    // changed in between, or cannot be told for certain at that moment (the browser does not
    // publish it, or only in a way that may be another tab's or what the person typed), is left
    // open. The close is asked from `window` (the browser's window on the platform; its front
    // window where none is given): that window is looked at first, and where it holds one page
    // without a tab strip (a pop-up) at such an address and no tab of it closed, it is closed.
    virtual Result<int> closeTabs(const RunningApplication& browser, BrowserTree tree,
        const std::function<bool(const QString&)>& matches, std::optional<quint32> window)
        = 0;
};

} // namespace qst
