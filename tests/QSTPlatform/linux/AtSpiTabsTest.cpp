// What the browser access asks of a window's tabs, against a fake browser that logs every question
// it is asked.

#include "FakeBrowserTest.h"

#include "QSTShared/ManualClock.h"

#include <QSet>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace qst {
namespace {

using test::FakeBrowser;
using test::FakeBrowserTest;

class BrowserAccessTabs : public FakeBrowserTest<int> { };

// Under a shield Firefox says that none of its pages is shown: the tab in front is its selected tab,
// which a read finds without asking every tab for its title and states (that costs a request per
// tab, asked for the other tabs' titles at most once a titles' lifetime).
TEST_F(BrowserAccessTabs, ACoveredFirefoxWindowIsReadWithoutAskingEveryTab)
{
    QString tabs;
    for (int i = 0; i < 12; ++i) {
        tabs += QStringLiteral(R"(%1{"title": "Page %2", "address": "http://site%2.test/"})")
                    .arg(i > 0 ? QStringLiteral(",") : QString())
                    .arg(i);
    }
    FakeBrowser browser;
    const QString started = browser.start(bus,
        QStringLiteral(R"({"tree": "gecko", "covered": true, "selected": 5, "log": true, "tabs": [%1]})")
            .arg(tabs)
            .toUtf8());
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const RunningApplication application = applicationOf(browser, BrowserTree::gecko);
    ManualClock clock { Clock::TimePoint {} + std::chrono::hours(1) };
    AtSpiBrowserAccess access(clock, patientLimits());

    // The second read, a tick after the first, within the other tabs' titles' lifetime.
    for (const char* mark : { "first", "second" }) {
        access.beginTick();
        const BrowserAccess::Result<QString> read = access.activeTabURL(application, BrowserTree::gecko);
        ASSERT_EQ(read.value.value_or(QStringLiteral("(none)")).toStdString(), "http://site5.test/")
            << read.failure.toStdString();
        browser.mark(QString::fromLatin1(mark));
        clock.advance(std::chrono::seconds(1));
    }
    const std::optional<QList<QByteArray>> lines = browser.linesUntilMark(QStringLiteral("second"));
    ASSERT_TRUE(lines) << "the browser did not take the marks";
    QSet<QByteArray> asked;
    bool second = false;
    for (const QByteArray& line : *lines) {
        second = second || line.endsWith("/first");
        // "asked <member> <path>"
        const QByteArray path = line.split(' ').value(2);
        if (second && path.startsWith("/org/a11y/atspi/accessible/tab")
            && path != "/org/a11y/atspi/accessible/tablist") {
            asked.insert(path);
        }
    }
    EXPECT_EQ(
        QList<QByteArray>(asked.cbegin(), asked.cend()).join(' ').toStdString(), "/org/a11y/atspi/accessible/tab5");
}

} // namespace
} // namespace qst
