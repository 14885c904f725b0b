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

// A browser that answers late: a late answer costs the rest of its tick, and the browser is asked
// again once it answers the one question it was then asked without waiting; one that hangs costs
// one time-out and then nothing. The time-outs are real (a stopped browser); the ticks are those
// the test begins.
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

    // Whether a later tick reads `expected` as the active tab's address, once the browser answers.
    static ::testing::AssertionResult readAgain(
        AtSpiBrowserAccess& access, const RunningApplication& application, BrowserTree tree, const char* expected)
    {
        BrowserAccess::Result<QString> read;
        if (test::waitUntil([&] {
                access.beginTick();
                read = access.activeTabURL(application, tree);
                return read.value == QLatin1String(expected);
            })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "never read again: " << read.failure.toStdString();
    }

    ManualClock clock { Clock::TimePoint {} + std::chrono::hours(1) };
};

TEST_F(BrowserAccessLateness, ABrowserBusyForAMomentSaysItDoesNotAnswerAndIsReadOnceItAnswers)
{
    FakeBrowser browser;
    const QString started = browser.start(
        bus, R"({"tree": "chromium", "tabs": [{"title": "Beta", "address": "http://news.test/Beta.html"}]})");
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const RunningApplication application = applicationOf(browser, BrowserTree::chromium);
    AtSpiBrowserAccess access(clock, limits());
    access.beginTick();
    const BrowserAccess::Result<QString> first = access.activeTabURL(application, BrowserTree::chromium);
    ASSERT_EQ(first.value.value_or(QStringLiteral("(none)")).toStdString(), "http://news.test/Beta.html")
        << first.failure.toStdString();

    // A window it has not met yet (here: all forgotten), while the browser is too busy to answer:
    // it does not answer, which is not a window missing from its tree.
    access.forgetFound();
    browser.pause();
    access.beginTick();
    const BrowserAccess::Result<QString> late = access.activeTabURL(application, BrowserTree::chromium);
    browser.resume();
    EXPECT_FALSE(late.value) << late.value.value_or(QString()).toStdString();
    EXPECT_TRUE(late.failure.contains(QLatin1String("does not answer"))) << late.failure.toStdString();

    EXPECT_TRUE(readAgain(access, application, BrowserTree::chromium, "http://news.test/Beta.html"));
}

TEST_F(BrowserAccessLateness, AHangingBrowserCostsOneTimeOutAndIsReadAgainOnceItAnswers)
{
    FakeBrowser browser;
    const QString started = browser.start(
        bus, R"({"tree": "gecko", "log": true, "tabs": [{"title": "Beta", "address": "http://news.test/Beta.html"}]})");
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const RunningApplication application = applicationOf(browser, BrowserTree::gecko);
    AtSpiBrowserAccess access(clock, limits());
    access.beginTick();
    const BrowserAccess::Result<QString> first = access.activeTabURL(application, BrowserTree::gecko);
    ASSERT_EQ(first.value.value_or(QStringLiteral("(none)")).toStdString(), "http://news.test/Beta.html")
        << first.failure.toStdString();
    browser.mark(QStringLiteral("hang"));

    // Each tick asks what the engine's checks ask: the address, then the tabs' titles; a mark
    // after each tells the browser's log which questions came when.
    browser.pause();
    constexpr int ticks = 8;
    for (int tick = 1; tick <= ticks; ++tick) {
        access.beginTick();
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

    // The questions each tick's address and titles asked, those taken before each mark after the
    // one before it: the probe (the state of the application's root, asked without waiting) apart.
    const QByteArray probe = "asked GetState /org/a11y/atspi/accessible/root";
    QHash<QString, int> questions;
    int probes = 0;
    bool hung = false;
    int count = 0;
    for (const QByteArray& line : *lines) {
        if (!line.startsWith("asked Mark ")) {
            probes += hung && line == probe ? 1 : 0;
            count += line.startsWith("asked ") && line != probe ? 1 : 0;
            continue;
        }
        const QString mark = QString::fromUtf8(line).section(u'/', -1);
        if (hung) {
            questions.insert(mark, count);
        }
        hung = hung || mark == QLatin1String("hang");
        count = 0;
    }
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
    // The first tick's time-out costs that tick; the ticks after it ask nothing but a probe, one at
    // a time, while the probes go unanswered.
    EXPECT_EQ(asked.join(u' ').toStdString(), "1");
    EXPECT_TRUE(askedAfterATimeOut.isEmpty()) << askedAfterATimeOut.join(u' ').toStdString();
    EXPECT_GE(probes, 1);
    EXPECT_LE(probes, ticks);

    EXPECT_TRUE(readAgain(access, application, BrowserTree::gecko, "http://news.test/Beta.html"));
}

} // namespace
} // namespace qst
