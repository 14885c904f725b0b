// The browser access reads the active tab of the browser's front window, from its page, and from
// its address bar only while nobody edits it, against a fake browser.

#include "FakeBrowserTest.h"

#include "QSTShared/ManualClock.h"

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
    // A page that publishes no address, and then another one in its place under the same title: the
    // bar, which follows, is where the tab is.
    { "AnotherPageWithoutAddressUnderTheSameTitleIsReadFromTheBar", BrowserTree::chromium,
        R"({"tree": "chromium", "tabs": [
            {"title": "Beta", "address": "http://news.test/Beta.html", "loaded": false}]})",
        { "http://news.test/Beta.html" },
        { { R"({"navigate": {"address": "http://other.test/Beta.html", "loaded": false}})",
            { "http://other.test/Beta.html" } } } },
    { "AnotherFirefoxPageWithoutAddressUnderTheSameTitleIsReadFromTheBar", BrowserTree::gecko,
        R"({"tree": "gecko", "tabs": [
            {"title": "Beta", "address": "http://news.test/Beta.html", "loaded": false}]})",
        { "http://news.test/Beta.html" },
        { { R"({"navigate": {"address": "http://other.test/Beta.html", "loaded": false}})",
            { "http://other.test/Beta.html" } } } },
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
    // Each read in a tick of its own, a few seconds after the one before: none is an answer kept
    // from the last.
    ManualClock clock { Clock::TimePoint {} + std::chrono::hours(1) };
    AtSpiBrowserAccess access(clock, patientLimits());

    access.beginTick();
    expectRead(access.activeTabURL(application, c.tree), c.first);
    for (const auto& [change, expected] : c.then) {
        SCOPED_TRACE(change);
        ASSERT_TRUE(browser.tell(QByteArray(change)));
        clock.advance(std::chrono::seconds(5));
        access.beginTick();
        expectRead(access.activeTabURL(application, c.tree), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BrowserAccessReading, ::testing::ValuesIn(readingCases),
    [](const ::testing::TestParamInfo<ReadingCase>& info) { return std::string(info.param.name); });

struct TreeCase {
    const char* name;
    const char* tree;
};

void PrintTo(const TreeCase& c, std::ostream* out)
{
    *out << c.name;
}

const TreeCase treeCases[] = {
    { "Firefox", "gecko" },
    { "Chromium", "chromium" },
};

// A window found without a page shown is not searched again at once, unless its name changes: a
// window that comes to show a page is named after it.
class BrowserAccessNoPage : public FakeBrowserTest<TreeCase> { };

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
    access.beginTick();
    const BrowserAccess::Result<QString> before = access.activeTabURL(application, tree);
    ASSERT_FALSE(before.value) << before.value->toStdString();

    ASSERT_TRUE(browser.personSelects(0));
    clock.advance(std::chrono::seconds(1));
    access.beginTick();
    const BrowserAccess::Result<QString> after = access.activeTabURL(application, tree);
    EXPECT_EQ(after.value.value_or(QStringLiteral("(none)")).toStdString(), "http://news.test/Beta.html")
        << after.failure.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, BrowserAccessNoPage, ::testing::ValuesIn(treeCases),
    [](const ::testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qst
