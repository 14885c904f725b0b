// The text of a browser's window as the engine reads it, against a browser's tree that answers as a
// real browser does at its worst moments: a fake browser (qst_fake_browser) on a session bus of the
// test's own, which the reader takes for the accessibility bus.

#include "Async.h"
#include "FakeBrowserTest.h"

#include "QSTPlatform/linux/AtSpiAccessibilityReader.h"
#include "QSTShared/ManualClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

namespace qst {
namespace {

using test::FakeBrowser;
using test::FakeBrowserTest;

struct ClosedTabCase {
    const char* name;
    const char* tree;
    // How the closed tab and its page stay listed: "defunct" or "gone".
    const char* listed;
};

void PrintTo(const ClosedTabCase& c, std::ostream* out)
{
    *out << c.name;
}

// A tab that closed, and its page, still listed where they were: saying that they are defunct, or
// gone (as a list kept from before the close holds them).
const ClosedTabCase closedTabCases[] = {
    { "FirefoxsDefunctTabAndPage", "gecko", "defunct" },
    { "ChromiumsDefunctTabAndPage", "chromium", "defunct" },
    { "FirefoxsGoneTabAndPage", "gecko", "gone" },
    { "ChromiumsGoneTabAndPage", "chromium", "gone" },
};

// The texts and names of `element` and of everything under it, as a walk of the window's text
// reads them.
QStringList namesUnder(AccessibilityReader& reader, const AccessibilityElement& element)
{
    QStringList names;
    for (const AccessibilityResult<QString>& read : { reader.value(element), reader.title(element) }) {
        if (read.get() && !read.get()->isEmpty()) {
            names.append(*read.get());
        }
    }
    const AccessibilityResult<QList<AccessibilityElement>> children = reader.children(element);
    if (children.get()) {
        for (const AccessibilityElement& child : *children.get()) {
            names += namesUnder(reader, child);
        }
    }
    return names;
}

// The window text of a fake browser, read as the engine reads it, by a reader that keeps what it
// read from one period to the next as long as no event says that it changed (this browser says
// only that its window's name changed, and nothing of its lists).
template <typename Case> class FakeBrowserText : public FakeBrowserTest<Case> {
protected:
    // Starts the browser on `scenario` and the reader on it; empty, else why not.
    QString start(const QByteArray& scenario)
    {
        const QString started = browser.start(this->bus, scenario);
        if (!started.isEmpty()) {
            return started;
        }
        if (reader.applicationElement(browser.pid()).server.isEmpty()) {
            return QStringLiteral("the reader does not find the browser");
        }
        // The change events are relied on from now on.
        clock.advance(std::chrono::seconds(10));
        return {};
    }

    // The text of the browser's windows, in a period of its own.
    QString windowText()
    {
        clock.advance(patient.budgetPeriod);
        const AccessibilityElement application = reader.applicationElement(browser.pid());
        const AccessibilityResult<QList<AccessibilityElement>> windows = reader.windows(application);
        QStringList names;
        for (const AccessibilityElement& window : windows.get() ? *windows.get() : QList<AccessibilityElement>()) {
            names += namesUnder(reader, window);
        }
        return names.join(u'|');
    }

    // Waits until the window is named after the tab `title`, as the browser says once it shows it.
    bool waitUntilWindowShows(const QString& title)
    {
        return test::waitUntil([&] {
            const AccessibilityResult<QList<AccessibilityElement>> windows
                = reader.windows(reader.applicationElement(browser.pid()));
            if (!windows.get() || windows.get()->isEmpty()) {
                return false;
            }
            const AccessibilityResult<QString> name = reader.title(windows.get()->constFirst());
            return name.get() && name.get()->startsWith(title);
        });
    }

    FakeBrowser browser;
    ManualClock clock { Clock::TimePoint {} + std::chrono::hours(1) };
    const AtSpiAccessibilityReader::Limits patient { test::kHangBound, test::kHangBound, std::chrono::seconds(1) };
    AtSpiAccessibilityReader reader { clock, patient };
};

class ClosedTabText : public FakeBrowserText<ClosedTabCase> { };

// The words of a tab that has closed are off the screen: the window's text no longer holds them,
// whatever its lists still hold.
TEST_P(ClosedTabText, TheWordsOfAClosedTabAreNotReadFromItsWindow)
{
    const QString started = start(QStringLiteral(R"({"tree": "%1", "closedListed": "%2", "tabs": [
        {"title": "Xyzzy words", "address": "http://plain.test/Word.html"},
        {"title": "Links", "address": "http://other.test/Links.html"}]})")
                                      .arg(QLatin1String(GetParam().tree), QLatin1String(GetParam().listed))
                                      .toUtf8());
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const QString before = windowText();
    ASSERT_TRUE(before.contains(QLatin1String("Xyzzy words"))) << before.toStdString();

    ASSERT_TRUE(browser.personCloses(0, "Xyzzy words"));
    ASSERT_TRUE(waitUntilWindowShows(QStringLiteral("Links")));
    const QString after = windowText();
    EXPECT_FALSE(after.contains(QLatin1String("Xyzzy"))) << after.toStdString();
    EXPECT_TRUE(after.contains(QLatin1String("Links"))) << after.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedTabText, ::testing::ValuesIn(closedTabCases),
    [](const ::testing::TestParamInfo<ClosedTabCase>& info) { return std::string(info.param.name); });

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

class FrontPageText : public FakeBrowserText<FrontPageCase> { };

// The window's text is that of the page in front, as the browser shows it now: the words of a tab
// behind it are not on the screen, and another tab's page brought to the front is read at once,
// though the browser says nothing of its lists (Chromium lists only the front tab's page and swaps
// it silently).
TEST_P(FrontPageText, TheWindowsTextIsThatOfThePageInFrontNow)
{
    const QString started = start(QStringLiteral(R"({"tree": "%1", "tabs": [
        {"title": "Alpha", "address": "http://news.test/Alpha.html", "text": "News of the day."},
        {"title": "Word", "address": "http://plain.test/Word.html", "text": "Here stands xyzzytrigger."}]})")
                                      .arg(QLatin1String(GetParam().tree))
                                      .toUtf8());
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    struct Step {
        // The tab the person selects, if any, and its title.
        std::optional<int> selected;
        const char* title;
        // What the window's text holds, and what it does not.
        const char* shown;
        const char* hidden;
    };
    const Step steps[] = {
        { std::nullopt, "Alpha", "News of the day.", "xyzzytrigger" },
        { 1, "Word", "xyzzytrigger", "News of the day." },
        { 0, "Alpha", "News of the day.", "xyzzytrigger" },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.title);
        if (step.selected) {
            ASSERT_TRUE(browser.personSelects(*step.selected));
            ASSERT_TRUE(waitUntilWindowShows(QLatin1String(step.title)));
        }
        const QString text = windowText();
        EXPECT_TRUE(text.contains(QLatin1String(step.shown))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String(step.hidden))) << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FrontPageText, ::testing::ValuesIn(frontPageCases),
    [](const ::testing::TestParamInfo<FrontPageCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qst
