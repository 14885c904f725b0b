#include "AccessibilityBusSwitch.h"
#include "Async.h"
#include "browsers/BrowserInFront.h"
#include "browsers/TestBrowser.h"
#include "FakeService.h"
#include "LogCapture.h"
#include "OffscreenByDefault.h"
#include "X11Probe.h"
#include "Xdotool.h"

#include "QSTPlatform/linux/AtSpiBrowserAccess.h"
#include "QSTPlatform/linux/BrowserAddresses.h"

#include <QGuiApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

namespace qst {
namespace {

using namespace std::chrono_literals;

// A read at a tick where the browser answers, as the engine gets at its next tick: a read the
// browser let time out (busy under load) says that it does not answer, and nothing of its tabs.
BrowserAccess::Result<QString> readWhenAnswered(const std::function<BrowserAccess::Result<QString>()>& read)
{
    BrowserAccess::Result<QString> result;
    test::waitUntil(
        [&] {
            result = read();
            return result.value.has_value() || !result.failure.contains(QLatin1String("does not answer"));
        },
        test::kHangBound);
    return result;
}
using test::TestBrowser;

// A page of the fake service: its title and a line of text.
std::string page(const char* title)
{
    return std::string("<!doctype html><html><head><title>") + title + "</title></head><body><h1>" + title
        + "</h1><p>Some words about " + title + ".</p></body></html>";
}

class BrowserAccessTest : public ::testing::TestWithParam<TestBrowser::Kind> {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X server (scripts/test starts Xvfb)";
        }
        if (!TestBrowser::isInstalled(GetParam())) {
            GTEST_SKIP() << TestBrowser::programName(GetParam()).toStdString()
                         << " is not installed (scripts/install-deps installs it)";
        }
        saved = test::AccessibilityBusSwitch::get();
        if (!saved) {
            GTEST_SKIP() << "no accessibility bus launcher on the session bus";
        }
        ASSERT_TRUE(test::AccessibilityBusSwitch::set(true));
        for (const char* name : { "Alpha", "Beta", "Gamma", "Delta" }) {
            fake.respond("GET", std::string("/") + name + ".html",
                { .status = 200, .body = page(name), .contentType = "text/html" });
        }
    }

    void TearDown() override
    {
        browser.reset();
        if (saved) {
            test::AccessibilityBusSwitch::set(*saved);
        }
    }

    // The address of `name`'s page on `host`, served by the fake service on 127.0.0.1.
    QString address(const char* host, const char* name) const
    {
        return QStringLiteral("http://%1:%2/%3.html")
            .arg(QLatin1String(host))
            .arg(fake.port())
            .arg(QLatin1String(name));
    }

    RunningApplication application() const
    {
        return { browser->pid(), TestBrowser::desktopId(GetParam()), TestBrowser::applicationName(GetParam()) };
    }

    BrowserTree tree() const
    {
        return GetParam() == TestBrowser::Kind::firefox ? BrowserTree::gecko : BrowserTree::chromium;
    }

    TestBrowser& start(const QStringList& addresses)
    {
        browser = std::make_unique<TestBrowser>(GetParam());
        EXPECT_TRUE(browser->start(addresses));
        return *browser;
    }

    // Waits until the access reads `expected` as the active tab's address.
    ::testing::AssertionResult addressBecomes(const QString& expected, std::chrono::milliseconds bound = 60s)
    {
        BrowserAccess::Result<QString> last;
        if (test::waitUntil(
                [&] {
                    access.beginTick();
                    last = access.activeTabURL(application(), tree());
                    return last.value == expected;
                },
                bound)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
            << "last read: " << last.value.value_or(QString()).toStdString() << " " << last.failure.toStdString();
    }

    // Starts the browser with these tabs and waits until its window is the active one: that window,
    // or none (the test failed). Tests that start it so give it keys (xdotool).
    std::optional<xcb_window_t> startInFront(const QStringList& addresses)
    {
        browser = std::make_unique<TestBrowser>(GetParam());
        return test::startInFront(*browser, addresses, probe);
    }

    // Types `keys` (xdotool's "type") into the window that has the keyboard focus, as a person does.
    static bool type(const QString& keys)
    {
        return test::xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), keys });
    }

    static bool press(const QString& key) { return test::xdotool({ QStringLiteral("key"), key }); }

    // The names of the browser's tabs, of every window, in order of their names.
    std::optional<QStringList> sortedTabNames()
    {
        std::optional<QStringList> names = browser->tabNames();
        if (names) {
            names->sort();
        }
        return names;
    }

    test::X11Probe probe;
    test::FakeService fake;
    AtSpiBrowserAccess access;
    std::unique_ptr<TestBrowser> browser;
    std::optional<bool> saved;
};

TEST_P(BrowserAccessTest, ReadsTheActiveTabAndTheOtherTabsTitlesAndFollowsTheActiveTab)
{
    start({ address("news.test", "Alpha"), address("other.test", "Beta"), address("third.test", "Gamma") });
    ASSERT_TRUE(addressBecomes(address("news.test", "Alpha")));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return access.tabTitles(application(), tree()).value
                == QStringList({ QStringLiteral("Beta"), QStringLiteral("Gamma") });
        },
        test::kHangBound))
        << access.tabTitles(application(), tree()).value.value_or(QStringList()).join(u'|').toStdString();

    ASSERT_TRUE(browser->switchTo(QStringLiteral("Gamma")));
    EXPECT_TRUE(addressBecomes(address("third.test", "Gamma"), 20s));
    EXPECT_TRUE(test::waitUntil(
        [&] {
            return access.tabTitles(application(), tree()).value
                == QStringList({ QStringLiteral("Alpha"), QStringLiteral("Beta") });
        },
        test::kHangBound));

    ASSERT_TRUE(browser->switchTo(QStringLiteral("Alpha")));
    EXPECT_TRUE(addressBecomes(address("news.test", "Alpha"), 20s));
}

TEST_P(BrowserAccessTest, ClosesTheTabsOfAHostAndItsSubdomainsOnly)
{
    // Firefox publishes every tab's page, Chromium the active one's only: its other tab of the
    // site stays until it is the active one.
    const bool everyTab = GetParam() == TestBrowser::Kind::firefox;
    start({ address("news.test", "Alpha"), address("m.news.test", "Beta"), address("renews.test", "Gamma"),
        address("other.test", "Delta") });
    ASSERT_TRUE(addressBecomes(address("news.test", "Alpha")));
    const QStringList all { QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma"),
        QStringLiteral("Delta") };
    ASSERT_TRUE(test::waitUntil([&] { return browser->tabNames() == all; }, test::kHangBound));
    // (A selected tab is closed only on the page it shows under its title, once published.)
    ASSERT_TRUE(test::waitUntil([&] { return browser->publishesItsPage(); }, test::kHangBound));

    const auto onNewsTest = [](const QString& text) {
        const QString host = QUrl(text).host();
        return host == QLatin1String("news.test") || host.endsWith(QLatin1String(".news.test"));
    };
    const BrowserAccess::Result<int> closed = access.closeTabs(application(), tree(), onNewsTest, std::nullopt);
    ASSERT_TRUE(closed.value) << closed.failure.toStdString();
    EXPECT_EQ(*closed.value, everyTab ? 2 : 1);
    const QStringList left = everyTab
        ? QStringList { QStringLiteral("Gamma"), QStringLiteral("Delta") }
        : QStringList { QStringLiteral("Beta"), QStringLiteral("Gamma"), QStringLiteral("Delta") };
    EXPECT_TRUE(test::waitUntil([&] { return browser->tabNames() == left; }, test::kHangBound))
        << browser->tabNames().value_or(QStringList()).join(u'|').toStdString();
    EXPECT_TRUE(browser->isRunning());
}

// The site's tab closes among tabs of other sites, pass after pass, and no other tab with it: first
// beside a tab still loading in front (Firefox then says that the page of the tab beside it is
// shown), then opened from another tab and selected, the browser selecting the tab it was opened
// from in its place while it goes.
TEST_P(BrowserAccessTest, ClosesTheSitesTabPassAfterPassAndNoOther)
{
    const bool everyTab = GetParam() == TestBrowser::Kind::firefox;
    // A site that never answers: its tab goes on loading.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const char* names[] = { "Alpha", "Beta", "Gamma", "Delta" };
    const char* hosts[] = { "other.test", "third.test", "fourth.test", "fifth.test" };
    fake.respond("GET", "/News.html", { .status = 200, .body = page("News"), .contentType = "text/html" });
    QStringList addresses { QStringLiteral("http://slow.test:%1/Slow.html").arg(silent.serverPort()),
        QStringLiteral("http://news.test:%1/News.html").arg(fake.port()) };
    for (int i = 0; i < 4; ++i) {
        // A page with a link that opens the site in a tab of its own.
        const std::string path = std::string("/Opener") + names[i] + ".html";
        fake.respond("GET", path,
            { .status = 200,
                .body = std::string("<!doctype html><html><head><title>") + names[i] + "</title></head><body><h1>"
                    + names[i] + "</h1><p><a href=\"http://news.test:" + std::to_string(fake.port())
                    + "/News.html\" target=\"_blank\">News</a></p></body></html>",
                .contentType = "text/html" });
        addresses.append(QStringLiteral("http://%1:%2%3")
                             .arg(QLatin1String(hosts[i]))
                             .arg(fake.port())
                             .arg(QString::fromStdString(path)));
    }
    start(addresses);
    const auto onNewsTest = [](const QString& text) { return QUrl(text).host() == QLatin1String("news.test"); };
    // The loading tab is in front; the others have loaded (the browser's title of the loading tab
    // is its own). The access reads the window in front, as the engine does before any close: it
    // has found the browser on the bus, which it looks for again only a while after a look that
    // did not find it.
    std::optional<QStringList> shown;
    BrowserAccess::Result<QString> read;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // (Chromium publishes its tabs once asked for its tree, which a read of the address does.)
            access.beginTick();
            read = access.activeTabURL(application(), tree());
            shown = browser->tabNames();
            return read.value && shown && shown->size() == 6
                && shown->mid(1)
                == QStringList({ QStringLiteral("News"), QStringLiteral("Alpha"), QStringLiteral("Beta"),
                    QStringLiteral("Gamma"), QStringLiteral("Delta") });
        },
        test::kHangBound))
        << shown.value_or(QStringList()).join(u'|').toStdString() << " " << read.failure.toStdString();
    // Firefox relates the site's tab in the background to its page once it has published it.
    if (everyTab) {
        ASSERT_TRUE(test::waitUntil([&] { return browser->publishesPageAt(addresses[1]); }, test::kHangBound));
    }
    QStringList all = *shown;
    all.removeAt(1);
    // The tabs, the loading one first (whose title the browser may change as it waits), as a text.
    const auto tabs = [](const std::optional<QStringList>& names) -> std::string {
        if (!names) {
            return "none";
        }
        QStringList text = names->mid(1);
        text.prepend(QString::number(names->size()));
        return text.join(u'|').toStdString();
    };

    // Firefox relates the site's tab to its page and closes it; the loading tab is not given that
    // page. Chromium publishes the page in front only: nothing of the site's is closed.
    BrowserAccess::Result<int> closed = access.closeTabs(application(), tree(), onNewsTest, std::nullopt);
    ASSERT_TRUE(closed.value) << closed.failure.toStdString();
    EXPECT_EQ(*closed.value, everyTab ? 1 : 0);
    std::optional<QStringList> left = browser->tabNames();
    ASSERT_EQ(tabs(left), tabs(everyTab ? all : *shown));
    if (!everyTab) {
        ASSERT_TRUE(browser->switchTo(QStringLiteral("News")));
        ASSERT_TRUE(test::waitUntil([&] { return browser->publishesItsPage(); }, test::kHangBound));
        closed = access.closeTabs(application(), tree(), onNewsTest, std::nullopt);
        ASSERT_TRUE(closed.value) << closed.failure.toStdString();
        EXPECT_EQ(*closed.value, 1);
        ASSERT_TRUE(test::waitUntil([&] { return tabs(browser->tabNames()) == tabs(all); }, test::kHangBound))
            << tabs(browser->tabNames());
    }

    for (int round = 0; round < 8; ++round) {
        const int opener = 1 + (round * 3) % 4;
        ASSERT_TRUE(browser->switchTo(all[opener])) << "round " << round;
        ASSERT_TRUE(addressBecomes(addresses[opener + 1])) << "round " << round;
        // Once the page offers its link.
        ASSERT_TRUE(test::waitUntil([&] { return browser->followLink(QStringLiteral("News")); }, test::kHangBound))
            << "round " << round;
        QStringList withNews = all;
        withNews.insert(opener + 1, QStringLiteral("News"));
        ASSERT_TRUE(test::waitUntil([&] { return tabs(browser->tabNames()) == tabs(withNews); }, test::kHangBound))
            << "round " << round << ": " << tabs(browser->tabNames());
        ASSERT_TRUE(test::waitUntil([&] { return browser->publishesItsPage(); }, test::kHangBound))
            << "round " << round;

        closed = access.closeTabs(application(), tree(), onNewsTest, std::nullopt);
        ASSERT_TRUE(closed.value) << closed.failure.toStdString();
        EXPECT_EQ(*closed.value, 1) << "round " << round;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                left = browser->tabNames();
                return left && !left->contains(QStringLiteral("News"));
            },
            test::kHangBound))
            << "round " << round;
        ASSERT_EQ(tabs(left), tabs(all)) << "round " << round;
    }
    EXPECT_TRUE(browser->isRunning());
}

// A site that does not load leaves the browser's own error page in its tab; the tab is still at
// the site's address, and closing the site's tabs closes it.
TEST_P(BrowserAccessTest, ATabShowingTheBrowsersErrorPageIsAtTheSitesAddress)
{
    // A port that nothing listens on: the connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 refusingPort = closed.serverPort();
    closed.close();
    const QString refused = QStringLiteral("http://down.test:%1/Down.html").arg(refusingPort);
    // https where plain http answers: no secure connection.
    const QString insecure = QStringLiteral("https://down.test:%1/Alpha.html").arg(fake.port());

    start({ insecure, refused, address("other.test", "Beta") });
    // (Chromium's address bar leaves the scheme out: its https is not told from http.)
    BrowserAccess::Result<QString> read;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            access.beginTick();
            read = access.activeTabURL(application(), tree());
            const QUrl url(read.value.value_or(QString()));
            return url.host() == QLatin1String("down.test") && url.port() == fake.port()
                && url.path() == QLatin1String("/Alpha.html");
        },
        60s))
        << read.value.value_or(QString()).toStdString() << " " << read.failure.toStdString();
    // Every tab is there, the other site's page loaded (an error page's title is the browser's).
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const auto names = browser->tabNames();
            return names && names->size() == 3 && names->constLast() == QLatin1String("Beta");
        },
        test::kHangBound));
    ASSERT_TRUE(test::waitUntil([&] { return browser->publishesItsPage(); }, test::kHangBound));

    // Firefox publishes every tab's page, Chromium the active one's only. Firefox relates the
    // refused tab in the background to a page at the site's address (or to its error page, which
    // names it) a moment after the tab shows its title: the close reads it so.
    const bool everyTab = GetParam() == TestBrowser::Kind::firefox;
    if (everyTab) {
        std::optional<QString> related;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                related = browser->relatedPageAddress(1);
                return related && (*related == refused || BrowserAddresses::erroredAddress(*related) == refused);
            },
            test::kHangBound))
            << related.value_or(QStringLiteral("(none)")).toStdString();
    }
    const BrowserAccess::Result<int> closedTabs = access.closeTabs(
        application(), tree(), [](const QString& text) { return QUrl(text).host() == QLatin1String("down.test"); },
        std::nullopt);
    ASSERT_TRUE(closedTabs.value) << closedTabs.failure.toStdString();
    EXPECT_EQ(*closedTabs.value, everyTab ? 2 : 1);
    EXPECT_TRUE(test::waitUntil(
        [&] {
            const auto names = browser->tabNames();
            return names && names->size() == (everyTab ? 1 : 2) && names->constLast() == QLatin1String("Beta");
        },
        test::kHangBound))
        << browser->tabNames().value_or(QStringList()).join(u'|').toStdString();
    EXPECT_TRUE(browser->isRunning());
}

// The site in a second window of the browser, in front: that window decides, whichever window of
// the browser it is, whether it has the first one's bounds (as two maximised windows have) or a
// size of its own; closing the site's tabs closes its tab and no other.
TEST_P(BrowserAccessTest, TheFrontWindowDecidesWhicheverWindowOfTheBrowserItIs)
{
    if (!probe.ok() || !test::xdotoolInstalled()) {
        GTEST_SKIP() << "needs the X server's keys (xdotool, which scripts/install-deps installs)";
    }
    const std::optional<xcb_window_t> first
        = startInFront({ address("other.test", "Alpha"), address("third.test", "Beta") });
    ASSERT_TRUE(first);
    ASSERT_TRUE(addressBecomes(address("other.test", "Alpha")));
    const std::optional<QRect> firstBounds = probe.rectangle(*first);
    ASSERT_TRUE(firstBounds);
    const auto onNewsTest = [](const QString& text) { return QUrl(text).host() == QLatin1String("news.test"); };

    // Each placement shows a page of its own title: the window of the one before may still stand in
    // the browser's tree for a while after it closed.
    struct Placement {
        const char* name;
        QRect bounds;
        bool placed;
        const char* page;
    };
    const Placement placements[] = {
        { "the first window's bounds", *firstBounds, true, "Gamma" },
        { "a size of its own", QRect(160, 120, 820, 640), false, "Delta" },
    };
    for (const Placement& placement : placements) {
        SCOPED_TRACE(placement.name);
        const QString news = address("news.test", placement.page);
        const std::optional<xcb_window_t> second = test::openWindow(*browser, probe, news,
            [&](xcb_window_t window) { return test::placeAt(probe, window, placement.bounds, placement.placed); });
        ASSERT_TRUE(second);
        ASSERT_TRUE(test::showsPage(*browser, probe, *second, placement.page, news));
        EXPECT_TRUE(addressBecomes(news, 20s));

        // Each window decides while it is in front.
        probe.activate(*first);
        EXPECT_TRUE(addressBecomes(address("other.test", "Alpha"), 20s));
        probe.activate(*second);
        EXPECT_TRUE(addressBecomes(news, 20s));
        ASSERT_TRUE(test::waitUntil([&] { return browser->publishesItsPage(); }, test::kHangBound));

        const BrowserAccess::Result<int> closed = access.closeTabs(application(), tree(), onNewsTest, std::nullopt);
        ASSERT_TRUE(closed.value) << closed.failure.toStdString();
        EXPECT_EQ(*closed.value, 1);
        // Its last tab gone, the window is gone, and the first window's tabs are all there.
        EXPECT_TRUE(test::waitUntil([&] { return !probe.rectangle(*second); }, test::kHangBound));
        EXPECT_TRUE(test::waitUntil(
            [&] {
                return sortedTabNames() == QStringList({ QStringLiteral("Alpha"), QStringLiteral("Beta") });
            },
            test::kHangBound))
            << sortedTabNames().value_or(QStringList()).join(u'|').toStdString();
        // The first one decides again.
        probe.activate(*first);
        ASSERT_TRUE(addressBecomes(address("other.test", "Alpha"), 20s));
    }
    EXPECT_TRUE(browser->isRunning());
}

// An address typed into the address bar and not entered is not where the tab is: over a page that
// publishes no address (one still loading), the bar is read while nobody edits it, and not while
// the person types in it.
TEST_P(BrowserAccessTest, AnAddressTypedAndNotEnteredIsNotTheTabsAddress)
{
    if (!probe.ok() || !test::xdotoolInstalled()) {
        GTEST_SKIP() << "needs the X server's keys (xdotool, which scripts/install-deps installs)";
    }
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString slow = QStringLiteral("http://slow.test:%1/Slow.html").arg(silent.serverPort());
    ASSERT_TRUE(startInFront({ slow, address("other.test", "Alpha") }));
    ASSERT_TRUE(addressBecomes(slow));

    const QString typed = QStringLiteral("news.test:%1/Gamma.html").arg(fake.port());
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return press(QStringLiteral("ctrl+l")) && type(typed)
                && test::waitUntil([&] { return browser->addressBarHolds(typed); }, 3s);
        },
        test::kHangBound));
    // Read afresh, with the bar holding what was typed.
    access.forgetFound();
    // (Firefox may say meanwhile that the page of the tab beside the loading one is shown.)
    const BrowserAccess::Result<QString> read = readWhenAnswered([&] {
        access.beginTick();
        return access.activeTabURL(application(), tree());
    });
    EXPECT_NE(read.value.value_or(QString()).toStdString(), (QStringLiteral("http://") + typed).toStdString());
    if (!read.value) {
        EXPECT_NE(read.failure.indexOf(QLatin1String("being edited")), -1) << read.failure.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Browsers, BrowserAccessTest,
    ::testing::Values(TestBrowser::Kind::firefox, TestBrowser::Kind::chromium),
    [](const ::testing::TestParamInfo<TestBrowser::Kind>& info) {
        return TestBrowser::applicationName(info.param).toStdString();
    });

TEST(BrowserAccessErrorPage, AnErrorPageStandsForTheSiteItNames)
{
    const struct {
        const char* page;
        bool errorPage;
        std::optional<QString> site;
    } cases[] = {
        { "about:neterror?e=connectionFailure&u=http%3A//down.test%3A8080/a%3Fb%3D1&c=UTF-8&d=x", true,
            QStringLiteral("http://down.test:8080/a?b=1") },
        { "about:certerror?e=nssFailure2&u=https%3A//www.news.test/&c=UTF-8", true,
            QStringLiteral("https://www.news.test/") },
        // Without a site named (or one without a host), the address bar is asked.
        { "about:neterror?e=dnsNotFound", true, std::nullopt },
        { "about:neterror?e=x&u=javascript%3Aalert(1)", true, std::nullopt },
        { "chrome-error://chromewebdata/", true, std::nullopt },
        // Pages of sites and the browsers' other pages are what they are.
        { "http://news.test/about:neterror?u=http%3A//other.test/", false, std::nullopt },
        { "about:newtab", false, std::nullopt },
        { "about:blank", false, std::nullopt },
        { "chrome://newtab/", false, std::nullopt },
    };
    for (const auto& c : cases) {
        const QString page = QString::fromLatin1(c.page);
        EXPECT_EQ(BrowserAddresses::isErrorPage(page), c.errorPage) << c.page;
        EXPECT_EQ(BrowserAddresses::erroredAddress(page), c.site) << c.page;
    }
}

// Chromium looks at the accessibility bus's switch once, when it starts.
TEST(BrowserAccessChromium, ABrowserStartedWithTheBusOffIsNotReachable)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")
        || !TestBrowser::isInstalled(TestBrowser::Kind::chromium)) {
        GTEST_SKIP() << "needs an X server and chromium";
    }
    const std::optional<bool> saved = test::AccessibilityBusSwitch::get();
    if (!saved) {
        GTEST_SKIP() << "no accessibility bus launcher on the session bus";
    }
    ASSERT_TRUE(test::AccessibilityBusSwitch::set(false));
    test::FakeService fake;
    fake.respond("GET", "/Alpha.html", { .status = 200, .body = page("Alpha"), .contentType = "text/html" });
    auto browser = std::make_unique<TestBrowser>(TestBrowser::Kind::chromium);
    ASSERT_TRUE(browser->start({ QStringLiteral("http://news.test:%1/Alpha.html").arg(fake.port()) }));
    // Its window is up: its first page has loaded.
    ASSERT_TRUE(test::waitUntil([&] { return fake.requestCount() > 0; }, 60s));
    ASSERT_TRUE(test::AccessibilityBusSwitch::set(true));

    test::LogCapture log;
    AtSpiBrowserAccess access;
    QList<RunningApplication> told;
    access.setUnpublishedListener([&](const RunningApplication& browser) { told.append(browser); });
    const RunningApplication application { browser->pid(), QStringLiteral("chromium"), QStringLiteral("Chromium") };
    BrowserAccess::Result<QString> read;
    // Asked as the engine asks, every tick, well past the time it has to show up had it noticed the
    // switch; its application root is looked for on the bus, which is all there is to ask.
    const auto started = std::chrono::steady_clock::now();
    test::waitUntil(
        [&] {
            access.beginTick();
            read = access.activeTabURL(application, BrowserTree::chromium);
            return read.value.has_value()
                || (!told.isEmpty() && std::chrono::steady_clock::now() - started > AtSpiBrowserAccess::joinGrace);
        },
        90s);
    EXPECT_FALSE(read.value);
    EXPECT_EQ(read.failure,
        QStringLiteral("Chromium is not on the accessibility bus: it publishes its tabs only when started while the "
                       "accessibility bus is on"));
    // Told once for the process, and the log says so once.
    EXPECT_EQ(told, QList<RunningApplication>({ application }));
    const std::string line = "warning|Chromium (process " + std::to_string(browser->pid())
        + ") is not on the accessibility bus: it publishes its tabs only when started while the accessibility bus is "
          "on; restart it once";
    const auto lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1);
    browser.reset();
    test::AccessibilityBusSwitch::set(*saved);
}

// A Chromium that joined the bus is asked for its tree, once, and is never taken for one to restart.
TEST(BrowserAccessChromium, ABrowserOnTheBusIsAskedForItsTreeOnce)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")
        || !TestBrowser::isInstalled(TestBrowser::Kind::chromium)) {
        GTEST_SKIP() << "needs an X server and chromium";
    }
    const std::optional<bool> saved = test::AccessibilityBusSwitch::get();
    if (!saved) {
        GTEST_SKIP() << "no accessibility bus launcher on the session bus";
    }
    ASSERT_TRUE(test::AccessibilityBusSwitch::set(true));
    test::FakeService fake;
    fake.respond("GET", "/Alpha.html", { .status = 200, .body = page("Alpha"), .contentType = "text/html" });
    auto browser = std::make_unique<TestBrowser>(TestBrowser::Kind::chromium);
    const QString alpha = QStringLiteral("http://news.test:%1/Alpha.html").arg(fake.port());
    ASSERT_TRUE(browser->start({ alpha }));

    test::LogCapture log;
    AtSpiBrowserAccess access;
    QList<RunningApplication> told;
    access.setUnpublishedListener([&](const RunningApplication& browser) { told.append(browser); });
    const RunningApplication application { browser->pid(), QStringLiteral("chromium"), QStringLiteral("Chromium") };
    const auto started = std::chrono::steady_clock::now();
    // Read until past the time a browser has to join the bus.
    test::waitUntil(
        [&] {
            access.beginTick();
            return access.activeTabURL(application, BrowserTree::chromium).value == alpha
                && std::chrono::steady_clock::now() - started > AtSpiBrowserAccess::joinGrace;
        },
        90s);
    EXPECT_EQ(readWhenAnswered([&] {
        access.beginTick();
        return access.activeTabURL(application, BrowserTree::chromium);
    }).value,
        alpha);
    EXPECT_TRUE(told.isEmpty());
    const std::string asked = "info|Asked Chromium (process " + std::to_string(browser->pid()) + ") for its tree";
    const auto lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), asked), 1);
    browser.reset();
    test::AccessibilityBusSwitch::set(*saved);
}

} // namespace
} // namespace qst
