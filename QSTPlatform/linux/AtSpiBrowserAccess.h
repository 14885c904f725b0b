#pragma once

#include "QSTPlatform/BrowserAccess.h"
#include "QSTPlatform/linux/AtSpiBrowserConnections.h"
#include "QSTPlatform/linux/AtSpiBrowserRequests.h"
#include "QSTPlatform/linux/AtSpiBrowserWindows.h"
#include "QSTPlatform/linux/AtSpiTabAddress.h"
#include "QSTPlatform/linux/AtSpiTabCloser.h"
#include "QSTPlatform/linux/AtSpiTabs.h"
#include "QSTShared/Clock.h"

#include <chrono>
#include <functional>
#include <optional>

namespace qst {

// Reaches Firefox and the Chromium family over the accessibility bus (AT-SPI), as they publish
// themselves there; each fact has a class of its own:
//   - which connection on the bus is the browser's: AtSpiBrowserConnections;
//   - which of its frames is its front window, and what was found in each: AtSpiBrowserWindows;
//   - where a window's tab is (its page's address, or the address bar's while nobody edits it):
//     AtSpiTabAddress;
//   - the tabs of a window, and the address proven to be each one's own: AtSpiTabs;
//   - closing tabs and windows: AtSpiTabCloser;
//   - the questions asked and how long each may take: AtSpiBrowserRequests.
//
// The active tab's address is that of the front window's tab (see AtSpiTabAddress); Firefox under a
// shield says that none of its pages is shown: it is the page of its selected tab then.
//
// Cost: which frame is the front window is asked at every read; what was found in a window is kept
// by path and re-read with one request each, all sent at once. The active tab's address is kept for
// the rest of the engine's tick, so that the checks of one tick share one read however long the tick
// takes; the other tabs' titles, a request per tab, for `titlesLifetime` (they only tell the word
// checks which safe words another tab shows).
//
// Main thread only.
class AtSpiBrowserAccess final : public BrowserAccess {
public:
    struct Limits {
        std::chrono::milliseconds callTimeout;
        std::chrono::milliseconds searchTimeout;
        std::chrono::milliseconds titlesLifetime;
    };
    static constexpr Limits defaultLimits { std::chrono::milliseconds(150), std::chrono::milliseconds(1000),
        std::chrono::milliseconds(5000) };

    static constexpr std::chrono::milliseconds joinGrace = AtSpiBrowserConnections::joinGrace;

    explicit AtSpiBrowserAccess(const Clock& clock = Clock::system(), Limits limits = defaultLimits);
    ~AtSpiBrowserAccess() override;
    AtSpiBrowserAccess(const AtSpiBrowserAccess&) = delete;
    AtSpiBrowserAccess& operator=(const AtSpiBrowserAccess&) = delete;

    void beginTick() override;
    Result<QString> activeTabURL(const RunningApplication& browser, BrowserTree tree) override;
    Result<QStringList> tabTitles(const RunningApplication& browser, BrowserTree tree) override;
    Result<int> closeTabs(const RunningApplication& browser, BrowserTree tree,
        const std::function<bool(const QString&)>& matches, std::optional<quint32> window) override;

    // Told, once per process, of a Chromium-family browser that is not on the accessibility bus
    // and will not be until it is restarted. Called inside a read, on the main thread.
    void setUnpublishedListener(std::function<void(const RunningApplication&)> listener);

    // Forgets every path found and every answer kept: the next read searches the trees again.
    void forgetFound();

private:
    // Always made whole ({ process, at, answer }); no member initializer, which clang 14 cannot
    // compile in a template nested in a class.
    template <typename T> struct Kept {
        qint64 process;
        Clock::TimePoint at;
        Result<T> answer;
    };

    Result<QString> readActiveTabURL(const RunningApplication& browser, BrowserTree tree);
    // Forgets what is void: everything after a new connection, what was found of browsers that
    // quit. Called before each question, never while its findings are in use.
    void catchUp();
    void forgetServer(const QString& server);

    const Clock& clock_;
    const Limits limits_;
    AtSpiBrowserRequests requests_;
    AtSpiBrowserConnections connections_;
    AtSpiBrowserWindows windows_;
    AtSpiTabAddress tabAddress_;
    AtSpiTabs tabs_;
    AtSpiTabCloser closer_;
    std::optional<Kept<QString>> keptAddress_;
    std::optional<Kept<QStringList>> keptTitles_;
};

} // namespace qst
