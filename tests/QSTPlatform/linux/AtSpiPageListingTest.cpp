// Which of the tabs, pages and frames a browser lists the reader reads: the text of the page in
// front holds the documents of its frames, at any depth, as the engine reads a window. Against a
// fake browser (qst_fake_browser) on a session bus of the test's own, which the reader takes for
// the accessibility bus, and which says nothing of its lists.

#include "atspi/FakeBrowser.h"
#include "FakeBrowserTest.h"
#include "FakeWorkspace.h"

#include "QSTPlatform/linux/AtSpiAccessibilityReader.h"
#include "QSTShared/ManualClock.h"
#include "Quellstay/Engine/Checks/TickContext.h"
#include "Quellstay/Engine/Text/AccessibilityTextCollector.h"
#include "Quellstay/Engine/Text/CollectedText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

namespace qst {
namespace {

using test::FakeBrowser;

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
template <typename Case> class FakeBrowserText : public test::FakeBrowserTest<Case> {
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

// A browser of each shape.
struct BrowserShape {
    const char* name;
    const char* tree;
};

void PrintTo(const BrowserShape& c, std::ostream* out)
{
    *out << c.name;
}

const BrowserShape browserShapes[] = {
    { "Firefox", "gecko" },
    { "Chromium", "chromium" },
};

class FrontPageText : public FakeBrowserText<BrowserShape> { };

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

INSTANTIATE_TEST_SUITE_P(Cases, FrontPageText, ::testing::ValuesIn(browserShapes),
    [](const ::testing::TestParamInfo<BrowserShape>& info) { return std::string(info.param.name); });

struct FrameCase {
    const char* name;
    const char* tree;
    // The frames hold their documents only once the page has loaded: a frame read before that
    // (Firefox lists a new tab's frame, and a page's, empty until then).
    bool filledLater;
    // The frames' documents say that they are shown.
    bool framesSayShown;
};

void PrintTo(const FrameCase& c, std::ostream* out)
{
    *out << c.name;
}

const FrameCase frameCases[] = {
    { "FirefoxsFramesFilledAfterTheyWereRead", "gecko", true, true },
    { "ChromiumsFramesFilledAfterTheyWereRead", "chromium", true, true },
    { "FirefoxsFrameDocumentsSayingTheyAreNotShown", "gecko", false, false },
    { "ChromiumsFrameDocumentsSayingTheyAreNotShown", "chromium", false, false },
};

class FrameText : public FakeBrowserText<FrameCase> {
protected:
    // The text of the browser's front window as a tick of the engine gathers it, pages marked, in a
    // period of its own.
    CollectedText collectedText()
    {
        clock.advance(patient.budgetPeriod);
        CollectedText text;
        const AccessibilityResult<QList<AccessibilityElement>> windows
            = reader.windows(reader.applicationElement(browser.pid()));
        if (windows.get() && !windows.get()->isEmpty()) {
            collector.collectText(windows.get()->constLast(), text, TickContext::keywordElementsLimit);
        }
        return text;
    }

    test::FakeWorkspace workspace;
    AccessibilityTextCollector collector { reader, workspace };
};

// The words of a page's frames, one deep and two deep, are read with the page and as the page's,
// under its address, whatever the frames' documents say of themselves and however late they come;
// those of a tab behind it, frames and all, are not.
TEST_P(FrameText, TheFramesOfThePageInFrontArePartOfItsText)
{
    const FrameCase& c = GetParam();
    const QString started = start(QStringLiteral(R"({"tree": "%1", "tabs": [
        {"title": "Reading room", "address": "http://garden.test/Room.html", "text": "Room words.",
            "attached": %2, "frames": [{"address": "http://garden.test/Frame.html", "text": "Frame words.",
                "showing": %3, "frames": [{"address": "http://cdn.test/Deep.html", "text": "Deep words.",
                    "showing": %3}]}]},
        {"title": "Behind", "address": "http://other.test/Behind.html", "text": "Behind words.",
            "frames": [{"address": "http://other.test/BehindFrame.html", "text": "Behind frame words."}]}]})")
                                      .arg(QLatin1String(c.tree), QLatin1String(c.filledLater ? "false" : "true"),
                                          QLatin1String(c.framesSayShown ? "true" : "false"))
                                      .toUtf8());
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    if (c.filledLater) {
        const CollectedText before = collectedText();
        ASSERT_FALSE(before.text().contains(QLatin1String("Frame words."))) << before.text().toStdString();
        ASSERT_TRUE(browser.tell(R"({"attach": 0})"));
    }

    const CollectedText text = collectedText();
    ASSERT_EQ(text.pages().size(), 1u) << text.text().toStdString();
    const CollectedText::Page& page = text.pages().front();
    EXPECT_EQ(page.address, QStringLiteral("http://garden.test/Room.html"));
    const QString pageText = text.pageText(page).toString();
    for (const char* words : { "Room words.", "Frame words.", "Deep words." }) {
        EXPECT_TRUE(pageText.contains(QLatin1String(words))) << words << " not in " << text.text().toStdString();
    }
    EXPECT_FALSE(text.text().contains(QLatin1String("Behind words."))) << text.text().toStdString();
    EXPECT_FALSE(text.text().contains(QLatin1String("Behind frame words."))) << text.text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameText, ::testing::ValuesIn(frameCases),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qst
