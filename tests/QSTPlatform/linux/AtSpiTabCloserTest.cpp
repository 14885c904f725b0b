// The browser access closes a tab only on an address proven to be that tab's, against a fake
// browser that answers as a real browser does at its worst moments.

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
    // Under a shield, the selected tab of the site is not proven its own (no page says that it is
    // shown, no relation): the window is left as it is, also when the search for its tabs does not
    // answer in time when a window of one page is looked for (a window is closed only on a whole
    // listing of its tabs: none at all, or one).
    { "AWindowWhoseTabsDidNotAnswerIsNotClosed", BrowserTree::gecko,
        R"({"tree": "gecko", "covered": true, "selected": 0,
            "lateAnswer": {"element": "tablist", "member": "GetMatches", "times": 4, "after": 6000}, "tabs": [
            {"title": "Alpha", "address": "http://news.test/Alpha.html", "related": false},
            {"title": "Beta", "address": "http://other.test/Beta.html"}]})",
        nullptr, std::nullopt, {}, std::chrono::seconds(2) },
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
        application, tree, [](const QString& address) { return QUrl(address).host() == QLatin1String("news.test"); },
        std::nullopt);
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

} // namespace
} // namespace qst
