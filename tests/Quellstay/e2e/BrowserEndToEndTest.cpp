#include "browsers/BrowserInFront.h"
#include "browsers/TestBrowser.h"
#include "EngineEndToEndFixture.h"
#include "FakeDesktopNotices.h"
#include "LogCapture.h"
#include "Xdotool.h"

#include "QSTPlatform/linux/AtSpiAccessibilityReader.h"
#include "QSTPlatform/linux/UnpublishedBrowsers.h"
#include "QSTShared/Json.h"
#include "QSTShared/ManualClock.h"
#include "Quellstay/Engine/Checks/EngineChecks.h"
#include "Quellstay/Engine/QSTActivityService.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <iostream>

namespace qst {
namespace {

using namespace std::chrono_literals;
using test::TestBrowser;

std::string page(const char* title, const char* text)
{
    return std::string("<!doctype html><html><head><title>") + title + "</title></head><body><h1>" + title + "</h1><p>"
        + text + "</p></body></html>";
}

// A page whose body holds `text` and then a frame showing `frame` (an address), each part of what
// the page shows.
std::string framedPage(const char* title, const char* text, const std::string& frame)
{
    return std::string("<!doctype html><html><head><title>") + title + "</title></head><body><h1>" + title + "</h1><p>"
        + text + "</p><iframe src=\"" + frame + "\" width=\"600\" height=\"300\"></iframe></body></html>";
}

TriggerBlockModel siteRule(const char* site)
{
    TriggerBlockModel rule;
    rule.id = "site-rule";
    rule.trigger.blocking = "blocking";
    rule.trigger.triggers.siteUrls = { site };
    rule.situation = SituationEnum::openApps;
    rule.timeframe = TimeframeEnum::anytime;
    return rule;
}

// A real browser in front of the engine on the X server, its pages served by the fake service.
class BrowserEndToEnd : public test::EngineEndToEnd, public ::testing::WithParamInterface<TestBrowser::Kind> {
protected:
    void SetUp() override
    {
        test::EngineEndToEnd::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (!TestBrowser::isInstalled(GetParam())) {
            GTEST_SKIP() << TestBrowser::programName(GetParam()).toStdString()
                         << " is not installed (scripts/install-deps installs it)";
        }
        fake.respond("GET", "/Alpha.html",
            { .status = 200, .body = page("Alpha", "News of the day."), .contentType = "text/html" });
        fake.respond(
            "GET", "/Beta.html", { .status = 200, .body = page("Beta", "Other things."), .contentType = "text/html" });
        fake.respond("GET", "/Gamma.html",
            { .status = 200, .body = page("Gamma", "Renewed things."), .contentType = "text/html" });
        fake.respond("GET", "/Word.html",
            { .status = 200,
                .body = page("Word", "Somewhere here stands xyzzytrigger in plain text."),
                .contentType = "text/html" });
        fake.respond("GET", "/Again.html",
            { .status = 200, .body = page("Again", "More news of the day."), .contentType = "text/html" });
        // A page that opens a page that the tests shield in a pop-up window when the person presses
        // "o" in it.
        const std::string opener = "<script>document.addEventListener('keydown', (event) => { if (event.key === 'o') "
                                   "window.open('"
            + address("news.test", "Alpha").toStdString()
            + "', '_blank', 'popup,width=500,height=400'); });</script>Press o for the news.";
        fake.respond("GET", "/Opener.html",
            { .status = 200, .body = page("Opener", opener.c_str()), .contentType = "text/html" });
        // A page of a few hundred elements: a window's text is read up to 500 of them.
        std::string paragraphs;
        for (int i = 0; i < 300; ++i) {
            paragraphs += "Paragraph " + std::to_string(i) + " of a long page.</p><p>";
        }
        fake.respond("GET", "/Long.html",
            { .status = 200, .body = page("Long", paragraphs.c_str()), .contentType = "text/html" });
        // A page with a link to a page that the tests shield.
        const std::string links = "<a href=\"" + address("news.test", "Alpha").toStdString() + "\">Alpha news</a>";
        fake.respond(
            "GET", "/Links.html", { .status = 200, .body = page("Links", links.c_str()), .contentType = "text/html" });
        // Pages whose words stand in their frames only: one frame deep, and two deep, the inner frames
        // from another host; and one with a safe word in a frame and a trigger word in its body.
        const auto html = [&](const char* path, const std::string& body) {
            fake.respond("GET", path, { .status = 200, .body = body, .contentType = "text/html" });
        };
        html("/Inside.html",
            "<!doctype html><html><body><p>Inside frame: xyzzytrigger material here.</p></body></html>");
        html("/Framed.html", framedPage("Reading room two", "A quiet room.", "/Inside.html"));
        html("/Nested.html",
            framedPage("Reading room three", "A quieter room.", address("cdn.test", "Framed").toStdString()));
        html("/SafeInside.html", "<!doctype html><html><body><p>A xyzzysafe corner.</p></body></html>");
        // The frame before the trigger word: a read that the engine's time budget cuts short on a busy
        // machine, as it cuts any, finds the trigger word only with the safe word.
        html("/SafeFramed.html",
            "<!doctype html><html><head><title>Reading room four</title></head><body><h1>Reading room four</h1>"
            "<iframe src=\"/SafeInside.html\" width=\"600\" height=\"300\"></iframe><p>Here stands "
            "xyzzytrigger.</p></body></html>");
    }

    void TearDown() override
    {
        engine.reset();
        browser.reset();
        test::EngineEndToEnd::TearDown();
    }

    QString address(const char* host, const char* name) const
    {
        return QStringLiteral("http://%1:%2/%3.html")
            .arg(QLatin1String(host))
            .arg(fake.port())
            .arg(QLatin1String(name));
    }

    QString bundleId() const { return TestBrowser::desktopId(GetParam()); }

    // The browser with these tabs in front; its front window, or none when the test already failed.
    std::optional<xcb_window_t> browserInFront(const QStringList& addresses)
    {
        browser = std::make_unique<TestBrowser>(GetParam());
        return test::startInFront(*browser, addresses, probe);
    }

    // The shield over the browser's window, once a tick has put it there.
    TKBlockerWindow* shieldOver(xcb_window_t window)
    {
        TKBlockerWindow* shield = nullptr;
        test::waitUntil(
            [&] {
                const BlockerViewContainer* container
                    = engine->observer().blockedViews().find(QString::number(window), bundleId());
                shield = container ? container->window.get() : nullptr;
                return shield != nullptr;
            },
            90s);
        return shield;
    }

    // Waits until the shield lies on the window: over its visible part, inside its frame (a
    // browser that draws its own frame keeps a border of shadow around it, which is not covered).
    ::testing::AssertionResult waitUntilOver(xcb_window_t shield, xcb_window_t window)
    {
        std::optional<QRect> covered;
        std::optional<QRect> frame;
        if (test::waitUntil(
                [&] {
                    covered = probe.outerFrame(shield);
                    frame = probe.outerFrame(window);
                    return probe.isViewable(shield) && covered && frame && frame->contains(*covered)
                        && covered->width() >= frame->width() - 16 && covered->height() >= frame->height() - 16;
                },
                test::kHangBound)) {
            return ::testing::AssertionSuccess();
        }
        const QRect a = covered.value_or(QRect());
        const QRect b = frame.value_or(QRect());
        return ::testing::AssertionFailure()
            << "shield at " << a.x() << "," << a.y() << " " << a.width() << "x" << a.height() << ", window at " << b.x()
            << "," << b.y() << " " << b.width() << "x" << b.height();
    }

    // The records of the reports that reached the service at `path`.
    std::size_t reportsTo(const std::string& path) const
    {
        std::size_t count = 0;
        for (const test::FakeService::Request& request : fake.requests()) {
            const Json body = Json::parse(request.body, nullptr, false);
            if (request.path == path && body.is_object() && body.contains("models") && body.at("models").is_array()) {
                count += body.at("models").size();
            }
        }
        return count;
    }

    // Waits for a few ticks and until the engine has sent every report it made.
    ::testing::AssertionResult waitUntilReportsSent()
    {
        const int seen = ticks;
        const QSTActivityService& reporter = engine->observer().activityService();
        if (test::waitUntil(
                [&] { return ticks >= seen + 3 && !reporter.isProcessing() && reporter.pendingActivities().empty(); },
                test::kHangBound)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << reporter.pendingActivities().size() << " reports not sent";
    }

    // Presses Close on the shield over `window` once it has settled: that shield goes at once, and
    // the browser closes the tabs named `closedTabs`. A tick that falls within the click may cover
    // the window again with a shield of its own, where the tab that comes to the front is the
    // site's too; the one pressed is gone all the same.
    void closeAndWait(xcb_window_t window, const QStringList& closedTabs)
    {
        const QPointer<TKBlockerWindow> shield = shieldOver(window);
        ASSERT_TRUE(shield);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shield));
        const int seen = ticks;
        ASSERT_TRUE(test::waitUntil([&] { return ticks >= seen + 2; }, test::kHangBound));
        pressClose(*shield);
        ASSERT_TRUE(!shield || !shield->isVisible()) << "the shield pressed is still on screen";
        const BlockerViewContainer* now = engine->observer().blockedViews().find(QString::number(window), bundleId());
        ASSERT_TRUE(!now || now->window.get() != shield.data()) << "the shield pressed still covers the window";
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const QStringList names = browser->tabNames().value_or(QStringList());
                return std::none_of(closedTabs.cbegin(), closedTabs.cend(),
                    [&](const QString& closed) { return names.contains(closed); });
            },
            test::kHangBound))
            << browser->tabNames().value_or(QStringList()).join(u'|').toStdString();
    }

    // Whether the browser's window stays without a shield over a few ticks.
    ::testing::AssertionResult staysUnshielded(xcb_window_t window)
    {
        const int seen = ticks;
        if (!test::waitUntil([&] { return ticks >= seen + 3; }, test::kHangBound)) {
            return ::testing::AssertionFailure() << "no ticks";
        }
        if (engine->observer().blockedViews().find(QString::number(window), bundleId())) {
            return ::testing::AssertionFailure()
                << "shielded showing " << browser->tabNames().value_or(QStringList()).join(u'|').toStdString();
        }
        return ::testing::AssertionSuccess();
    }

    // Waits until the browser's tabs, of every window, are those named `names`, in any order.
    ::testing::AssertionResult tabsBecome(QStringList names)
    {
        names.sort();
        QStringList now;
        if (test::waitUntil(
                [&] {
                    now = browser->tabNames().value_or(QStringList());
                    now.sort();
                    return now == names;
                },
                test::kHangBound)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "tabs: " << now.join(u'|').toStdString();
    }

    // Follows the link `name` in the selected tab, once the browser offers it.
    ::testing::AssertionResult follow(const QString& name)
    {
        if (test::waitUntil([&] { return browser->followLink(name); }, test::kHangBound)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no link \"" << name.toStdString() << "\" to follow in "
                                             << browser->tabNames().value_or(QStringList()).join(u'|').toStdString();
    }

    // How long since `since` `what` took, as a figure for the log.
    void printFigure(const char* what, std::chrono::steady_clock::time_point since) const
    {
        std::cout
            << "[ figure ] " << TestBrowser::applicationName(GetParam()).toStdString() << ": " << what << " after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count()
            << " ms\n";
    }

    // The reports of a trigger word that reached the service, each with its address.
    std::vector<std::string> wordReportAddresses() const
    {
        std::vector<std::string> addresses;
        for (const test::FakeService::Request& request : fake.requests()) {
            const Json body = Json::parse(request.body, nullptr, false);
            if (request.path != "/v1/trigger-statistics/GlobalBadWords" || !body.is_object() || !body.contains("models")
                || !body.at("models").is_array()) {
                continue;
            }
            for (const Json& model : body.at("models")) {
                const Json info = model.value("info", Json::object());
                addresses.push_back(info.is_object() ? info.value("address", std::string("(none)")) : "(none)");
            }
        }
        return addresses;
    }

    static bool press(const QString& keys) { return test::xdotool({ QStringLiteral("key"), keys }); }

    // Enters `address` in the address bar of the tab in front, by keys, as a person does.
    ::testing::AssertionResult enter(const QString& address)
    {
        if (!test::waitUntil(
                [&] {
                    return press(QStringLiteral("ctrl+l"))
                        && test::xdotool(
                            { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), address })
                        && test::waitUntil([&] { return browser->addressBarHolds(address); }, 3s);
                },
                test::kHangBound)) {
            return ::testing::AssertionFailure() << "the address bar never held " << address.toStdString();
        }
        if (!press(QStringLiteral("Return"))) {
            return ::testing::AssertionFailure() << "xdotool did not run";
        }
        return ::testing::AssertionSuccess();
    }

    // Whether the shield covers `window` within `bound` ticks of the moment the browser shows the
    // page `title` in its front tab (or the shield covers it first); the ticks it took, `what`
    // names, go to the log as a figure.
    ::testing::AssertionResult shieldedWithinTicks(
        xcb_window_t window, const QString& title, int bound, const char* what)
    {
        const auto shielded
            = [&] { return engine->observer().blockedViews().find(QString::number(window), bundleId()); };
        const auto shown = [&] {
            const auto tabs = browser->tabs();
            return tabs && std::any_of(tabs->cbegin(), tabs->cend(), [&](const TestBrowser::Tab& tab) {
                return tab.selected && tab.name.startsWith(title);
            }) && browser->publishesItsPage();
        };
        if (!test::waitUntil([&] { return shielded() || shown(); }, test::kHangBound)) {
            return ::testing::AssertionFailure() << what << ": the page " << title.toStdString() << " never showed";
        }
        const int showing = ticks;
        test::waitUntil([&] { return shielded() || ticks > showing + bound; }, test::kHangBound);
        if (!shielded()) {
            return ::testing::AssertionFailure() << what << " was not shielded within " << bound << " ticks of showing";
        }
        std::cout << "[ figure ] " << TestBrowser::applicationName(GetParam()).toStdString() << ": " << what
                  << " shielded " << ticks - showing << " ticks after it showed\n";
        return ::testing::AssertionSuccess();
    }

    // A window of the browser shows a page of plain.test, with a harmless tab of another site beside
    // it when `harmlessTabBeside`; the person opens a second window, of another site (news.test),
    // in front of it. Then the page behind turns to one whose body holds the trigger word, and its
    // window is shielded behind the front one. The person brings it forward by Alt+Tab and presses
    // Close: the word page's tab closes, and the front window, of another site, and every tab of
    // another site stay.
    void closeOnAWindowBroughtForward(bool harmlessTabBeside)
    {
        if (!test::xdotoolInstalled()) {
            GTEST_SKIP() << "needs the X server's keys (xdotool, which scripts/install-deps installs)";
        }
        // The page turns to the word page when the fake service says so.
        fake.respond("GET", "/go", { .status = 200, .body = "no", .contentType = "text/plain" });
        const std::string turning = "<script>setInterval(() => fetch('/go', { cache: 'no-store' }).then((answer) => "
                                    "answer.text()).then((text) => { if (text === 'yes') location.href = '/Word.html'; "
                                    "}), 300);</script>Nothing to see yet.";
        fake.respond("GET", "/Turning.html",
            { .status = 200, .body = page("Turning", turning.c_str()), .contentType = "text/html" });
        QStringList tabs { address("plain.test", "Turning") };
        if (harmlessTabBeside) {
            tabs.append(address("calm.test", "Beta"));
        }
        const std::optional<xcb_window_t> behind = browserInFront(tabs);
        ASSERT_TRUE(behind);
        ASSERT_TRUE(test::waitUntil([&] { return browser->publishesItsPage(); }, test::kHangBound));
        makeEngine(reader, clock);
        startObserving({}, { WordModel { "word-xyzzy", "xyzzytrigger" } });
        ASSERT_TRUE(engine->observer().isObserving());

        // Smaller than the window behind, which stays in part on the screen (a browser may take a
        // window wholly covered for one that is not shown at all).
        const QString alpha = address("news.test", "Alpha");
        const std::optional<xcb_window_t> inFront = test::openWindow(*browser, probe, alpha,
            [&](xcb_window_t window) { return test::placeAt(probe, window, QRect(160, 120, 820, 640), false); });
        ASSERT_TRUE(inFront);
        ASSERT_TRUE(test::showsPage(*browser, probe, *inFront, "Alpha", alpha));
        ASSERT_TRUE(staysUnshielded(*behind));

        // Shielded behind within a few ticks of showing (see the new tab's test for the bound).
        constexpr int fewTicks = 4;
        fake.respond("GET", "/go", { .status = 200, .body = "yes", .contentType = "text/plain" });
        const auto shielded
            = [&] { return engine->observer().blockedViews().find(QString::number(*behind), bundleId()) != nullptr; };
        ASSERT_TRUE(test::waitUntil(
            [&] { return shielded() || browser->tabNames().value_or(QStringList()).contains(QStringLiteral("Word")); },
            test::kHangBound));
        const int showing = ticks;
        test::waitUntil([&] { return shielded() || ticks > showing + fewTicks; }, test::kHangBound);
        ASSERT_TRUE(shielded()) << "the word page behind is not shielded within " << fewTicks << " ticks; tabs "
                                << browser->tabNames().value_or(QStringList()).join(u'|').toStdString();
        std::cout << "[ figure ] " << TestBrowser::applicationName(GetParam()).toStdString()
                  << ": a word page in a window behind shielded " << ticks - showing << " ticks after it showed\n";
        TKBlockerWindow* shield = shieldOver(*behind);
        ASSERT_TRUE(shield);
        EXPECT_EQ(probe.activeWindow(), *inFront);
        EXPECT_EQ(engine->observer().blockedViews().find(QString::number(*inFront), bundleId()), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shield));

        // Alt+Tab brings the window behind, or its shield, forward.
        const auto forward = [&] {
            const xcb_window_t active = probe.activeWindow();
            return active == *behind || active == idOf(shield);
        };
        ASSERT_TRUE(test::waitUntil(
            [&] { return forward() || (press(QStringLiteral("alt+Tab")) && test::waitUntil(forward, 2s)); },
            test::kHangBound))
            << "Alt+Tab did not bring the window behind forward";
        const int seen = ticks;
        ASSERT_TRUE(test::waitUntil([&] { return ticks >= seen + 2; }, test::kHangBound));
        pressClose(*shield);

        QStringList staying { QStringLiteral("Alpha") };
        if (harmlessTabBeside) {
            staying.append(QStringLiteral("Beta"));
        }
        EXPECT_TRUE(tabsBecome(staying));
        EXPECT_TRUE(probe.rectangle(*inFront)) << "the front window, of another site, closed";
        EXPECT_TRUE(browser->isRunning());
    }

    // The engine's time stands still unless a test moves it: the minute never turns under a test.
    ManualClock clock { Clock::system().now() };
    AtSpiAccessibilityReader reader;
    std::unique_ptr<TestBrowser> browser;
};

const std::string kOpenAppsReports = "/v1/trigger-statistics/OpenApps";

TEST_P(BrowserEndToEnd, AWebsiteRuleShieldsTheBrowserAndCloseClosesThatSitesTabOnly)
{
    const std::optional<xcb_window_t> window = browserInFront(
        { address("news.test", "Alpha"), address("other.test", "Beta"), address("renews.test", "Gamma") });
    ASSERT_TRUE(window);
    // The browser has published its page before the shield covers it: a tab is closed only on the
    // page it shows, and Chromium does not publish a page it has not drawn while it is covered.
    ASSERT_TRUE(test::waitUntil([&] { return browser->publishesItsPage(); }, test::kHangBound));
    makeEngine(reader);
    startObserving({ siteRule("news.test") });
    ASSERT_TRUE(engine->observer().isObserving());
    const auto front = engine->workspace().frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->bundleIdentifier, bundleId());

    // The browser publishes its tabs a few seconds after its window shows.
    TKBlockerWindow* shield = shieldOver(*window);
    ASSERT_TRUE(shield) << "no shield over the browser";
    ASSERT_TRUE(waitUntilOver(idOf(shield), *window));
    EXPECT_EQ(engine->observer().blockedViews().containers().front().blockedURL, QStringLiteral("news.test"));

    // The shield is drawn and has settled before the user reaches for its button.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shield));
    const int seen = ticks;
    ASSERT_TRUE(test::waitUntil([&] { return ticks >= seen + 2; }, test::kHangBound));
    pressClose(*shield);
    // news.test's tab is closed; another host's tab and one whose host merely holds the rule's
    // host (renews.test) stay open.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            return browser->tabNames() == QStringList({ QStringLiteral("Beta"), QStringLiteral("Gamma") });
        },
        test::kHangBound))
        << browser->tabNames().value_or(QStringList()).join(u'|').toStdString();
    EXPECT_TRUE(
        test::waitUntil([&] { return engine->observer().blockedViews().containers().empty(); }, test::kHangBound));
    EXPECT_TRUE(browser->isRunning());
}

TEST_P(BrowserEndToEnd, ATriggerWordInThePageIsShielded)
{
    const std::optional<xcb_window_t> window = browserInFront({ address("plain.test", "Word") });
    ASSERT_TRUE(window);
    makeEngine(reader);
    startObserving({}, { WordModel { "word-xyzzy", "xyzzytrigger" } });
    ASSERT_TRUE(engine->observer().isObserving());

    // The browser publishes its tabs a few seconds after its window shows.
    TKBlockerWindow* shield = shieldOver(*window);
    ASSERT_TRUE(shield) << "no shield over the browser";
    ASSERT_TRUE(waitUntilOver(idOf(shield), *window));
    // The shield knows the page it covers: the browser may tell the page's text before its address
    // (or be too busy to tell the address at that tick), and the shield learns it at the first tick
    // that reads it.
    std::optional<QString> blocked;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            const BlockerViewContainer* container
                = engine->observer().blockedViews().find(QString::number(*window), bundleId());
            blocked = container ? container->blockedURL : std::nullopt;
            return blocked == address("plain.test", "Word");
        },
        60s))
        << blocked.value_or(QStringLiteral("(none)")).toStdString();
}

// The browser was started while the session's accessibility bus was off; the bus was switched on
// and then the engine started. Firefox notices the switch and is shielded. Chromium looks at the
// switch only when it starts and never joins the bus: the person is told, once, to restart it,
// and the log says why, once.
TEST_P(BrowserEndToEnd, ABrowserStartedBeforeTheSwitchIsShieldedOrNamedForARestart)
{
    test::FakeDesktopNotices desktop;
    ASSERT_TRUE(desktop.ok());
    ASSERT_TRUE(test::AccessibilityBusSwitch::set(false));
    const std::optional<xcb_window_t> window = browserInFront({ address("news.test", "Alpha") });
    ASSERT_TRUE(window);
    // Its page has loaded before the switch.
    ASSERT_TRUE(test::waitUntil([&] { return fake.requestCount() > 0; }, 60s));
    ASSERT_TRUE(test::AccessibilityBusSwitch::set(true));

    test::LogCapture log;
    makeEngine(reader);
    const auto started = std::chrono::steady_clock::now();
    startObserving({ siteRule("news.test") });
    ASSERT_TRUE(engine->observer().isObserving());
    const QString name = TestBrowser::applicationName(GetParam());

    if (GetParam() == TestBrowser::Kind::firefox) {
        TKBlockerWindow* shield = shieldOver(*window);
        ASSERT_TRUE(shield) << "no shield over the browser";
        std::cout
            << "[ figure ] " << name.toStdString() << " started before the switch shielded after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()
            << " ms\n";
        EXPECT_TRUE(engine->unpublishedBrowsers().names().isEmpty());
        EXPECT_TRUE(desktop.notices().isEmpty());
        return;
    }

    ASSERT_TRUE(test::waitUntil([&] { return !desktop.notices().isEmpty(); }, 90s)) << "no notice on the desktop";
    std::cout
        << "[ figure ] " << name.toStdString() << " started before the switch named for a restart after "
        << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()
        << " ms\n";
    // The browser is named as its desktop entry names it ("Chromium Web Browser").
    const auto front = engine->workspace().frontmostApplication();
    ASSERT_TRUE(front && front->localizedName);
    const QString shown = *front->localizedName;
    EXPECT_TRUE(shown.startsWith(name)) << shown.toStdString();
    const QList<test::FakeDesktopNotices::Notice> expected { { QStringLiteral("Quellstay"),
        QStringLiteral("Restart %1 once").arg(shown), UnpublishedBrowsers::noticeText({ shown }) } };
    EXPECT_EQ(desktop.notices(), expected) << desktop.notices().value(0).summary.toStdString();
    EXPECT_EQ(engine->unpublishedBrowsers().names(), QStringList({ shown }));
    EXPECT_TRUE(
        engine->unpublishedBrowsers().notice().contains(QStringLiteral("Quit %1 and start it again once").arg(shown)));

    // More ticks tell nothing new; the browser stays unshielded (it shows nothing to read).
    const int seen = ticks;
    ASSERT_TRUE(test::waitUntil([&] { return ticks >= seen + 3; }, test::kHangBound));
    EXPECT_EQ(desktop.notices(), expected);
    const std::string line = "warning|" + shown.toStdString() + " (process " + std::to_string(browser->pid())
        + ") is not on the accessibility bus: it publishes its tabs only when started while the accessibility bus is "
          "on; restart it once";
    const auto lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1);
    EXPECT_EQ(engine->observer().blockedViews().find(QString::number(*window), bundleId()), nullptr);

    // Once it has quit, there is nothing left to restart.
    browser.reset();
    EXPECT_TRUE(test::waitUntil([&] { return engine->unpublishedBrowsers().names().isEmpty(); }, test::kHangBound));
}

// Close closes the site's tab, and the person opens the site again in the same window: by a link,
// and (in Chromium, whose Close leaves the site's tabs behind the front one) by the tab that Close
// left open, shown next. Each time the site is shielded again at once, and the service receives
// no second report in that minute.
TEST_P(BrowserEndToEnd, ASiteShownAgainAfterCloseIsShieldedAgainAtOnceAndNotReportedAgain)
{
    const bool chromium = GetParam() == TestBrowser::Kind::chromium;
    QStringList tabs { address("news.test", "Alpha"), address("other.test", "Links") };
    if (chromium) {
        tabs.append(address("news.test", "Again"));
    }
    const std::optional<xcb_window_t> window = browserInFront(tabs);
    ASSERT_TRUE(window);
    ASSERT_TRUE(test::waitUntil([&] { return browser->publishesItsPage(); }, test::kHangBound));
    makeEngine(reader, clock);
    TriggerBlockModel rule = siteRule("news.test");
    rule.trigger.monitoring = "monitoring";
    startObserving({ rule });
    ASSERT_TRUE(engine->observer().isObserving());
    ASSERT_TRUE(shieldOver(*window)) << "no shield over the browser";
    ASSERT_TRUE(test::waitUntil([&] { return reportsTo(kOpenAppsReports) == 1; }, test::kHangBound));

    ASSERT_NO_FATAL_FAILURE(closeAndWait(*window, { QStringLiteral("Alpha") }));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const auto shown = browser->tabs();
            return shown && std::any_of(shown->cbegin(), shown->cend(), [](const TestBrowser::Tab& tab) {
                return tab.selected && tab.name.startsWith(QStringLiteral("Links"));
            });
        },
        test::kHangBound))
        << browser->tabNames().value_or(QStringList()).join(u'|').toStdString();
    ASSERT_TRUE(staysUnshielded(*window));

    // A link to the site, in the tab that Close left in front.
    ASSERT_TRUE(follow(QStringLiteral("Alpha news")));
    auto since = std::chrono::steady_clock::now();
    ASSERT_TRUE(shieldOver(*window)) << "the site opened again by a link is not shielded";
    printFigure("the site opened again by a link shielded", since);
    EXPECT_TRUE(waitUntilOver(idOf(shieldOver(*window)), *window));
    ASSERT_TRUE(waitUntilReportsSent());
    EXPECT_EQ(reportsTo(kOpenAppsReports), 1u);

    if (chromium) {
        // Close closes the front tab, now the site's; the tab of the site behind it comes to the
        // front.
        ASSERT_NO_FATAL_FAILURE(closeAndWait(*window, { QStringLiteral("Alpha") }));
        since = std::chrono::steady_clock::now();
        ASSERT_TRUE(shieldOver(*window)) << "the tab left open is not shielded when shown";
        printFigure("the tab left open shielded when shown", since);
        EXPECT_EQ(browser->tabNames(), QStringList { QStringLiteral("Again") });
        ASSERT_TRUE(waitUntilReportsSent());
        EXPECT_EQ(reportsTo(kOpenAppsReports), 1u);
    }
}

// Two maximised windows of the browser, the second opened by keys, show pages of the same title,
// the second one the site's: the window the browser marks active is the one read, so the second
// window is shielded within a few ticks of the engine's first look, the first one is not, and Close
// closes the site's tab and no other.
TEST_P(BrowserEndToEnd, ASecondWindowOfTheSameTitleAndBoundsIsShieldedWithinAFewTicks)
{
    if (!test::xdotoolInstalled()) {
        GTEST_SKIP() << "needs the X server's keys (xdotool, which scripts/install-deps installs)";
    }
    const std::optional<xcb_window_t> first
        = browserInFront({ address("other.test", "Alpha"), address("other.test", "Beta") });
    ASSERT_TRUE(first);
    ASSERT_TRUE(test::waitUntil([&] { return browser->publishesItsPage(); }, test::kHangBound));
    const auto maximised = [&](xcb_window_t window) {
        return test::waitUntil(
            [&] {
                const QStringList states = probe.atomNames(window, "_NET_WM_STATE");
                bool both = true;
                for (const char* state : { "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ" }) {
                    if (!states.contains(QLatin1String(state))) {
                        probe.setState(window, state, true);
                        both = false;
                    }
                }
                return both;
            },
            test::kHangBound);
    };
    ASSERT_TRUE(maximised(*first));

    // The second window is opened before the engine observes: observed from the start, it is
    // rightly shielded while its page still loads (the address entered in its bar), before it
    // bears the first one's title.
    const QString news = address("news.test", "Alpha");
    const std::optional<xcb_window_t> second = test::openWindow(*browser, probe, news, maximised);
    ASSERT_TRUE(second);
    ASSERT_TRUE(test::showsPage(*browser, probe, *second, "Alpha", news));
    ASSERT_EQ(probe.title(*second), probe.title(*first));
    ASSERT_TRUE(test::waitUntil([&] { return probe.rectangle(*second) == probe.rectangle(*first); }, test::kHangBound));
    makeEngine(reader, clock);
    startObserving({ siteRule("news.test") });
    ASSERT_TRUE(engine->observer().isObserving());
    const int shown = ticks;
    TKBlockerWindow* shield = shieldOver(*second);
    ASSERT_TRUE(shield) << "the second window is not shielded";
    const int taken = ticks - shown;
    std::cout << "[ figure ] " << TestBrowser::applicationName(GetParam()).toStdString()
              << ": a second window of the same title and bounds shielded " << taken
              << " ticks after the engine began to observe it\n";
    EXPECT_LE(taken, 3);
    EXPECT_EQ(engine->observer().blockedViews().find(QString::number(*first), bundleId()), nullptr);
    ASSERT_TRUE(waitUntilOver(idOf(shield), *second));

    ASSERT_TRUE(QTest::qWaitForWindowExposed(shield));
    pressClose(*shield);
    // Its only tab gone, the window is gone; the first window keeps both its tabs, its page of the
    // same title too, and stays unshielded.
    EXPECT_TRUE(test::waitUntil([&] { return !probe.rectangle(*second); }, test::kHangBound));
    EXPECT_TRUE(tabsBecome({ QStringLiteral("Alpha"), QStringLiteral("Beta") }));
    EXPECT_TRUE(staysUnshielded(*first));
    EXPECT_TRUE(browser->isRunning());
}

// A word page in a window behind the front window of the browser, brought forward by Alt+Tab: its
// shield's Close closes that page's tab and nothing of another site (see
// closeOnAWindowBroughtForward), alone in its window and beside a harmless tab.
TEST_P(BrowserEndToEnd, CloseOnTheShieldOfAWindowBroughtForwardClosesItsWordPageOnly)
{
    closeOnAWindowBroughtForward(false);
}

TEST_P(BrowserEndToEnd, CloseOnTheShieldOfAWindowBroughtForwardLeavesTheTabBesideTheWordPage)
{
    closeOnAWindowBroughtForward(true);
}

// A harmless page opens the site in a pop-up window (no tab strip): the pop-up is shielded, and
// its shield's Close closes it, and nothing else.
TEST_P(BrowserEndToEnd, CloseOnAPopUpsShieldClosesThePopUpAndNothingElse)
{
    if (!test::xdotoolInstalled()) {
        GTEST_SKIP() << "needs the X server's keys (xdotool, which scripts/install-deps installs)";
    }
    const std::optional<xcb_window_t> first
        = browserInFront({ address("other.test", "Opener"), address("other.test", "Beta") });
    ASSERT_TRUE(first);
    ASSERT_TRUE(test::waitUntil([&] { return browser->publishesItsPage(); }, test::kHangBound));
    makeEngine(reader, clock);
    startObserving({ siteRule("news.test") });
    ASSERT_TRUE(engine->observer().isObserving());
    ASSERT_TRUE(staysUnshielded(*first));

    // The person presses "o" in the page, until the pop-up is the browser's active window.
    std::optional<xcb_window_t> popUp;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            if (probe.activeWindow() == *first) {
                test::xdotool({ QStringLiteral("key"), QStringLiteral("o") });
            }
            popUp = test::activeWindowOf(probe, browser->pid(), *first, 5s);
            return popUp.has_value();
        },
        test::kHangBound))
        << "no pop-up";
    TKBlockerWindow* shield = shieldOver(*popUp);
    ASSERT_TRUE(shield) << "the pop-up is not shielded";
    ASSERT_TRUE(waitUntilOver(idOf(shield), *popUp));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shield));
    const int seen = ticks;
    ASSERT_TRUE(test::waitUntil([&] { return ticks >= seen + 2; }, test::kHangBound));

    pressClose(*shield);
    EXPECT_TRUE(test::waitUntil([&] { return !probe.rectangle(*popUp); }, test::kHangBound))
        << "the pop-up is still open";
    EXPECT_TRUE(probe.rectangle(*first));
    EXPECT_TRUE(tabsBecome({ QStringLiteral("Beta"), QStringLiteral("Opener") }));
    EXPECT_TRUE(staysUnshielded(*first));
    EXPECT_TRUE(browser->isRunning());
}

// A trigger word's shield learns the page it covers; its Close closes that page's tab, and the tab
// that comes to the front, whose page holds no such word, is not shielded: the words of the page
// that closed are not taken for the next one's.
TEST_P(BrowserEndToEnd, AWordPagesCloseLeavesTheNextTabUnshielded)
{
    const std::optional<xcb_window_t> window
        = browserInFront({ address("plain.test", "Word"), address("other.test", "Links") });
    ASSERT_TRUE(window);
    ASSERT_TRUE(test::waitUntil([&] { return browser->publishesItsPage(); }, test::kHangBound));
    makeEngine(reader, clock);
    startObserving({}, { WordModel { "word-xyzzy", "xyzzytrigger" } });
    ASSERT_TRUE(engine->observer().isObserving());
    ASSERT_TRUE(shieldOver(*window)) << "no shield over the browser";
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const BlockerViewContainer* container
                = engine->observer().blockedViews().find(QString::number(*window), bundleId());
            return container && container->blockedURL == address("plain.test", "Word");
        },
        60s));

    ASSERT_NO_FATAL_FAILURE(closeAndWait(*window, { QStringLiteral("Word") }));
    ASSERT_TRUE(staysUnshielded(*window));
    EXPECT_EQ(browser->tabNames(), QStringList { QStringLiteral("Links") });
}

// A trigger word in the body of a page opened in a new tab, after other pages, by keys: the page in
// front is read as the browser shows it now, whatever the browser says of its lists, and the page
// is shielded within a few ticks of showing; the tab in front after its Close is judged by its own
// words; the page reopened (Ctrl+Shift+T) is shielded again as fast. The word is reported once in
// the minute, under the word page's own host.
TEST_P(BrowserEndToEnd, AWordPageInANewTabIsShieldedWithinAFewTicksAndAgainWhenReopened)
{
    if (!test::xdotoolInstalled()) {
        GTEST_SKIP() << "needs the X server's keys (xdotool, which scripts/install-deps installs)";
    }
    // A shield within this many ticks of the page showing: a tick reads the page, and the browser
    // may take another to publish its text after its title.
    constexpr int fewTicks = 4;
    // Other pages before it, long enough to fill a window's text before the new tab's page comes.
    const std::optional<xcb_window_t> window = browserInFront({ address("news.test", "Alpha"),
        address("long1.test", "Long"), address("long2.test", "Long"), address("other.test", "Beta") });
    ASSERT_TRUE(window);
    ASSERT_TRUE(test::waitUntil([&] { return browser->publishesItsPage(); }, test::kHangBound));
    makeEngine(reader, clock);
    startObserving({}, { WordModel { "word-xyzzy", "xyzzytrigger" } });
    ASSERT_TRUE(engine->observer().isObserving());
    ASSERT_TRUE(staysUnshielded(*window));

    ASSERT_TRUE(press(QStringLiteral("ctrl+t")));
    ASSERT_TRUE(
        test::waitUntil([&] { return browser->tabNames().value_or(QStringList()).size() == 5; }, test::kHangBound));
    const QString word = address("plain.test", "Word");
    ASSERT_TRUE(enter(word));
    ASSERT_TRUE(shieldedWithinTicks(*window, QStringLiteral("Word"), fewTicks, "a word page in a new tab"));
    ASSERT_TRUE(waitUntilReportsSent());
    EXPECT_EQ(wordReportAddresses(), std::vector<std::string> { "plain.test" });

    ASSERT_NO_FATAL_FAILURE(closeAndWait(*window, { QStringLiteral("Word") }));
    EXPECT_TRUE(staysUnshielded(*window));

    ASSERT_TRUE(test::waitUntil([&] { return probe.activeWindow() == *window; }, test::kHangBound));
    ASSERT_TRUE(press(QStringLiteral("ctrl+shift+t")));
    ASSERT_TRUE(shieldedWithinTicks(*window, QStringLiteral("Word"), fewTicks, "a word page reopened"));
    ASSERT_TRUE(waitUntilReportsSent());
    EXPECT_EQ(wordReportAddresses(), std::vector<std::string> { "plain.test" });
}

// The words in a page's frames are the page's, one frame deep and two deep (the inner ones from
// another host), in both browsers: each page is opened in a new tab after others, as a person does,
// the second after the first one's Close, and is shielded within a few ticks of showing, its word
// reported under the host of the page in the tab, not of a frame. The new tab is left a few ticks
// before the address goes in: a tab whose frame the engine read while it held no page yet.
TEST_P(BrowserEndToEnd, AWordOnlyInAFrameOfThePageInFrontIsShieldedWithinAFewTicks)
{
    if (!test::xdotoolInstalled()) {
        GTEST_SKIP() << "needs the X server's keys (xdotool, which scripts/install-deps installs)";
    }
    // As for a word in the body: a tick reads the page, and the browser may take another to publish
    // its frames' text after its title.
    constexpr int fewTicks = 4;
    const std::optional<xcb_window_t> window
        = browserInFront({ address("news.test", "Alpha"), address("other.test", "Beta") });
    ASSERT_TRUE(window);
    ASSERT_TRUE(test::waitUntil([&] { return browser->publishesItsPage(); }, test::kHangBound));
    makeEngine(reader, clock);
    startObserving({}, { WordModel { "word-xyzzy", "xyzzytrigger" } });
    ASSERT_TRUE(engine->observer().isObserving());
    ASSERT_TRUE(staysUnshielded(*window));

    struct Case {
        const char* host;
        const char* name;
        const char* title;
        const char* what;
    };
    const Case cases[] = {
        { "garden.test", "Framed", "Reading room two", "a word in a frame" },
        { "hall.test", "Nested", "Reading room three", "a word in a frame inside a frame" },
    };
    std::vector<std::string> reported;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(test::waitUntil([&] { return probe.activeWindow() == *window; }, test::kHangBound));
        const qsizetype tabs = browser->tabNames().value_or(QStringList()).size();
        ASSERT_TRUE(press(QStringLiteral("ctrl+t")));
        ASSERT_TRUE(test::waitUntil(
            [&] { return browser->tabNames().value_or(QStringList()).size() == tabs + 1; }, test::kHangBound));
        const int opened = ticks;
        ASSERT_TRUE(test::waitUntil([&] { return ticks >= opened + 3; }, test::kHangBound));
        ASSERT_TRUE(enter(address(c.host, c.name)));
        ASSERT_TRUE(shieldedWithinTicks(*window, QLatin1String(c.title), fewTicks, c.what));
        ASSERT_TRUE(waitUntilReportsSent());
        reported.push_back(c.host);
        EXPECT_EQ(wordReportAddresses(), reported);
        ASSERT_NO_FATAL_FAILURE(closeAndWait(*window, { QLatin1String(c.title) }));
        // The next page's word is reported in a minute of its own (once a minute per window).
        clock.advance(60s);
    }
}

// A safe word in a frame of the page cancels a trigger word of the page's body, as a safe word in
// the body does.
TEST_P(BrowserEndToEnd, ASafeWordInAFrameCancelsATriggerWordOfThePage)
{
    const QString inside = address("garden.test", "SafeInside");
    const std::optional<xcb_window_t> window = browserInFront({ address("garden.test", "SafeFramed") });
    ASSERT_TRUE(window);
    // The frame's words have come before the engine looks: the person sees both at once.
    ASSERT_TRUE(test::waitUntil(
        [&] { return browser->publishesItsPage() && browser->publishesPageAt(inside, QStringLiteral("xyzzysafe")); },
        test::kHangBound));
    makeEngine(reader, clock);
    startObserving({}, { WordModel { "word-xyzzy", "xyzzytrigger" } }, { WordModel { "safe-xyzzy", "xyzzysafe" } });
    ASSERT_TRUE(engine->observer().isObserving());
    EXPECT_TRUE(staysUnshielded(*window));
    ASSERT_TRUE(waitUntilReportsSent());
    EXPECT_TRUE(wordReportAddresses().empty());
}

// An application rule on the browser holds its window under the site's shield; that shield's
// Close closes the site's tab and takes the shield away. The browser, still in front and still
// ruled, is shielded again at once, by its application rule, and not reported again in the minute.
TEST_P(BrowserEndToEnd, ABrowserRuledAsAnApplicationIsShieldedAgainAtOnceAfterASitesClose)
{
    const std::optional<xcb_window_t> window
        = browserInFront({ address("news.test", "Alpha"), address("other.test", "Links") });
    ASSERT_TRUE(window);
    ASSERT_TRUE(test::waitUntil([&] { return browser->publishesItsPage(); }, test::kHangBound));
    makeEngine(reader, clock);
    const auto front = engine->workspace().frontmostApplication();
    ASSERT_TRUE(front && front->localizedName);
    TriggerBlockModel site = siteRule("news.test");
    site.trigger.monitoring = "monitoring";
    TriggerBlockModel application = site;
    application.id = "browser-rule";
    application.trigger.triggers.siteUrls.clear();
    application.trigger.triggers.appNames = { front->localizedName->toStdString() };
    // The site's shield first; then the application rule comes.
    startObserving({ site });
    ASSERT_TRUE(engine->observer().isObserving());
    ASSERT_TRUE(shieldOver(*window)) << "no shield over the browser";
    ASSERT_TRUE(test::waitUntil([&] { return reportsTo(kOpenAppsReports) == 1; }, test::kHangBound));
    startObserving({ site, application });
    ASSERT_TRUE(engine->observer().isObserving());

    // Another tab in front: the application rule holds the window under the site's shield.
    ASSERT_TRUE(browser->switchTo(QStringLiteral("Links")));
    ASSERT_TRUE(test::waitUntil([&] { return reportsTo(kOpenAppsReports) == 2; }, test::kHangBound));

    // (Chromium leaves the site's tab behind the front one open.)
    ASSERT_NO_FATAL_FAILURE(closeAndWait(*window, {}));
    const auto since = std::chrono::steady_clock::now();
    ASSERT_TRUE(shieldOver(*window)) << "the ruled browser is not shielded again";
    printFigure("the ruled browser shielded again", since);
    const BlockerViewContainer* container
        = engine->observer().blockedViews().find(QString::number(*window), bundleId());
    ASSERT_TRUE(container);
    EXPECT_TRUE(container->window->text().startsWith(QStringLiteral("You opened '%1'").arg(*front->localizedName)))
        << container->window->text().toStdString();
    ASSERT_TRUE(waitUntilReportsSent());
    EXPECT_EQ(reportsTo(kOpenAppsReports), 2u);
}

INSTANTIATE_TEST_SUITE_P(Browsers, BrowserEndToEnd,
    ::testing::Values(TestBrowser::Kind::firefox, TestBrowser::Kind::chromium),
    [](const ::testing::TestParamInfo<TestBrowser::Kind>& info) {
        return TestBrowser::applicationName(info.param).toStdString();
    });

} // namespace
} // namespace qst
