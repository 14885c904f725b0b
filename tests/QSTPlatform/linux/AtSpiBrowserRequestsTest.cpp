// The browser access asks a browser that answers late no more than a tick can afford, against a
// fake browser.

#include "FakeBrowserTest.h"

#include "QSTShared/ManualClock.h"

#include <QHash>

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

} // namespace
} // namespace qst
