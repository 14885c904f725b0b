// A browser on a site that a rule names, ended and started again at once with the same profile:
// the X server gives its new window the number of the one that just went, and the application
// must see a new window in it.

#include "ScenarioFixture.h"

#include "browsers/BrowserInFront.h"
#include "browsers/TestBrowser.h"
#include "FakeService.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <iostream>

namespace qst::test {
namespace {

using namespace std::chrono_literals;

class BrowserRestart : public Scenario, public ::testing::WithParamInterface<TestBrowser::Kind> {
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
            { .status = 200,
                .body = "<!doctype html><html><head><title>Subtest</title></head><body><p>Posts.</p></body></html>",
                .contentType = "text/html" });
    }

    void TearDown() override
    {
        browser.reset();
        Scenario::TearDown();
    }

    QString siteAddress() const { return QStringLiteral("http://www.reddit.com:%1/r/test").arg(pages.port()); }

    // The reports of rules on opening that reached the service.
    std::size_t reports() const
    {
        std::size_t count = 0;
        for (const auto& request : requestsTo("POST", "/v1/trigger-statistics/OpenApps")) {
            const Json body = Json::parse(request.body, nullptr, false);
            if (body.is_object() && body.contains("models") && body.at("models").is_array()) {
                count += body.at("models").size();
            }
        }
        return count;
    }

    // A viewable window of the application drawn above `window` that covers all of it but a
    // border (a browser that draws its own frame keeps a border of shadow around it).
    std::optional<xcb_window_t> shieldOver(xcb_window_t window) const
    {
        const std::optional<QRect> frame = probe.outerFrame(window);
        if (!frame) {
            return std::nullopt;
        }
        std::vector<xcb_window_t> ours;
        for (const uint32_t client : probe.values(probe.root(), "_NET_CLIENT_LIST")) {
            if (probe.pidOf(client) == app.pid()) {
                ours.push_back(client);
            }
        }
        for (const xcb_window_t child : probe.rootChildren()) {
            if (probe.isOverrideRedirect(child) && probe.pidOf(child) == app.pid()) {
                ours.push_back(child);
            }
        }
        for (const xcb_window_t candidate : ours) {
            if (!probe.isViewable(candidate) || !probe.isDrawnAbove(candidate, window)) {
                continue;
            }
            const std::optional<QRect> covering = probe.outerFrame(candidate);
            const QRect common = covering ? covering->intersected(*frame) : QRect();
            if (common.width() >= frame->width() - 16 && common.height() >= frame->height() - 16) {
                return candidate;
            }
        }
        return std::nullopt;
    }

    static qint64 currentMinute() { return QDateTime::currentMSecsSinceEpoch() / 60'000; }

    FakeService pages;
    std::unique_ptr<TestBrowser> browser;
};

TEST_P(BrowserRestart, ABrowserStartedAgainUnderItsLastWindowNumberIsShieldedAndReportedAtOnce)
{
    // The demo account blocks and monitors reddit.com.
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    browser = std::make_unique<TestBrowser>(GetParam());
    const std::optional<xcb_window_t> window = startInFront(*browser, { siteAddress() }, probe);
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return shieldOver(*window).has_value(); }, 90s, appRunning))
        << "no shield over the browser" << failureContext();
    ASSERT_TRUE(waitUntil([&] { return reports() > 0; }, 20s, appRunning)) << failureContext();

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
    ASSERT_TRUE(waitUntil([&] { return !probe.isViewable(*shield); }, 10s, appRunning))
        << "the shield outlived the browser" << failureContext();
    const std::size_t reported = reports();

    const std::optional<xcb_window_t> again = startInFront(*browser, { siteAddress() }, probe);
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

INSTANTIATE_TEST_SUITE_P(Browsers, BrowserRestart,
    ::testing::Values(TestBrowser::Kind::firefox, TestBrowser::Kind::chromium),
    [](const ::testing::TestParamInfo<TestBrowser::Kind>& info) {
        return TestBrowser::applicationName(info.param).toStdString();
    });

} // namespace
} // namespace qst::test
