// The text of the page in front holds the documents of its frames, at any depth, as the engine
// reads a window: against a fake browser (qst_fake_browser) on a session bus of the test's own,
// which the reader takes for the accessibility bus, and which says nothing of its lists.

#include "atspi/FakeBrowser.h"
#include "FakeWorkspace.h"
#include "PrivateKeyring.h"

#include "QSTPlatform/linux/AtSpiAccessibilityReader.h"
#include "QSTShared/ManualClock.h"
#include "Quellstay/Engine/Checks/TickContext.h"
#include "Quellstay/Engine/Text/AccessibilityTextCollector.h"
#include "Quellstay/Engine/Text/CollectedText.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

namespace qst {
namespace {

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

class FrameText : public ::testing::TestWithParam<FrameCase> {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X server (scripts/test starts Xvfb)";
        }
        const QString started = bus.start();
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        // The reader reaches the fake browser as it reaches the desktop's accessibility bus.
        saved = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
        qputenv("AT_SPI_BUS_ADDRESS", bus.address().toUtf8());
    }

    void TearDown() override
    {
        if (saved.isEmpty()) {
            qunsetenv("AT_SPI_BUS_ADDRESS");
        } else {
            qputenv("AT_SPI_BUS_ADDRESS", saved.toUtf8());
        }
    }

    // Starts the browser on `scenario` and the reader on it; empty, else why not.
    QString start(const QByteArray& scenario)
    {
        const QString started = browser.start(bus, scenario);
        if (!started.isEmpty()) {
            return started;
        }
        if (reader.applicationElement(browser.pid()).server.isEmpty()) {
            return QStringLiteral("the reader does not find the browser");
        }
        // The change events are relied on from now on: what was read is kept while none comes.
        clock.advance(std::chrono::seconds(10));
        return {};
    }

    // The text of the browser's front window as a tick of the engine gathers it, in a period of
    // its own.
    CollectedText windowText()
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

    test::PrivateSessionBus bus;
    QString saved;
    test::FakeBrowser browser;
    ManualClock clock { Clock::TimePoint {} + std::chrono::hours(1) };
    const AtSpiAccessibilityReader::Limits patient { test::kHangBound, test::kHangBound, std::chrono::seconds(1) };
    AtSpiAccessibilityReader reader { clock, patient };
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
        const CollectedText before = windowText();
        ASSERT_FALSE(before.text().contains(QLatin1String("Frame words."))) << before.text().toStdString();
        ASSERT_TRUE(browser.tell(R"({"attach": 0})"));
    }

    const CollectedText text = windowText();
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
