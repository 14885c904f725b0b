#pragma once

#include "QSTPlatform/AccessibilityElement.h"
#include "QSTPlatform/BrowserAccess.h"
#include "QSTPlatform/linux/AtSpiProtocol.h"
#include "QSTPlatform/linux/AtSpiWindowLocator.h"
#include "QSTShared/Clock.h"
#include "QSTShared/LogRepeatLimiter.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <chrono>
#include <optional>
#include <utility>

class QDBusMessage;
class QDBusPendingCall;

namespace qst {

// Reaches Firefox and the Chromium family over the accessibility bus (AT-SPI), as they publish
// themselves there:
//
//   Both: a "frame" per window, named as its X window is titled, whose extents may be those of
//   another window of the same size (two maximised windows have the same ones); the front X
//   window's frame is the one the browser marks "active", as a screen reader finds it, asked
//   afresh at every read (see AtSpiWindowLocator::frameOf).
//
//   Firefox: the address bar is an element with the attribute
//   "id:urlbar-input" whose text is the whole address; every tab's page is a "document web"
//   whose document attribute "DocURL" is its address, the active one "showing"; the tabs are
//   "page tab"s of a "page tab list", the active one "selected", each pointing by a relation to
//   the panel that holds its page, with a "push button" child of class "tab-close-button".
//
//   Chromium: the address bar is an "entry" of class "OmniboxViewViews" whose text leaves the
//   scheme out; only the active tab's page is published, a "document web" whose attribute "URI"
//   is its address; pages left behind keep answering, "showing", with their old address, but
//   their parent no longer lists them; each tab has a "push button" child of class
//   "TabCloseButton".
//
// The active tab's address is its page's address (Firefox under a shield says that none of its
// pages is shown: the page of its selected tab) and, only where no page publishes one, the
// tab's address as the address bar shows it while nobody edits it: while the person types in the
// bar (it has the keyboard focus), and after, while what was typed and not entered is left there
// (a click in the page takes the focus and leaves the text), the bar holds something else, and
// what it held before counts (see CommittedBar). A site that does not load (no connection, a
// refused certificate, an address the browser upgrades to https) leaves the browser's own error
// page in the tab, published under an address of the browser's (Firefox gives some of its error
// pages the site's address instead). The tab is still at the site's address: the one a Firefox
// error page names, or the one Chromium's address bar shows as above; where the bar was being
// edited from the moment the page showed, the site cannot be told.
//
// A tab is closed only on an address proven to be its own: that of the page Firefox relates the
// tab to or, for the selected tab, that of the page the window shows, when the page bears the tab's
// title and the tab is still selected once it is read. The page kept of a window, the first one
// said to be shown and the address bar may each be another tab's (a tab that has just closed says
// for a moment that its page is shown) or what the person typed.
//
// Cost: which frame is the front window is asked at every read, a few requests per window sent
// at once; what was found in a window (its page, its address bar, its tab lists) is kept by path
// and re-read with one request each, all sent at once; the tree is searched again only when a kept
// path stops answering or no longer holds (another tab, another page). The answers of one moment
// are kept for `answerLifetime`, so that the checks of one tick share one read; the other tabs'
// titles, a request per tab, for `titlesLifetime` (they only tell the word checks
// which safe words another tab shows).
//
// Publishing: both publish their tree only while the session's accessibility bus is switched on
// ("IsEnabled"); Chromium checks it once at start and then fills its tree for the first client
// that asks for the application's attributes, which this class does (and logs) for every
// Chromium-family browser it meets. A Chromium started while the switch was off never joins the
// accessibility bus, and nothing asked over that bus reaches it: such a browser process, once it
// has had `joinGrace` to show up, is logged once and handed to the unpublished listener once, so
// that the person can be told to restart it.
//
// Time: every request waits at most `callTimeout` (a search `searchTimeout`); a browser that lets
// one time out is not asked again in the same tick (the questions asked within `tickPeriod` of the
// tick's first one) and answers at once that it does not answer. One late answer is a moment of
// load: the next tick asks again. A browser that lets a request time out again before it answers
// one in time hangs, and is not asked again for `quietPeriod`. Closing tabs is a one-off action,
// not part of every tick: its requests wait up to `searchTimeout` each, for at most ten of those in
// all, also when the browser is being left alone or lets one of them time out; a second time-out
// ends the close (a browser that hangs holds it for two searches' time). This process is never
// asked. Main thread only.
class AtSpiBrowserAccess final : public BrowserAccess {
public:
    struct Limits {
        std::chrono::milliseconds callTimeout;
        std::chrono::milliseconds searchTimeout;
        std::chrono::milliseconds quietPeriod;
        std::chrono::milliseconds answerLifetime;
        std::chrono::milliseconds titlesLifetime;
    };
    static constexpr Limits defaultLimits { std::chrono::milliseconds(150), std::chrono::milliseconds(1000),
        std::chrono::milliseconds(5000), std::chrono::milliseconds(300), std::chrono::milliseconds(5000) };

    explicit AtSpiBrowserAccess(const Clock& clock = Clock::system(), Limits limits = defaultLimits);
    ~AtSpiBrowserAccess() override;
    AtSpiBrowserAccess(const AtSpiBrowserAccess&) = delete;
    AtSpiBrowserAccess& operator=(const AtSpiBrowserAccess&) = delete;

    Result<QString> activeTabURL(const RunningApplication& browser, BrowserTree tree) override;
    Result<QStringList> tabTitles(const RunningApplication& browser, BrowserTree tree) override;
    Result<int> closeTabs(const RunningApplication& browser, BrowserTree tree,
        const std::function<bool(const QString&)>& matches) override;

    // The questions of one tick of the engine (a second apart): those asked within this time of the
    // tick's first one.
    static constexpr std::chrono::milliseconds tickPeriod { 600 };

    // How long a Chromium-family browser process may take to join the accessibility bus after its
    // start (or after it was first looked for) before it is taken for one that never will.
    static constexpr std::chrono::milliseconds joinGrace { 15'000 };
    // Told, once per process, of a Chromium-family browser that is not on the accessibility bus
    // and will not be until it is restarted. Called inside a read, on the main thread.
    void setUnpublishedListener(std::function<void(const RunningApplication&)> listener);

    // Forgets every path found and every answer kept: the next read searches the trees again.
    void forgetFound();

    // An address as the address bar shows it, made whole: a bar that leaves the scheme out shows
    // "news.test/page" for "http://news.test/page". None for an empty bar.
    static std::optional<QString> addressFromBar(const QString& text);

    // Whether a page's address is that of the browser's own error page, which a tab shows in
    // place of a site that did not load: Firefox's "about:neterror?…", "about:certerror?…",
    // Chromium's "chrome-error://chromewebdata/". The tab is still at the site's address.
    static bool isErrorPage(const QString& pageAddress);
    // The site's address that an error page names: Firefox's carries it as its "u" parameter;
    // none for Chromium's (its address bar says it) and for any other page.
    static std::optional<QString> erroredAddress(const QString& pageAddress);

private:
    struct Reply;
    // Where the address bar says the tab is, as the browser shows it while nobody edits the bar:
    // what the bar held, without the keyboard focus, when the window came to show what it shows
    // (its title and page), kept while the person edits the bar and while text typed there and not
    // entered is left in it (a click in the page takes the focus and leaves the text). The bar
    // follows the window's title a moment later: after a change, what it holds at first may still be
    // the tab or page before, and what it comes to show next, without having had the focus since the
    // change, is where the tab is.
    class CommittedBar {
    public:
        // The tab's address, given what the window shows now (`shown`), the bar's address and
        // whether the bar has the keyboard focus; none while it cannot be told.
        std::optional<QString> read(const QString& shown, const std::optional<QString>& address, bool focused);
        // The bar has been edited since the window came to show what it shows.
        bool edited() const { return edited_; }

    private:
        std::optional<QString> shown_;
        std::optional<QString> committed_;
        bool edited_ = false;
        // What is committed is what the bar held at the first read after a change, and it has not
        // had the focus nor shown anything else since.
        bool provisional_ = false;
    };
    // What was found in one window (a frame of the browser's application).
    struct Window {
        QString frame;
        // Its name, as last read: the title of its X window.
        QString title;
        CommittedBar committedBar;
        std::optional<AccessibilityElement> page;
        QString pageParent;
        // Found without a page shown: not searched again until this time, while the frame keeps
        // this name (a window that gets a page is named after it).
        struct NoPage {
            Clock::TimePoint until;
            QString name;
        };
        std::optional<NoPage> noPage;
        std::optional<QString> addressBar;
        std::optional<QList<QString>> tabLists;
        std::optional<Clock::TimePoint> noTabListsUntil;
    };
    struct Tab {
        QString path;
        QString title;
        quint64 states = 0;
    };
    // Always made whole ({ process, at, answer }); no member initializer, which clang 14 cannot
    // compile in a template nested in a class.
    template <typename T> struct Kept {
        qint64 process;
        Clock::TimePoint at;
        Result<T> answer;
    };

    std::optional<QDBusPendingCall> send(const QString& server, const QString& path, const QString& interface,
        const QString& member, const QVariantList& arguments, std::chrono::milliseconds timeout);
    Reply receive(std::optional<QDBusPendingCall> pending, const QString& server);
    Reply call(const QString& server, const QString& path, const QString& interface, const QString& member,
        const QVariantList& arguments = {});
    Reply search(const QString& server, const QString& path, const QList<quint32>& roles, quint32 state,
        const QMap<QString, QString>& attributes, int count, bool descend);

    // The browser's connection on the bus; the failure when it has none.
    Result<QString> serverOf(const RunningApplication& browser, BrowserTree tree);
    // Asks a Chromium-family browser on the bus for its tree, until it has answered once.
    void awaken(const RunningApplication& browser, BrowserTree tree, const QString& server);
    // The browser is not on the bus now: once it has had its time to join, it is logged and told.
    void noteMissing(const RunningApplication& browser, BrowserTree tree, Clock::TimePoint now);
    // The frame of the browser's front window; the reason why none can be told is logged.
    struct FrontWindow {
        QString frame;
        quint32 window = 0;
    };
    Result<FrontWindow> frontFrame(const QString& server, const RunningApplication& browser);
    Result<FrontWindow> findFrontFrame(const QString& server, qint64 process);
    QList<QString> frames(const QString& server);
    Window& window(const QString& server, const QString& frame);

    // The page the window shows and its address.
    std::optional<std::pair<AccessibilityElement, QString>> shownPage(
        const QString& server, Window& window, BrowserTree tree);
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
    Result<QString> readActiveTabURL(const RunningApplication& browser, BrowserTree tree);

    // The tabs of the window. A window found without tabs (a pop-up) is searched again only after a
    // while, unless `searchAgain`.
    QList<Tab> tabsOf(const QString& server, Window& window, BrowserTree tree, bool searchAgain);
    // The address of the page of a tab, where the browser relates the tab to its page (Firefox).
    std::optional<QString> tabPageAddress(const QString& server, const Tab& tab);
    // The address of the selected tab's page as the window shows it now: the shown page searched
    // afresh, when its title is the tab's and, once read, the tab is still selected under that
    // title and the page still shown. None otherwise.
    std::optional<QString> selectedTabPageAddress(
        const QString& server, Window& window, BrowserTree tree, const Tab& tab);
    // The page the window shows, searched afresh (the first page said to be shown, or where not
    // `shown`, the first page), with its title, its tab's address (see tabAddress) and its parent;
    // none when one of them cannot be read.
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
    // The address of the one page of a window without tabs (a pop-up), found afresh and still there
    // once read.
    std::optional<QString> windowPageAddress(const QString& server, Window& window, BrowserTree tree);
    // Closes the front window where it holds one page (a pop-up, without a tab strip) and that page
    // is at an address that `matches`; whether it closed.
    bool closeWindowOfOnePage(const QString& server, const RunningApplication& browser, BrowserTree tree,
        const FrontWindow& front, const std::function<bool(const QString&)>& matches);
    // The address of a tab where it is proven to be the tab's own (the address its tab is closed
    // on): its related page's, else for the selected tab the shown page's as above. Never the
    // address bar's text alone, which may hold what the person typed and has not loaded.
    std::optional<QString> provenTabAddress(const QString& server, Window& window, BrowserTree tree, const Tab& tab);
    // The proven address (as above) of the tab the window has selected now; none without one.
    std::optional<QString> selectedTabAddress(const QString& server, Window& window, BrowserTree tree);
    std::optional<QString> closeButtonOf(const QString& server, const QString& tab);
    bool listedTab(const QString& server, const Window& window, const QString& tab);
    // Whether `condition` holds within a second, looked at every 20 ms.
    bool waitFor(const std::function<bool()>& condition) const;

    bool isQuiet(const QString& server) const;
    // A request to `server` got no answer in time.
    void noteLate(const QString& server);
    // Forgets what is void: everything after a new connection, what was found of browsers that
    // quit. Called before each question, never while its findings are in use.
    void catchUp();
    void forgetServer(const QString& server);

    const Clock& clock_;
    const Limits limits_;
    atspi::Connection bus_;
    quint64 generation_ = 0;
    AtSpiWindowLocator windowLocator_;

    QHash<QString, qint64> processes_;
    QHash<qint64, QString> servers_;
    std::optional<Clock::TimePoint> registryReadAt_;
    QSet<QString> awakened_;
    // Browser processes looked for and not found on the bus, since when; and those told of.
    QHash<qint64, Clock::TimePoint> missingSince_;
    QSet<qint64> toldUnpublished_;
    std::function<void(const RunningApplication&)> unpublishedListener_;
    // The tick the questions are asked in: since when, and its number.
    std::optional<Clock::TimePoint> tickStart_;
    quint64 tick_ = 0;
    // The connections that let a request time out and have answered none in time since: the tick
    // of the last time-out, and until when one that hangs is left alone.
    struct Late {
        quint64 tick = 0;
        std::optional<Clock::TimePoint> quietUntil;
    };
    QHash<QString, Late> late_;
    // While tabs are being closed: requests wait as long as a search and go to a browser that is
    // being left alone too, until this time, or until the second of them times out.
    std::optional<Clock::TimePoint> patientUntil_;
    int lateInClose_ = 0;
    QSet<QString> departed_;
    // Keyed by application connection and frame path.
    QHash<std::pair<QString, QString>, Window> windows_;
    LogRepeatLimiter frameWarnings_;
    std::optional<Kept<QString>> keptAddress_;
    std::optional<Kept<QStringList>> keptTitles_;
};

} // namespace qst
