// The browser access closes a tab only on an address proven to be that tab's, against a browser's
// tree that answers as a real browser does at its worst moments: a fake browser (qst_fake_browser)
// on a session bus of the test's own, which the access takes for the accessibility bus.

#include "Async.h"
#include "atspi/FakeBrowser.h"
#include "FakeBrowserTest.h"
#include "PrivateKeyring.h"

#include "QSTPlatform/linux/AtSpiBrowserAccess.h"
#include "QSTShared/ManualClock.h"

#include <QGuiApplication>
#include <QHash>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qst {
namespace {

using test::FakeBrowser;
using test::FakeBrowserTest;

struct ClosingCase {
    const char* name;
    BrowserTree tree;
    const char* scenario;
    // Before the close: the engine reads the active tab's address (this address; the access keeps
    // the page it read), then the person closes this tab.
    const char* readFirst = nullptr;
    std::optional<std::pair<int, const char*>> personCloses;
    // The tabs the access closes, in the order closed.
    QStringList closed;
    // How long the access waits for each answer (see patientLimits).
    std::chrono::milliseconds answerWithin = test::kHangBound;
    // Where the browser hangs: the most questions the close waits for in vain, not its whole time.
    std::optional<int> lateAnswersAtMost = std::nullopt;
};

void PrintTo(const ClosingCase& c, std::ostream* out)
{
    *out << c.name;
}

// Every case closes the tabs of news.test; a tab of another site must never close.
const ClosingCase closingCases[] = {
    // When the selected tab closes, Firefox selects another, not yet related to its page, whose page
    // does not say yet that it is shown, while the page of the tab that closed still does.
    { "TheSelectedTabAfterACloseIsNotGivenTheClosedTabsPage", BrowserTree::gecko,
        R"({"tree": "gecko", "linger": true, "selected": 1, "tabs": [
            {"title": "Alpha", "address": "http://other.test/Alpha.html", "related": "untilClose"},
            {"title": "Beta", "address": "http://news.test/Beta.html"}]})",
        nullptr, std::nullopt, { QStringLiteral("Beta") } },
    // The engine read the page of Beta; the person closed Beta since, and Alpha took its place.
    { "ThePageKeptFromTheLastReadIsNotTakenForTheSelectedTabs", BrowserTree::gecko,
        R"({"tree": "gecko", "linger": true, "selected": 2, "tabs": [
            {"title": "Gamma", "address": "http://news.test/Gamma.html"},
            {"title": "Alpha", "address": "http://other.test/Alpha.html", "related": "untilClose"},
            {"title": "Beta", "address": "http://news.test/Beta.html"}]})",
        "http://news.test/Beta.html", std::pair { 2, "Beta" }, { QStringLiteral("Gamma") } },
    // The tabs were listed with Alpha selected; the person selected Beta right after.
    { "ATabListedAsSelectedIsNotGivenThePageSelectedSince", BrowserTree::gecko,
        R"({"tree": "gecko", "selected": 0,
            "selectAfter": {"element": "tab1", "member": "GetState", "times": 1, "tab": 1}, "tabs": [
            {"title": "Alpha", "address": "http://other.test/Alpha.html", "related": false},
            {"title": "Beta", "address": "http://news.test/Beta.html", "related": false}]})",
        nullptr, std::nullopt, { QStringLiteral("Beta") } },
    // The page publishes no address yet; the person typed the site in the address bar.
    { "TypedTextInTheBarClosesNothing", BrowserTree::chromium,
        R"({"tree": "chromium", "selected": 0, "bar": "news.test", "tabs": [
            {"title": "Alpha", "address": "http://other.test/Alpha.html", "loaded": false}]})",
        nullptr, std::nullopt, {} },
    // Under a shield nothing in the window says that it is shown: the tabs related to their pages
    // close, the selected one without a relation does not close on what the bar holds.
    { "ACoveredWindowsSelectedTabIsNotClosedOnTheBar", BrowserTree::gecko,
        R"({"tree": "gecko", "covered": true, "selected": 0, "bar": "news.test", "tabs": [
            {"title": "Alpha", "address": "http://other.test/Alpha.html", "related": false},
            {"title": "Beta", "address": "http://news.test/Beta.html"}]})",
        nullptr, std::nullopt, { QStringLiteral("Beta") } },
    // The selected tab's page, shown under the tab's title, is the tab's.
    { "FirefoxsSelectedTabClosesOnThePageShownUnderItsTitle", BrowserTree::gecko,
        R"({"tree": "gecko", "selected": 1, "tabs": [
            {"title": "Alpha", "address": "http://other.test/Alpha.html"},
            {"title": "Beta", "address": "http://news.test/Beta.html", "related": false}]})",
        nullptr, std::nullopt, { QStringLiteral("Beta") } },
    // Chromium's error page stands for the site that its address bar shows while nobody edits it;
    // while the person types in it, it holds what is typed.
    { "AnErrorTabClosesOnTheBarNobodyEdits", BrowserTree::chromium,
        R"({"tree": "chromium", "selected": 1, "bar": "news.test/Down.html", "tabs": [
            {"title": "Alpha", "address": "http://other.test/Alpha.html"},
            {"title": "news.test", "address": "chrome-error://chromewebdata/"}]})",
        nullptr, std::nullopt, { QStringLiteral("news.test") } },
    { "AnErrorTabWhoseBarIsBeingEditedIsNotClosed", BrowserTree::chromium,
        R"({"tree": "chromium", "selected": 1, "bar": "news.test", "editing": true, "tabs": [
            {"title": "Alpha", "address": "http://other.test/Alpha.html"},
            {"title": "other.test", "address": "chrome-error://chromewebdata/"}]})",
        nullptr, std::nullopt, {} },
    // The site's tab in a window in front of another of the same bounds.
    { "TheSitesTabInTheWindowInFrontOfAnotherCloses", BrowserTree::chromium,
        R"({"tree": "chromium", "selected": 0, "behind": {"title": "Gamma", "address": "http://other.test/Gamma.html"},
            "tabs": [{"title": "Beta", "address": "http://news.test/Beta.html"}]})",
        nullptr, std::nullopt, { QStringLiteral("Beta") } },
    // Chromium names its tabs with their state after the title; it publishes the shown page only.
    { "ChromiumsSelectedTabClosesOnThePageShownUnderItsTitle", BrowserTree::chromium,
        R"({"tree": "chromium", "selected": 1, "tabs": [
            {"title": "Alpha", "address": "http://other.test/Alpha.html"},
            {"title": "Beta", "address": "http://news.test/Beta.html"},
            {"title": "Gamma", "address": "http://news.test/Gamma.html"}]})",
        nullptr, std::nullopt, { QStringLiteral("Beta") } },
    // Busy for a moment, Firefox answers one question about a tab of the site too late: the tab
    // in front closes all the same, and the late one once it is asked again.
    { "ATabWhoseAnswerCameLateClosesOnTheNextPass", BrowserTree::gecko,
        R"({"tree": "gecko", "selected": 0,
            "lateAnswer": {"element": "tab2", "member": "GetRelationSet", "times": 1, "after": 6000}, "tabs": [
            {"title": "Alpha", "address": "http://news.test/Alpha.html"},
            {"title": "Beta", "address": "http://other.test/Beta.html"},
            {"title": "Gamma", "address": "http://news.test/Gamma.html"}]})",
        nullptr, std::nullopt, { QStringLiteral("Alpha"), QStringLiteral("Gamma") }, std::chrono::seconds(2) },
    // Hung from a question about a tab on: the close ends at the second late answer, with the tab
    // proven before it closed, rather than keep the application waiting for its whole time.
    { "ABrowserThatHangsEndsTheCloseAtItsSecondLateAnswer", BrowserTree::gecko,
        R"({"tree": "gecko", "selected": 0,
            "lateAnswer": {"element": "tab2", "member": "GetRelationSet", "times": 1, "after": 6000,
                "andLater": true}, "tabs": [
            {"title": "Alpha", "address": "http://news.test/Alpha.html"},
            {"title": "Beta", "address": "http://other.test/Beta.html"},
            {"title": "Gamma", "address": "http://news.test/Gamma.html"}]})",
        nullptr, std::nullopt, { QStringLiteral("Alpha") }, std::chrono::seconds(2), 2 },
};

class BrowserAccessClosing : public FakeBrowserTest<ClosingCase> { };

TEST_P(BrowserAccessClosing, ClosesOnlyTabsWhoseAddressIsProvenTheirs)
{
    const ClosingCase& c = GetParam();
    FakeBrowser browser;
    const QString started = browser.start(bus, QByteArray(c.scenario));
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const RunningApplication application = applicationOf(browser, c.tree);
    const BrowserTree tree = c.tree;
    AtSpiBrowserAccess access(Clock::system(), patientLimits(c.answerWithin));
    if (c.readFirst) {
        const BrowserAccess::Result<QString> read = access.activeTabURL(application, tree);
        ASSERT_EQ(read.value, QString::fromUtf8(c.readFirst)) << read.failure.toStdString();
    }
    if (c.personCloses) {
        ASSERT_TRUE(browser.personCloses(c.personCloses->first, c.personCloses->second));
    }

    const BrowserAccess::Result<int> closed = access.closeTabs(
        application, tree, [](const QString& address) { return QUrl(address).host() == QLatin1String("news.test"); });
    ASSERT_TRUE(closed.value) << closed.failure.toStdString();
    EXPECT_EQ(browser.closed().join(u'|').toStdString(), c.closed.join(u'|').toStdString());
    if (c.lateAnswersAtMost) {
        EXPECT_LE(browser.lateAnswers(), *c.lateAnswersAtMost)
            << "the close went on asking a browser that hangs after its second late answer";
    }
    EXPECT_EQ(*closed.value, c.closed.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, BrowserAccessClosing, ::testing::ValuesIn(closingCases),
    [](const ::testing::TestParamInfo<ClosingCase>& info) { return std::string(info.param.name); });

// One read: the address read; none: no address, and the failure holds `failure`.
struct Read {
    const char* address;
    const char* failure = nullptr;
};

struct ReadingCase {
    const char* name;
    BrowserTree tree;
    const char* scenario;
    Read first;
    // Then, in turn, what the person does (a change for the fake browser) and the next read.
    std::vector<std::pair<const char*, Read>> then = {};
};

void PrintTo(const ReadingCase& c, std::ostream* out)
{
    *out << c.name;
}

// The active tab of the front window, whichever window of the browser it is.
const ReadingCase readingCases[] = {
    // Two windows of the same bounds (as two maximised ones): the frame the browser marks active
    // is the front window's.
    { "TheFrontWindowAmongWindowsOfTheSameBounds", BrowserTree::gecko,
        R"({"tree": "gecko", "behind": {"title": "Gamma", "address": "http://other.test/Gamma.html"},
            "tabs": [{"title": "Beta", "address": "http://news.test/Beta.html"}]})",
        { "http://news.test/Beta.html" } },
    { "TheFrontChromiumWindowAmongWindowsOfTheSameBounds", BrowserTree::chromium,
        R"({"tree": "chromium", "behind": {"title": "Gamma", "address": "http://other.test/Gamma.html"},
            "tabs": [{"title": "Beta", "address": "http://news.test/Beta.html"}]})",
        { "http://news.test/Beta.html" } },
    // A frame that gives extents fitting no window.
    { "AFrontWindowWhoseExtentsFitNoWindow", BrowserTree::gecko,
        R"({"tree": "gecko", "extents": [0, 0, 640, 480],
            "tabs": [{"title": "Beta", "address": "http://news.test/Beta.html"}]})",
        { "http://news.test/Beta.html" } },
    // Two windows of the same bounds and the same title: the one marked active is read.
    { "TheWindowMarkedActiveAmongWindowsOfTheSameBoundsAndTitle", BrowserTree::chromium,
        R"({"tree": "chromium", "behind": {"title": "Beta", "address": "http://other.test/Beta.html"},
            "tabs": [{"title": "Beta", "address": "http://news.test/Beta.html"}]})",
        { "http://news.test/Beta.html" } },
    { "TheFirefoxWindowMarkedActiveAmongWindowsOfTheSameBoundsAndTitle", BrowserTree::gecko,
        R"({"tree": "gecko", "behind": {"title": "Beta", "address": "http://other.test/Beta.html"},
            "tabs": [{"title": "Beta", "address": "http://news.test/Beta.html"}]})",
        { "http://news.test/Beta.html" } },
    // No window marked active: title and bounds tell where they can; one marked active that is
    // plainly not the front window is not read.
    { "NoWindowMarkedActive", BrowserTree::chromium,
        R"({"tree": "chromium", "active": "none", "behind": {"title": "Gamma", "address": "http://other.test/Gamma.html"},
            "tabs": [{"title": "Beta", "address": "http://news.test/Beta.html"}]})",
        { "http://news.test/Beta.html" } },
    { "NoWindowMarkedActiveOfTheSameBoundsAndTitle", BrowserTree::chromium,
        R"({"tree": "chromium", "active": "none", "behind": {"title": "Beta", "address": "http://other.test/Beta.html"},
            "tabs": [{"title": "Beta", "address": "http://news.test/Beta.html"}]})",
        { nullptr, "marks none of its 2 accessible windows as the active one, and" } },
    { "AWindowMarkedActiveThatIsAnotherWindow", BrowserTree::gecko,
        R"({"tree": "gecko", "active": "behind", "behind": {"title": "Gamma", "address": "http://other.test/Gamma.html"},
            "tabs": [{"title": "Beta", "address": "http://news.test/Beta.html"}]})",
        { nullptr, "is not its front window" } },
    // Both marked active, of the same bounds and title: neither is taken for the front one.
    { "WindowsMarkedActiveOfTheSameBoundsAndTitleCannotBeTold", BrowserTree::chromium,
        R"({"tree": "chromium", "active": "both", "behind": {"title": "Beta", "address": "http://other.test/Beta.html"},
            "tabs": [{"title": "Beta", "address": "http://news.test/Beta.html"}]})",
        { nullptr, "cannot be told" } },
    // A page that publishes no address: the bar tells, while nobody edits it.
    { "TheBarOfAPageWithoutAddress", BrowserTree::chromium,
        R"({"tree": "chromium", "bar": "news.test/Beta.html", "tabs": [
            {"title": "Beta", "address": "http://news.test/Beta.html", "loaded": false}]})",
        { "http://news.test/Beta.html" } },
    { "TheBarBeingEditedOverAPageWithoutAddress", BrowserTree::chromium,
        R"({"tree": "chromium", "bar": "news.test", "editing": true, "tabs": [
            {"title": "Alpha", "address": "http://other.test/Alpha.html", "loaded": false}]})",
        { nullptr, "being edited" } },
    { "TheBarBeingEditedOverAnErrorPage", BrowserTree::chromium,
        R"({"tree": "chromium", "bar": "news.test", "editing": true, "tabs": [
            {"title": "other.test", "address": "chrome-error://chromewebdata/"}]})",
        { nullptr, "being edited" } },
    // The bar read before the person focused it (Ctrl+L) tells, while they type and after they
    // click in the page and leave what they typed there.
    { "AFocusedBarOverAPageWithoutAddressKeepsTheTabsAddress", BrowserTree::chromium,
        R"({"tree": "chromium", "tabs": [
            {"title": "Beta", "address": "http://news.test/Beta.html", "loaded": false}]})",
        { "http://news.test/Beta.html" },
        { { R"({"bar": "other.test", "editing": true})", { "http://news.test/Beta.html" } },
            { R"({"editing": false})", { "http://news.test/Beta.html" } },
            // Given up: the bar shows the tab's address again.
            { R"({"bar": null})", { "http://news.test/Beta.html" } } } },
    { "AFocusedFirefoxBarOverAPageWithoutAddressKeepsTheTabsAddress", BrowserTree::gecko,
        R"({"tree": "gecko", "tabs": [
            {"title": "Beta", "address": "http://news.test/Beta.html", "loaded": false}]})",
        { "http://news.test/Beta.html" },
        { { R"({"bar": "other.test", "editing": true})", { "http://news.test/Beta.html" } },
            { R"({"editing": false})", { "http://news.test/Beta.html" } } } },
    // Over Chromium's error page: text typed and left in the bar between two reads is not where
    // the tab is.
    { "TypedTextLeftInTheBarOverAnErrorPageIsNotTheTabsAddress", BrowserTree::chromium,
        R"({"tree": "chromium", "bar": "news.test/Down.html", "tabs": [
            {"title": "news.test", "address": "chrome-error://chromewebdata/"}]})",
        { "http://news.test/Down.html" },
        { { R"({"bar": "other.test/Typed.html"})", { "http://news.test/Down.html" } },
            { R"({"editing": true})", { "http://news.test/Down.html" } },
            { R"({"editing": false})", { "http://news.test/Down.html" } } } },
    // Another tab, another page: its address as the bar shows it.
    { "AnotherTabWithoutAddressIsReadFromTheBar", BrowserTree::chromium,
        R"({"tree": "chromium", "tabs": [
            {"title": "Alpha", "address": "http://other.test/Alpha.html", "loaded": false},
            {"title": "Beta", "address": "http://news.test/Beta.html", "loaded": false}]})",
        { "http://other.test/Alpha.html" }, { { R"({"selected": 1})", { "http://news.test/Beta.html" } } } },
    // Another tab whose address only the bar tells, the bar catching up with it a moment after the
    // window's title: what it still shows of the tab before counts until then, not after; text
    // left there once it has caught up is typed.
    { "ABarThatLagsBehindASwitchToAnErrorPageCatchesUp", BrowserTree::chromium,
        R"({"tree": "chromium", "bar": "news.test/Down.html", "tabs": [
            {"title": "news.test", "address": "chrome-error://chromewebdata/"},
            {"title": "other.test", "address": "chrome-error://chromewebdata/"}]})",
        { "http://news.test/Down.html" },
        { { R"({"selected": 1})", { "http://news.test/Down.html" } },
            { R"({"bar": "other.test/Gone.html"})", { "http://other.test/Gone.html" } },
            { R"({"bar": "other.test/Typed.html"})", { "http://other.test/Gone.html" } } } },
    { "AFirefoxBarThatLagsBehindASwitchCatchesUp", BrowserTree::gecko,
        R"({"tree": "gecko", "tabs": [
            {"title": "Alpha", "address": "http://news.test/Alpha.html", "loaded": false},
            {"title": "Links", "address": "http://other.test/Links.html", "loaded": false}]})",
        { "http://news.test/Alpha.html" },
        { { R"({"selected": 1, "bar": "http://news.test/Alpha.html"})", { "http://news.test/Alpha.html" } },
            { R"({"bar": null})", { "http://other.test/Links.html" } } } },
    // Focused before it caught up: what it shows then, and after, is typed.
    { "ALaggingBarFocusedBeforeItCaughtUpIsNotTheTabsAddress", BrowserTree::chromium,
        R"({"tree": "chromium", "bar": "news.test/Down.html", "tabs": [
            {"title": "news.test", "address": "chrome-error://chromewebdata/"},
            {"title": "other.test", "address": "chrome-error://chromewebdata/"}]})",
        { "http://news.test/Down.html" },
        { { R"({"selected": 1})", { "http://news.test/Down.html" } },
            { R"({"bar": "other.test/Typed.html", "editing": true})", { "http://news.test/Down.html" } },
            { R"({"editing": false})", { "http://news.test/Down.html" } } } },
    // Under a shield no page of Firefox says that it is shown. Another tab selected there: the
    // window's title follows at once, its bar a moment later; the tab in front is read each time,
    // at its page's address.
    { "ACoveredFirefoxWindowIsReadAtTheTabInFrontWhileItsBarLags", BrowserTree::gecko,
        R"({"tree": "gecko", "covered": true, "tabs": [
            {"title": "Alpha", "address": "http://news.test/Alpha.html"},
            {"title": "Links", "address": "http://other.test/Links.html"}]})",
        { "http://news.test/Alpha.html" },
        { { R"({"selected": 1, "bar": "http://news.test/Alpha.html"})", { "http://other.test/Links.html" } },
            { R"({"bar": null})", { "http://other.test/Links.html" } } } },
    // The page's own address decides, whatever the bar holds.
    { "ThePageOverTheBarBeingEdited", BrowserTree::chromium,
        R"({"tree": "chromium", "bar": "news.test", "editing": true, "tabs": [
            {"title": "Alpha", "address": "http://other.test/Alpha.html"}]})",
        { "http://other.test/Alpha.html" } },
};

class BrowserAccessReading : public FakeBrowserTest<ReadingCase> { };

void expectRead(const BrowserAccess::Result<QString>& read, const Read& expected)
{
    if (expected.address) {
        EXPECT_EQ(read.value.value_or(QStringLiteral("(none)")).toStdString(), std::string(expected.address))
            << read.failure.toStdString();
    } else {
        EXPECT_FALSE(read.value) << read.value.value_or(QString()).toStdString();
        EXPECT_TRUE(read.failure.contains(QLatin1String(expected.failure))) << read.failure.toStdString();
    }
}

TEST_P(BrowserAccessReading, ReadsTheActiveTabOfTheFrontWindow)
{
    const ReadingCase& c = GetParam();
    FakeBrowser browser;
    const QString started = browser.start(bus, QByteArray(c.scenario));
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const RunningApplication application = applicationOf(browser, c.tree);
    // Each read a few seconds after the one before: none is an answer kept from the last.
    ManualClock clock { Clock::TimePoint {} + std::chrono::hours(1) };
    AtSpiBrowserAccess access(clock, patientLimits());

    expectRead(access.activeTabURL(application, c.tree), c.first);
    for (const auto& [change, expected] : c.then) {
        SCOPED_TRACE(change);
        ASSERT_TRUE(browser.tell(QByteArray(change)));
        clock.advance(std::chrono::seconds(5));
        expectRead(access.activeTabURL(application, c.tree), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BrowserAccessReading, ::testing::ValuesIn(readingCases),
    [](const ::testing::TestParamInfo<ReadingCase>& info) { return std::string(info.param.name); });

struct FrontPageCase {
    const char* name;
    const char* tree;
};

void PrintTo(const FrontPageCase& c, std::ostream* out)
{
    *out << c.name;
}

const FrontPageCase frontPageCases[] = {
    { "Firefox", "gecko" },
    { "Chromium", "chromium" },
};

// A browser that answers late: one late answer, under load, costs the rest of its tick, and the
// next tick reads the browser again; one that hangs costs a time-out on two ticks in a row, then
// is left alone for the quiet period. The time-outs are real (a stopped browser); the ticks are a
// second apart on a clock of the test's own.
class BrowserAccessLateness : public FakeBrowserTest<int> {
protected:
    // Time-outs short enough to wait for, long enough for a fake browser that answers to answer.
    static AtSpiBrowserAccess::Limits limits()
    {
        AtSpiBrowserAccess::Limits limits = AtSpiBrowserAccess::defaultLimits;
        limits.callTimeout = std::chrono::seconds(3);
        limits.searchTimeout = std::chrono::seconds(3);
        return limits;
    }

    ManualClock clock { Clock::TimePoint {} + std::chrono::hours(1) };
};

TEST_F(BrowserAccessLateness, OneLateAnswerDoesNotHideTheBrowserAtTheNextTick)
{
    FakeBrowser browser;
    const QString started = browser.start(
        bus, R"({"tree": "chromium", "tabs": [{"title": "Beta", "address": "http://news.test/Beta.html"}]})");
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const RunningApplication application = applicationOf(browser, BrowserTree::chromium);
    AtSpiBrowserAccess access(clock, limits());
    const BrowserAccess::Result<QString> first = access.activeTabURL(application, BrowserTree::chromium);
    ASSERT_EQ(first.value.value_or(QStringLiteral("(none)")).toStdString(), "http://news.test/Beta.html")
        << first.failure.toStdString();

    // A window it has not met yet (here: all forgotten), while the browser is too busy to answer:
    // it does not answer, which is not a window missing from its tree.
    access.forgetFound();
    browser.pause();
    clock.advance(std::chrono::seconds(1));
    const BrowserAccess::Result<QString> late = access.activeTabURL(application, BrowserTree::chromium);
    browser.resume();
    EXPECT_FALSE(late.value) << late.value.value_or(QString()).toStdString();
    EXPECT_TRUE(late.failure.contains(QLatin1String("does not answer"))) << late.failure.toStdString();

    clock.advance(std::chrono::seconds(1));
    const BrowserAccess::Result<QString> next = access.activeTabURL(application, BrowserTree::chromium);
    EXPECT_EQ(next.value.value_or(QStringLiteral("(none)")).toStdString(), "http://news.test/Beta.html")
        << next.failure.toStdString();
}

TEST_F(BrowserAccessLateness, AHangingBrowserCostsOneTimeOutOnTwoTicksThenIsLeftAloneForTheQuietPeriod)
{
    FakeBrowser browser;
    const QString started = browser.start(
        bus, R"({"tree": "gecko", "log": true, "tabs": [{"title": "Beta", "address": "http://news.test/Beta.html"}]})");
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const RunningApplication application = applicationOf(browser, BrowserTree::gecko);
    AtSpiBrowserAccess access(clock, limits());
    const BrowserAccess::Result<QString> first = access.activeTabURL(application, BrowserTree::gecko);
    ASSERT_EQ(first.value.value_or(QStringLiteral("(none)")).toStdString(), "http://news.test/Beta.html")
        << first.failure.toStdString();
    browser.mark(QStringLiteral("hang"));

    // Each tick asks what the engine's checks ask: the address, then the tabs' titles; a mark
    // after each tells the browser's log which questions came when.
    browser.pause();
    constexpr int ticks = 8;
    for (int tick = 1; tick <= ticks; ++tick) {
        clock.advance(std::chrono::seconds(1));
        const BrowserAccess::Result<QString> address = access.activeTabURL(application, BrowserTree::gecko);
        EXPECT_TRUE(address.failure.contains(QLatin1String("does not answer"))) << address.failure.toStdString();
        browser.mark(QStringLiteral("address%1").arg(tick));
        const BrowserAccess::Result<QStringList> titles = access.tabTitles(application, BrowserTree::gecko);
        EXPECT_FALSE(titles.value);
        browser.mark(QStringLiteral("titles%1").arg(tick));
    }
    browser.resume();
    browser.mark(QStringLiteral("end"));
    const std::optional<QList<QByteArray>> lines = browser.linesUntilMark(QStringLiteral("end"));
    ASSERT_TRUE(lines) << "the browser did not take the marks";

    // How many questions each tick's address and titles asked: those taken before each mark, after
    // the one before it.
    QHash<QString, int> questions;
    bool hung = false;
    int count = 0;
    for (const QByteArray& line : *lines) {
        if (!line.startsWith("asked Mark ")) {
            count += line.startsWith("asked ") ? 1 : 0;
            continue;
        }
        const QString mark = QString::fromUtf8(line).section(u'/', -1);
        if (hung) {
            questions.insert(mark, count);
        }
        hung = hung || mark == QLatin1String("hang");
        count = 0;
    }
    // The ticks in which the browser was asked anything, and those in which the titles were asked
    // for after the address had timed out.
    QStringList asked;
    QStringList askedAfterATimeOut;
    for (int tick = 1; tick <= ticks; ++tick) {
        const int address = questions.value(QStringLiteral("address%1").arg(tick));
        const int titles = questions.value(QStringLiteral("titles%1").arg(tick));
        if (address + titles > 0) {
            asked.append(QString::number(tick));
        }
        if (address > 0 && titles > 0) {
            askedAfterATimeOut.append(QString::number(tick));
        }
    }
    // The first tick's time-out costs that tick only; the second one in a row leaves the browser
    // alone for the quiet period (5 s), after which it is asked again.
    EXPECT_EQ(asked.join(u' ').toStdString(), "1 2 7");
    EXPECT_TRUE(askedAfterATimeOut.isEmpty()) << askedAfterATimeOut.join(u' ').toStdString();
}

// A window found without a page shown is not searched again at once, unless its name changes: a
// window that comes to show a page is named after it.
class BrowserAccessNoPage : public FakeBrowserTest<FrontPageCase> { };

TEST_P(BrowserAccessNoPage, AWindowThatComesToShowAPageIsReadAtTheNextTick)
{
    FakeBrowser browser;
    // No tab selected yet: the window shows no page. The person is typing in the address bar, so
    // only the page can tell where the tab is.
    const QString started = browser.start(bus,
        QStringLiteral(R"({"tree": "%1", "selected": -1, "editing": true, "tabs": [
            {"title": "Beta", "address": "http://news.test/Beta.html"}]})")
            .arg(QLatin1String(GetParam().tree))
            .toUtf8());
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const BrowserTree tree
        = QLatin1String(GetParam().tree) == QLatin1String("gecko") ? BrowserTree::gecko : BrowserTree::chromium;
    const RunningApplication application = applicationOf(browser, tree);
    ManualClock clock { Clock::TimePoint {} + std::chrono::hours(1) };
    AtSpiBrowserAccess access(clock, patientLimits());
    const BrowserAccess::Result<QString> before = access.activeTabURL(application, tree);
    ASSERT_FALSE(before.value) << before.value->toStdString();

    ASSERT_TRUE(browser.personSelects(0));
    clock.advance(std::chrono::seconds(1));
    const BrowserAccess::Result<QString> after = access.activeTabURL(application, tree);
    EXPECT_EQ(after.value.value_or(QStringLiteral("(none)")).toStdString(), "http://news.test/Beta.html")
        << after.failure.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, BrowserAccessNoPage, ::testing::ValuesIn(frontPageCases),
    [](const ::testing::TestParamInfo<FrontPageCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qst
