// Scenarios of the whole application with a real browser in front: the quellstay binary as it
// ships, Firefox ESR or Chromium with a throw-away profile (every host name resolved to
// 127.0.0.1), the pages served by a loopback server of the test.

#include "ScenarioFixture.h"

#include "browsers/BrowserInFront.h"
#include "browsers/TestBrowser.h"
#include "FakeDesktopNotices.h"
#include "FakeService.h"

#include "QSTPlatform/linux/UnpublishedBrowsers.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <iostream>

namespace qst::test {
namespace {

using namespace std::chrono_literals;

std::string scenarioPage(const char* title, const char* text)
{
    return std::string("<!doctype html><html><head><title>") + title + "</title></head><body><h1>" + title + "</h1><p>"
        + text + "</p></body></html>";
}

class BrowserScenario : public Scenario, public ::testing::WithParamInterface<TestBrowser::Kind> {
protected:
    void SetUp() override
    {
        Scenario::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (!TestBrowser::isInstalled(GetParam())) {
            GTEST_SKIP() << TestBrowser::programName(GetParam()).toStdString()
                         << " is not installed (scripts/install-deps installs it)";
        }
        pages.respond("GET", "/r/test",
            { .status = 200, .body = scenarioPage("Subtest", "Posts of the day."), .contentType = "text/html" });
        pages.respond("GET", "/Beta.html",
            { .status = 200, .body = scenarioPage("Beta", "Other things."), .contentType = "text/html" });
    }

    void TearDown() override
    {
        browser.reset();
        Scenario::TearDown();
    }

    QString address(const char* host, const char* path) const
    {
        return QStringLiteral("http://%1:%2%3").arg(QLatin1String(host)).arg(pages.port()).arg(QLatin1String(path));
    }

    // The browser with these tabs in front; its front window, or none when the test already failed.
    std::optional<xcb_window_t> browserInFront(const QStringList& addresses)
    {
        browser = std::make_unique<TestBrowser>(GetParam());
        return test::startInFront(*browser, addresses, probe);
    }

    // The application's top-level windows: those the window manager lists. Shields are among them,
    // also one over a full-screen window, so that the window switcher offers each.
    std::vector<xcb_window_t> ourWindows() const
    {
        std::vector<xcb_window_t> windows;
        for (const uint32_t client : probe.values(probe.root(), "_NET_CLIENT_LIST")) {
            if (probe.pidOf(client) == app.pid()) {
                windows.push_back(client);
            }
        }
        return windows;
    }

    // A viewable window of the application drawn above the browser's window that covers it: all
    // of it but a border (a browser that draws its own frame keeps a border of shadow around it,
    // which need not be covered).
    std::optional<xcb_window_t> shieldOver(xcb_window_t window) const
    {
        const std::optional<QRect> frame = probe.outerFrame(window);
        if (!frame) {
            return std::nullopt;
        }
        for (const xcb_window_t candidate : ourWindows()) {
            if (!probe.isViewable(candidate) || !probe.isDrawnAbove(candidate, window)) {
                continue;
            }
            const std::optional<QRect> covered = probe.outerFrame(candidate);
            const QRect common = covered ? covered->intersected(*frame) : QRect();
            if (common.width() >= frame->width() - 16 && common.height() >= frame->height() - 16) {
                return candidate;
            }
        }
        return std::nullopt;
    }

    // Where the browser's window and the application's windows lie, for a failure message.
    std::string geometry(xcb_window_t window) const
    {
        const auto text = [](const std::optional<QRect>& r) {
            return r ? std::to_string(r->x()) + "," + std::to_string(r->y()) + " " + std::to_string(r->width()) + "x"
                    + std::to_string(r->height())
                     : std::string("none");
        };
        std::string out = "\nbrowser window at " + text(probe.outerFrame(window)) + "; ours:";
        for (const xcb_window_t candidate : ourWindows()) {
            out += " " + text(probe.outerFrame(candidate)) + (probe.isViewable(candidate) ? "" : " (hidden)")
                + (probe.isDrawnAbove(candidate, window) ? "" : " (below)");
        }
        return out;
    }

    // From the main window: an "always" rule on `site` added in the wizard, saved.
    void addAlwaysWebsiteRule(const QString& site)
    {
        openTheRuleWizard(QStringLiteral("Websites or Apps"));
        typeInto(QStringLiteral("text"), QStringLiteral("Apps or Website"), site);
        press(QStringLiteral("list item"), site);
        press(kButton, QStringLiteral("Next"));
        press(kRadio, QStringLiteral("Always"));
        press(kButton, QStringLiteral("Next"));
        press(kRadio, QStringLiteral("Access them"));
        press(kButton, QStringLiteral("Next"));
        ASSERT_TRUE(driver->waitFor(kButton, site).has_value()) << failureContext();
        ASSERT_TRUE(sentWith("POST", "/trigger-blocks/add-trigger-block", site.toStdString())) << failureContext();
    }

    FakeService pages;
    std::unique_ptr<TestBrowser> browser;
};

// The browsers reach reddit.com over https only (Chromium shows its own error page in place of the
// loopback server's plain page): its tab is at the site's address all the same.
TEST_P(BrowserScenario, AnAlwaysWebsiteRuleShieldsTheSiteIsReportedAndCloseClosesOnlyItsTab)
{
    // The browser has published the site's page before the shield covers it: a tab is closed only
    // on the page it shows, and Chromium does not publish a page it has not drawn while it is
    // covered. (It publishes its tree only when started with the accessibility bus on.)
    ASSERT_TRUE(AccessibilityBusSwitch::set(true));
    const std::optional<xcb_window_t> window
        = browserInFront({ address("www.reddit.com", "/r/test"), address("other.test", "/Beta.html") });
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return browser->publishesItsPage(); }, kHangBound)) << failureContext();
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    ASSERT_NO_FATAL_FAILURE(addAlwaysWebsiteRule(QStringLiteral("reddit.com")));

    // Back to the browser; the next ticks put the shield over it.
    probe.activate(*window);
    std::optional<xcb_window_t> shield;
    ASSERT_TRUE(waitUntil([&] { return (shield = shieldOver(*window)).has_value(); }, 90s, appRunning))
        << "no shield over the browser" << geometry(*window) << failureContext();
    EXPECT_TRUE(waitUntil(
        [&] { return !requestsTo("POST", "/v1/trigger-statistics/OpenApps").empty(); }, kHangBound, appRunning))
        << "the activity report did not reach the service" << failureContext();

    // "Close" on the shield closes the site's tab; the other tab stays, and so does the browser.
    const auto close
        = driver->waitFor(kButton, QStringLiteral("Close"), kHangBound, QStringLiteral("You are Protected"));
    ASSERT_TRUE(close) << "no shield window with a Close button" << failureContext();
    ASSERT_TRUE(driver->press(*close));
    EXPECT_TRUE(waitUntil(
        [&] { return browser->tabNames() == QStringList({ QStringLiteral("Beta") }); }, kHangBound, appRunning))
        << browser->tabNames().value_or(QStringList()).join(u'|').toStdString() << failureContext();
    EXPECT_TRUE(waitUntil([&] { return !probe.isViewable(*shield); }, kHangBound, appRunning)) << failureContext();
    EXPECT_TRUE(browser->isRunning());
}

TEST_P(BrowserScenario, ADefaultTriggerWordInALocalPageShieldsTheBrowser)
{
    // A page on the disk, its title and its text holding a default trigger word of the account.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("notes.html")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        QByteArray::fromStdString(scenarioPage("camgirl notes", "Somewhere here stands camgirl in plain text.")));
    file.close();

    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    const std::optional<xcb_window_t> window = browserInFront({ QUrl::fromLocalFile(file.fileName()).toString() });
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return shieldOver(*window).has_value(); }, 90s, appRunning))
        << "no shield over the browser" << geometry(*window) << failureContext();
    EXPECT_TRUE(waitUntil(
        [&] { return !requestsTo("POST", "/v1/trigger-statistics/GlobalBadWords").empty(); }, kHangBound, appRunning))
        << "the activity report did not reach the service" << failureContext();
}

// The browser was started while the accessibility bus was off, on a site that a rule names; the
// bus was switched on, then the application started. Firefox notices the switch and is shielded;
// Chromium never joins the bus: the person is told on the desktop to restart it, once, and the log
// says why, once.
TEST_P(BrowserScenario, ABrowserStartedBeforeTheSwitchIsShieldedOrNamedForARestart)
{
    FakeDesktopNotices desktop;
    ASSERT_TRUE(desktop.ok());
    ASSERT_TRUE(AccessibilityBusSwitch::set(false));
    const std::optional<xcb_window_t> window = browserInFront({ address("www.reddit.com", "/r/test") });
    // Its window is up and in front: it has long looked at the switch.
    ASSERT_TRUE(window);

    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    const auto launched = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(addAlwaysWebsiteRule(QStringLiteral("reddit.com")));
    probe.activate(*window);
    ASSERT_TRUE(waitUntil([&] { return probe.activeWindow() == *window; }, kHangBound, appRunning)) << failureContext();
    const auto inFront = std::chrono::steady_clock::now();
    const auto since = [](std::chrono::steady_clock::time_point start) {
        return std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    };
    const QString name = TestBrowser::applicationName(GetParam());

    if (GetParam() == TestBrowser::Kind::firefox) {
        ASSERT_TRUE(waitUntil([&] { return shieldOver(*window).has_value(); }, 90s, appRunning))
            << "no shield over the browser" << geometry(*window) << failureContext();
        std::cout << "[ figure ] " << name.toStdString() << " started before the switch: shielded " << since(inFront)
                  << " ms after it came to front (" << since(launched) << " ms after the main window showed)\n";
        EXPECT_TRUE(desktop.notices().isEmpty());
        return;
    }

    ASSERT_TRUE(waitUntil([&] { return !desktop.notices().isEmpty(); }, 90s, appRunning))
        << "no notice on the desktop" << failureContext();
    std::cout << "[ figure ] " << name.toStdString() << " started before the switch: notice " << since(inFront)
              << " ms after it came to front (" << since(launched) << " ms after the main window showed)\n";
    // The browser is named as its desktop entry names it ("Chromium Web Browser").
    const QString summary = desktop.notices().value(0).summary;
    const QRegularExpressionMatch named = QRegularExpression(QStringLiteral("^Restart (.+) once$")).match(summary);
    ASSERT_TRUE(named.hasMatch()) << summary.toStdString();
    const QString shown = named.captured(1);
    EXPECT_TRUE(shown.startsWith(name)) << shown.toStdString();
    EXPECT_EQ(desktop.notices().value(0).body, UnpublishedBrowsers::noticeText({ shown }));
    const QString line = shown
        + QStringLiteral(" (process %1) is not on the accessibility bus: it publishes its tabs only when started while "
                         "the accessibility bus is on; restart it once")
              .arg(browser->pid());
    EXPECT_TRUE(waitUntil([&] { return app.logText().contains(line); }, kHangBound, appRunning)) << failureContext();
    EXPECT_EQ(app.logText().count(line), 1) << failureContext();
    EXPECT_EQ(desktop.notices().size(), 1);
    EXPECT_FALSE(shieldOver(*window).has_value());
}

// A browser on a ruled site, ended and started again at once with the same profile: the X server
// gives its new window the number of the one that just went, and the application must see a new
// window in it, not wait for the minute to turn.
TEST_P(BrowserScenario, ABrowserStartedAgainUnderItsLastWindowNumberIsShieldedAndReportedAtOnce)
{
    // The demo account blocks and monitors reddit.com.
    const auto reports = [&] {
        std::size_t count = 0;
        for (const auto& request : requestsTo("POST", "/v1/trigger-statistics/OpenApps")) {
            const Json body = Json::parse(request.body, nullptr, false);
            if (body.is_object() && body.contains("models") && body.at("models").is_array()) {
                count += body.at("models").size();
            }
        }
        return count;
    };
    const auto currentMinute = [] { return QDateTime::currentMSecsSinceEpoch() / 60'000; };
    const QStringList site { address("www.reddit.com", "/r/test") };
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    const std::optional<xcb_window_t> window = browserInFront(site);
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return shieldOver(*window).has_value(); }, 90s, appRunning))
        << "no shield over the browser" << failureContext();
    ASSERT_TRUE(waitUntil([&] { return reports() > 0; }, kHangBound, appRunning)) << failureContext();

    // A few seconds into a minute, whose first tick decided the browser's window again: the new
    // start has most of that minute to show.
    ASSERT_TRUE(waitUntil(
        [] {
            const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000 % 60;
            return second >= 3 && second <= 8;
        },
        70s));
    const qint64 minute = currentMinute();
    const std::optional<xcb_window_t> shield = shieldOver(*window);
    ASSERT_TRUE(shield);
    browser->stop();
    ASSERT_TRUE(waitUntil([&] { return !probe.isViewable(*shield); }, kHangBound, appRunning))
        << "the shield outlived the browser" << failureContext();
    const std::size_t reported = reports();

    const std::optional<xcb_window_t> again = test::startInFront(*browser, site, probe);
    ASSERT_TRUE(again);
    ASSERT_EQ(*again, *window) << "the X server gave the new window another number";
    QElapsedTimer since;
    since.start();
    const bool shielded = waitUntil([&] { return shieldOver(*again).has_value(); }, 90s, appRunning);
    const qint64 shieldedAfter = since.elapsed();
    const bool shieldedInTheMinute = currentMinute() == minute;
    const bool reportedAgain = waitUntil([&] { return reports() > reported; }, 70s, appRunning);
    const qint64 reportedAfter = since.elapsed();
    std::cout << "[ figure ] " << TestBrowser::applicationName(GetParam()).toStdString() << " started again as window "
              << *again << ": shielded after " << shieldedAfter << " ms, reported after " << reportedAfter << " ms\n";

    ASSERT_TRUE(shielded) << failureContext();
    // The browser publishes its tabs a few seconds after its window shows; the first tick that
    // reads the site covers it, in the same minute.
    EXPECT_TRUE(shieldedInTheMinute) << "shielded only once the minute turned, after " << shieldedAfter << " ms";
    EXPECT_LT(shieldedAfter, 20'000);
    EXPECT_TRUE(reportedAgain) << failureContext();
    EXPECT_LT(reportedAfter, 20'000);
}

// Whether a window ever takes the X server's input focus, where the keys go, from the moment the
// watch is made: the server tells every client that asks of each FocusIn.
class FocusWatch {
public:
    explicit FocusWatch(xcb_window_t window) : connection_(xcb_connect(nullptr, nullptr)), window_(window)
    {
        const uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
        xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
        // Selected once the server has answered a request sent after it.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    ~FocusWatch() { xcb_disconnect(connection_); }

    FocusWatch(const FocusWatch&) = delete;
    FocusWatch& operator=(const FocusWatch&) = delete;

    bool tookFocus()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_FOCUS_IN) {
                const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
                took_ = took_ || (focus->event == window_ && focus->detail != XCB_NOTIFY_DETAIL_POINTER);
            }
            std::free(event);
        }
        return took_;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t window_;
    bool took_ = false;
};

// How many pixels of the screen, as a monitor shows it (the X server's memory of the screen), have
// the colour `colour`; none without that memory.
std::optional<long> pixelsOfColour(const QRect& screen, QRgb colour)
{
    const QImage shown = X11Probe::screenMemory(screen);
    if (shown.isNull()) {
        return std::nullopt;
    }
    long count = 0;
    for (int y = 0; y < shown.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            count += std::abs(qRed(line[x]) - qRed(colour)) <= 2 && std::abs(qGreen(line[x]) - qGreen(colour)) <= 2
                    && std::abs(qBlue(line[x]) - qBlue(colour)) <= 2
                ? 1
                : 0;
        }
    }
    return count;
}

// The browser in front on a ruled site, its shield over it, then full screen (F11): the shield
// covers the whole screen above it, and the person reaches it by the keys as any window, with the
// application's main window open under it: Alt+Tab goes to the shield, not to the main window,
// Close has the focus there, and Return closes the site's tab. The main window never has the keys
// meanwhile, and the screen shows nothing of the site.
TEST_P(BrowserScenario, AShieldOverAFullScreenBrowserIsReachedByAltTabAndReturnClosesTheSite)
{
    if (!xdotoolInstalled()) {
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps)";
    }
    // A ruled site whose page fills the screen with a colour that nothing else shows: what shows of
    // it, shows.
    ASSERT_FALSE(ruleFor("Green", Json::array(), Json::array({ "green.test" })).empty());
    const QRgb pageColour = qRgb(0, 230, 40);
    pages.respond("GET", "/",
        { .status = 200,
            .body = "<!doctype html><html><head><title>Green</title></head><body style=\"background:#00e628\">"
                    "<h1>Green</h1></body></html>",
            .contentType = "text/html" });
    // The browser has published the site's page before the shield covers it: a browser may not
    // publish a page that it has not drawn while it is covered.
    ASSERT_TRUE(AccessibilityBusSwitch::set(true));
    const std::optional<xcb_window_t> window
        = browserInFront({ address("green.test", "/"), address("other.test", "/Beta.html") });
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return browser->publishesItsPage(); }, kHangBound)) << failureContext();
    const QRect screen = *probe.rectangle(probe.root());
    ASSERT_TRUE(waitUntil([&] { return pixelsOfColour(screen, pageColour) > 0; }, kHangBound))
        << "the screen does not show the page (is $QST_SCREEN_MEMORY set?)";
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    const std::optional<xcb_window_t> mainWindow = app.windowTitled(probe, kMainTitle);
    ASSERT_TRUE(mainWindow);
    probe.activate(*window);
    ASSERT_TRUE(waitUntil([&] { return shieldOver(*window).has_value(); }, 90s, appRunning))
        << "no shield over the browser" << geometry(*window) << failureContext();

    // Full screen, by its key: the browser has the keys, its shield never took them.
    ASSERT_EQ(probe.activeWindow(), *window);
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("F11") }));
    ASSERT_TRUE(waitUntil(
        [&] {
            return probe.atomNames(*window, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN"))
                && probe.outerFrame(*window) == screen;
        },
        kHangBound))
        << "the browser did not go full screen" << geometry(*window);
    std::optional<xcb_window_t> shield;
    ASSERT_TRUE(waitUntil(
        [&] {
            shield = shieldOver(*window);
            return shield && probe.outerFrame(*shield) == screen && pixelsOfColour(screen, pageColour) == 0;
        },
        kHangBound, appRunning))
        << "no shield over the whole screen above the browser, or the screen shows the site ("
        << pixelsOfColour(screen, pageColour).value_or(-1) << " pixels of its colour)" << geometry(*window)
        << failureContext();
    EXPECT_EQ(probe.activeWindow(), *window) << "the shield took the focus";

    FocusWatch mainWindowFocus(*mainWindow);
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("alt+Tab") }));
    ASSERT_TRUE(waitUntil([&] { return probe.activeWindow() == *shield; }, 10s, appRunning))
        << "Alt+Tab did not move the focus to the shield; the active window is " << probe.activeWindow()
        << ", the shield " << *shield << ", the browser " << *window << ", the main window " << *mainWindow
        << failureContext();
    ASSERT_TRUE(waitUntil(
        [&] { return focusedIn(QStringLiteral("You are Protected")) == QStringLiteral("Close"); }, 10s, appRunning))
        << "the bus does not say that Close has the focus; the active window is " << probe.activeWindow()
        << ", the shield " << *shield << failureContext();
    EXPECT_EQ(pixelsOfColour(screen, pageColour), 0) << "the screen shows the site under the focused shield";
    EXPECT_FALSE(mainWindowFocus.tookFocus()) << "the main window, hidden under the shield, took the keys";

    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
    EXPECT_TRUE(waitUntil(
        [&] { return browser->tabNames() == QStringList({ QStringLiteral("Beta") }); }, kHangBound, appRunning))
        << browser->tabNames().value_or(QStringList()).join(u'|').toStdString() << failureContext();
    EXPECT_TRUE(waitUntil([&] { return !probe.isViewable(*shield); }, kHangBound, appRunning)) << failureContext();
}

INSTANTIATE_TEST_SUITE_P(Browsers, BrowserScenario,
    ::testing::Values(TestBrowser::Kind::firefox, TestBrowser::Kind::chromium),
    [](const ::testing::TestParamInfo<TestBrowser::Kind>& info) {
        return TestBrowser::applicationName(info.param).toStdString();
    });

} // namespace
} // namespace qst::test
