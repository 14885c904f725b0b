// The engine's ticks against a browser that answers late on its first reads, as a browser just
// started on a busy machine does: the fake browser of tests/support/atspi, in front on the X
// server, its tree served on a session bus of the test's own, which the engine takes for the
// accessibility bus.

#include "atspi/FakeBrowser.h"
#include "browsers/BrowserInFront.h"
#include "EngineEndToEndFixture.h"
#include "PrivateKeyring.h"

#include "QSTPlatform/linux/AtSpiAccessibilityReader.h"
#include "QSTShared/ManualClock.h"

#include <chrono>
#include <iostream>
#include <optional>

namespace qst {
namespace {

class SlowBrowserEndToEnd : public test::EngineEndToEnd {
protected:
    void SetUp() override
    {
        test::EngineEndToEnd::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        const QString started = bus.start();
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        // The engine reaches the fake browser as it reaches the desktop's accessibility bus.
        savedBus = qgetenv("AT_SPI_BUS_ADDRESS");
        qputenv("AT_SPI_BUS_ADDRESS", bus.address().toUtf8());
        // The fake browser as Firefox ESR: its desktop entry names its window.
        writeDesktopEntry(QStringLiteral("firefox-esr"),
            "[Desktop Entry]\nType=Application\nName=Firefox ESR\nExec=" QST_FAKE_BROWSER
            "\nStartupWMClass=qst_fake_browser\n");
    }

    void TearDown() override
    {
        engine.reset();
        reader.reset();
        browser.reset();
        restore("AT_SPI_BUS_ADDRESS", savedBus);
        test::EngineEndToEnd::TearDown();
    }

    test::PrivateSessionBus bus;
    QByteArray savedBus;
    std::optional<test::FakeBrowser> browser;
    std::optional<AtSpiAccessibilityReader> reader;
    // The engine's time stands still: the minute never turns under the test.
    ManualClock clock { Clock::system().now() };
};

// The page's address holds a trigger word, its text none: only the browser's answers about its tab
// tell it. The browser answers late at the engine's first two ticks (late again at the second, as a
// browser that hangs would be), then in time: within a few ticks the page is shielded.
TEST_F(SlowBrowserEndToEnd, AWordPageIsShieldedWithinAFewTicksOfTheBrowserAnsweringAgain)
{
    constexpr int fewTicks = 3;
    browser.emplace();
    const QString started = browser->start(bus, R"({"tree": "gecko", "slow": 1500, "bar": "", "tabs": [
        {"title": "Search results", "address": "http://search.test/find?q=xyzzytrigger", "text": "Three results."}]})");
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const std::optional<xcb_window_t> window
        = test::activeWindowOf(probe, browser->pid(), XCB_NONE, std::chrono::seconds(60));
    ASSERT_TRUE(window) << "the fake browser's window did not become active";
    reader.emplace();
    makeEngine(*reader, clock);
    const auto front = engine->workspace().frontmostApplication();
    ASSERT_TRUE(front);
    ASSERT_EQ(front->bundleIdentifier, QStringLiteral("firefox-esr"));
    startObserving({}, { WordModel { "word-xyzzy", "xyzzytrigger" } });
    ASSERT_TRUE(engine->observer().isObserving());

    const auto shielded = [&] {
        return engine->observer().blockedViews().find(
                   QString::number(*window), front->bundleIdentifier.value_or(QString()))
            != nullptr;
    };
    ASSERT_TRUE(test::waitUntil([&] { return ticks >= 2; }, test::kHangBound));
    ASSERT_FALSE(shielded()) << "shielded while the browser answered late";
    ASSERT_TRUE(browser->tell(R"({"slow": 0})"));
    const int answering = ticks;
    test::waitUntil([&] { return shielded() || ticks > answering + fewTicks; }, test::kHangBound);
    ASSERT_TRUE(shielded()) << "not shielded within " << fewTicks << " ticks of the browser answering again";
    std::cout << "[ figure ] a browser late on its first reads: shielded " << ticks - answering
              << " ticks after it answered again\n";
}

} // namespace
} // namespace qst
