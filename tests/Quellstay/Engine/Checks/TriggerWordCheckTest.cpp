#include "Quellstay/Engine/Checks/TriggerWordCheck.h"

#include "EngineCheckFixture.h"
#include "FakeBrowserAccess.h"

namespace qst {
namespace {

using namespace std::chrono_literals;
using test::FakeAccessibilityReader;
using test::FakeActivityRepository;
using test::FakeAppleScriptRunner;

const std::vector<WordModel> triggerWords { { "t1", "bad word" }, { "t2", "casino" } };
const std::vector<WordModel> safeWordList { { "s1", "recipe" }, { "s2", "Homework" } };

class TriggerWords : public test::EngineCheckFixture {
protected:
    TriggerWords()
    {
        runner.responder = [this](const QString& source) {
            if (source.contains(QStringLiteral("tabTitles"))) {
                return titles.isEmpty() ? FakeAppleScriptRunner::nothing() : FakeAppleScriptRunner::texts(titles);
            }
            return address ? FakeAppleScriptRunner::text(*address) : FakeAppleScriptRunner::nothing();
        };
    }

    // The application's accessibility element, made once per test.
    AccessibilityElement applicationElement(const QString& bundleID)
    {
        const qint64 pid = pidOf(bundleID);
        if (!applications.contains(pid)) {
            applications.insert(pid, ax.application(pid));
        }
        return applications.value(pid);
    }

    // The window `number` of the application shows `text` (one element per entry); its element.
    AccessibilityElement windowShows(const QString& bundleID, quint32 number, const QStringList& texts)
    {
        const AccessibilityElement window
            = ax.addWindow(applicationElement(bundleID), QStringLiteral("W%1").arg(number), number);
        int i = 0;
        for (const QString& text : texts) {
            ax.add(window, QStringLiteral("W%1-T%2").arg(number).arg(i++),
                { .role = FakeAccessibilityReader::text(QStringLiteral("AXStaticText")),
                    .value = FakeAccessibilityReader::text(text) });
        }
        return window;
    }

    // The window `number` of the application shows these pages, each an address and its text.
    void windowShowsPages(
        const QString& bundleID, quint32 number, const std::vector<std::pair<const char*, const char*>>& pages)
    {
        const AccessibilityElement window
            = ax.addWindow(applicationElement(bundleID), QStringLiteral("W%1").arg(number), number);
        int i = 0;
        for (const auto& [url, text] : pages) {
            const AccessibilityElement page = ax.add(window, QStringLiteral("W%1-P%2").arg(number).arg(i),
                { .role = FakeAccessibilityReader::text(QStringLiteral("AXWebArea")),
                    .url = FakeAccessibilityReader::text(QString::fromLatin1(url)) });
            ax.add(page, QStringLiteral("W%1-P%2-T").arg(number).arg(i++),
                { .role = FakeAccessibilityReader::text(QStringLiteral("AXStaticText")),
                    .value = FakeAccessibilityReader::text(QString::fromLatin1(text)) });
        }
    }

    void focusedFieldHolds(const QString& bundleID, const QString& value, bool password = false)
    {
        FakeAccessibilityReader::Node field { .role = FakeAccessibilityReader::text(QStringLiteral("AXTextField")),
            .value = FakeAccessibilityReader::text(value) };
        if (password) {
            field.subrole = FakeAccessibilityReader::text(QStringLiteral("AXSecureTextField"));
        }
        ax.focus(applicationElement(bundleID), ax.insert(QStringLiteral("field"), field));
    }

    void startWords(bool adultBlocker = true, bool adultMonitor = true)
    {
        start({}, true, true, triggerWords, safeWordList, {}, adultBlocker, adultMonitor);
    }

    bool checkNow()
    {
        return runCheck([this](TickContext& tick) { return checks().triggerWordCheck.checkKeywords(tick); });
    }

    std::optional<QString> address;
    QStringList titles;
    QHash<qint64, AccessibilityElement> applications;
};

TEST_F(TriggerWords, SafeWordsCancelMatchesByWhereTheyAreFound)
{
    struct Case {
        const char* name;
        bool browser;
        std::optional<QString> address;
        std::optional<QString> focused;
        QString text;
        QStringList titles;
        QString shieldText; // empty: no shield
        bool cached;
    };
    const std::vector<Case> cases {
        { "a safe word in the address wins over a trigger word anywhere", true, "https://x.test/recipe/?q=casino",
            "casino", "casino", {}, {}, true },
        { "a trigger word in the address stands against a safe word in the text", true, "https://x.test/?q=casino",
            std::nullopt, "a recipe", {}, "We detected 'casino' on 'Safari'", true },
        { "a safe word in the focused value cancels a trigger word in the address", true, "https://x.test/?q=casino",
            "my recipe", "nothing here", {}, {}, true },
        { "with a focused value the text's trigger word goes before its safe words", false, std::nullopt, "hello",
            "recipe with casino", {}, "We detected 'casino' on 'Sketch Pad'", true },
        { "without a focused value a safe word in the text cancels", false, std::nullopt, std::nullopt,
            "recipe with casino", {}, {}, true },
        { "a safe word in another tab's title does not count in the text", true, "https://x.test/", std::nullopt,
            "recipe with casino", { "Best Recipe Ideas" }, "We detected 'casino' on 'Safari'", true },
        { "a safe word with capitals is never found in lowercased titles", true, "https://x.test/", std::nullopt,
            "homework and casino", { "Homework help" }, {}, true },
        { "blanks written as + make a phrase", true, "https://x.test/?q=bad+word", std::nullopt, "", {},
            "We detected 'bad word' on 'Safari'", true },
        { "blanks written as %20 do not", true, "https://x.test/?q=bad%20word", std::nullopt, "", {}, {}, false },
        { "nothing found", false, std::nullopt, std::nullopt, "weather report", {}, {}, false },
        { "a password field is never read", false, std::nullopt, std::nullopt, "", {}, {}, false },
    };
    quint32 number = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString bundleID = c.browser ? safari : editor;
        address = c.address;
        titles = c.titles;
        ax = FakeAccessibilityReader {};
        applications.clear();
        // A fresh window each case: its number is new.
        ++number;
        workspace.front = test::FakeWorkspace::app(pidOf(bundleID), bundleID, workspace.displayNames.value(bundleID));
        workspace.windows
            = QVariantList { test::FakeWorkspace::window(number, pidOf(bundleID), QRectF(0, 0, 800, 600)) };
        windowShows(bundleID, number, c.text.isEmpty() ? QStringList {} : QStringList { c.text });
        if (c.focused) {
            focusedFieldHolds(bundleID, *c.focused);
        }
        if (QLatin1StringView(c.name) == QLatin1StringView("a password field is never read")) {
            focusedFieldHolds(bundleID, QStringLiteral("casino"), true);
        }
        startWords();
        const qsizetype cachedBefore = observer().safeElementsCache().size();

        EXPECT_FALSE(checkNow());
        EXPECT_EQ(textOf(shieldOver(number, bundleID)), c.shieldText);
        EXPECT_EQ(observer().safeElementsCache().size(), cachedBefore + (c.cached ? 1 : 0));
    }
}

// A safe word may stand where a read did not reach (the application did not answer in time): the
// window's text decides only when it and the focused field were read whole, else the window is
// judged again on the next tick. What the address or a focused value read decide stands.
TEST_F(TriggerWords, TheWindowTextDecidesOnlyWhenReadWhole)
{
    enum class Focus { none, unanswered, value };
    struct Case {
        const char* name;
        std::optional<QString> address;
        QString text;
        bool textCutShort;
        Focus focus;
        QString shieldText; // empty: no shield
        bool decided;
    };
    const QString onSafari = QStringLiteral("We detected 'casino' on 'Safari'");
    const std::vector<Case> cases {
        { "a whole read decides", std::nullopt, "casino", false, Focus::none, onSafari, true },
        { "a trigger word in a text cut short", std::nullopt, "casino", true, Focus::none, {}, false },
        { "a trigger word while the focused field did not answer", std::nullopt, "casino", false, Focus::unanswered, {},
            false },
        { "a safe word in the text while the focused field did not answer", std::nullopt, "recipe with casino", false,
            Focus::unanswered, {}, false },
        { "a trigger word in a text cut short stands against a focused value without a safe word", std::nullopt,
            "casino", true, Focus::value, onSafari, true },
        { "a trigger word in the address stands while the window did not answer",
            QStringLiteral("https://x.test/?q=casino"), "", true, Focus::unanswered, onSafari, true },
    };
    quint32 number = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextRound();
        address = c.address;
        ax = FakeAccessibilityReader {};
        applications.clear();
        ++number;
        workspace.front = test::FakeWorkspace::app(pidOf(safari), safari, workspace.displayNames.value(safari));
        workspace.windows = QVariantList { test::FakeWorkspace::window(number, pidOf(safari), QRectF(0, 0, 800, 600)) };
        const AccessibilityElement window
            = windowShows(safari, number, c.text.isEmpty() ? QStringList {} : QStringList { c.text });
        if (c.textCutShort) {
            // The element after the text does not answer.
            ax.add(window, QStringLiteral("late"),
                { .role = FakeAccessibilityReader::text(QStringLiteral("AXStaticText")),
                    .value = FakeAccessibilityReader::failed<QString>(AccessibilityStatus::cannotComplete) });
        }
        if (c.focus == Focus::unanswered) {
            ax.node(applicationElement(safari)).focused
                = FakeAccessibilityReader::failed<AccessibilityElement>(AccessibilityStatus::cannotComplete);
        } else if (c.focus == Focus::value) {
            focusedFieldHolds(safari, QStringLiteral("hello"));
        }
        startWords();
        const qsizetype cachedBefore = observer().safeElementsCache().size();

        EXPECT_FALSE(checkNow());
        EXPECT_EQ(textOf(shieldOver(number, safari)), c.shieldText);
        EXPECT_EQ(observer().safeElementsCache().size(), cachedBefore + (c.decided ? 1 : 0));
    }
}

// A machine kept busy may cut every read of a window short: the window waits two ticks for a whole
// read, and then what was read decides, so that a word page is not left open while the load lasts.
TEST_F(TriggerWords, AWindowWhoseReadsAreAllCutShortIsJudgedOnWhatWasReadAfterTwoTicks)
{
    workspace.front = test::FakeWorkspace::app(pidOf(safari), safari, workspace.displayNames.value(safari));
    workspace.windows = QVariantList { test::FakeWorkspace::window(100, pidOf(safari), QRectF(0, 0, 800, 600)) };
    const AccessibilityElement window = windowShows(safari, 100, { QStringLiteral("casino") });
    ax.add(window, QStringLiteral("late"),
        { .role = FakeAccessibilityReader::text(QStringLiteral("AXStaticText")),
            .value = FakeAccessibilityReader::failed<QString>(AccessibilityStatus::cannotComplete) });
    startWords();

    EXPECT_FALSE(checkNow());
    EXPECT_EQ(shieldOver(100, safari), nullptr);
    EXPECT_FALSE(checkNow());
    EXPECT_EQ(shieldOver(100, safari), nullptr);
    EXPECT_FALSE(checkNow());
    EXPECT_EQ(textOf(shieldOver(100, safari)), QStringLiteral("We detected 'casino' on 'Safari'"));
}

TEST_F(TriggerWords, ADetectionIsShieldedAndReportedAsTheAdultSwitchesSay)
{
    struct Case {
        bool blocker;
        bool monitor;
    };
    for (const Case c : { Case { true, true }, Case { true, false }, Case { false, true }, Case { false, false } }) {
        SCOPED_TRACE(testing::Message() << c.blocker << c.monitor);
        nextRound();
        address = QStringLiteral("https://news.test/page");
        ax = FakeAccessibilityReader {};
        applications.clear();
        front(safari, { 600, 600 });
        windowShows(safari, 40, { QStringLiteral("a casino"), QStringLiteral("ad") });
        windowShows(safari, 41, { QStringLiteral("another CASINO") });
        startWords(c.blocker, c.monitor);
        const std::size_t before = reports().size();

        tick();
        EXPECT_EQ(shieldOver(40, safari) != nullptr, c.blocker);
        EXPECT_EQ(shieldOver(41, safari) != nullptr, c.blocker);
        if (c.blocker) {
            EXPECT_EQ(shieldOver(40, safari)->blockedURL, QStringLiteral("https://news.test/page"));
        }
        ASSERT_EQ(reports().size(), before + (c.monitor ? 2 : 0));
        if (c.monitor) {
            EXPECT_EQ(reports().back(),
                (FakeActivityRepository::Call { "sendBadWordsStatistic", "t2", 0, "Safari", "news.test",
                    "On Safari we detected the word casino", false }));
        }
        // Both windows are decided for this minute, whatever the switches.
        EXPECT_EQ(observer().safeElementsCache().size(), 2);
        tick();
        EXPECT_EQ(reports().size(), before + (c.monitor ? 2 : 0));
    }
}

// A word is reported under the host of the page where it stands, once per window, word and
// minute: not again when the window's tab shows another address while the word still stands in
// it, nor after a restart of observation, but again in the next minute.
TEST_F(TriggerWords, AWordIsReportedOnceAMinuteUnderItsOwnPagesHost)
{
    front(safari);
    windowShowsPages(safari, 40, { { "http://127.0.0.1/word.html", "a casino" } });
    startWords();
    const std::size_t before = reports().size();
    // The browser tells the address of a tab beside it first.
    address = QStringLiteral("http://localhost/links.html");
    tick();
    ASSERT_EQ(reports().size(), before + 1);
    EXPECT_EQ(reports().back().address, "127.0.0.1");

    for (const char* other : { "http://127.0.0.1/word.html", "about:home" }) {
        SCOPED_TRACE(other);
        address = QString::fromLatin1(other);
        clock.advance(1s);
        tick();
        EXPECT_TRUE(shieldOver(40, safari));
    }
    startWords();
    address = QStringLiteral("http://localhost/other.html");
    clock.advance(1s);
    tick();
    EXPECT_EQ(reports().size(), before + 1);

    clock.advance(60s);
    tick();
    ASSERT_EQ(reports().size(), before + 2);
    EXPECT_EQ(reports().back().address, "127.0.0.1");
}

// After the Close of a word's shield, the browser may go on listing the closed page in the window,
// even saying that it is shown: its words do not shield the tab that came to the front, until the
// closed site is in front again (reopened), which is shielded again at once.
TEST_F(TriggerWords, AClosedPagesWordsDoNotShieldTheTabInFrontAfterIt)
{
    const QString word = QStringLiteral("http://plain.test/Word.html");
    front(safari);
    windowShowsPages(safari, 40,
        { { "http://plain.test/Word.html", "a casino" }, { "http://other.test/Links.html", "some links" } });
    startWords();
    address = word;
    tick();
    ASSERT_TRUE(shieldOver(40, safari));
    const std::size_t reported = reports().size();

    runner.results.enqueue(FakeAppleScriptRunner::windows({ { word } }));
    runner.results.enqueue(FakeAppleScriptRunner::integer(1));
    pressClose(shieldOver(40, safari));
    runner.results.clear();
    ASSERT_EQ(shieldOver(40, safari), nullptr);

    address = QStringLiteral("http://other.test/Links.html");
    for (int i = 0; i < 3; ++i) {
        clock.advance(1s);
        tick();
        EXPECT_EQ(shieldOver(40, safari), nullptr);
    }
    EXPECT_EQ(reports().size(), reported);

    address = word;
    clock.advance(1s);
    tick();
    EXPECT_TRUE(shieldOver(40, safari));
    EXPECT_EQ(reports().size(), reported);
}

struct ClosedPageCase {
    const char* name;
    // The tab in front after the Close.
    const char* front;
    // The window goes from the screen and comes back under its number first.
    bool windowGoesFirst;
    // The closed page's words shield the window.
    bool shielded;
};

void PrintTo(const ClosedPageCase& c, std::ostream* out)
{
    *out << c.name;
}

const ClosedPageCase closedPageCases[] = {
    // x.com closed: netflix.com is another site, though its host ends in the closed one's.
    { "AnotherSiteWhoseHostEndsInTheClosedOnes", "https://netflix.com/home", false, false },
    { "ASubdomainOfTheClosedSite", "https://m.x.com/", false, true },
    { "AnotherSiteInAWindowThatWentAndCameBackUnderItsNumber", "https://other.test/", true, true },
};

// What a Close closed in a window is the closed site's host and its subdomains, as the Close
// closes them, and it is forgotten with the window: its words are read again only where the tab in
// front shows that site, or in a window that came under that number since.
class ClosedPageMemory : public TriggerWords, public ::testing::WithParamInterface<ClosedPageCase> { };

TEST_P(ClosedPageMemory, TheClosedSiteIsItsHostAndIsForgottenWithItsWindow)
{
    const ClosedPageCase& c = GetParam();
    const QString word = QStringLiteral("https://x.com/word");
    front(safari);
    windowShowsPages(safari, 40, { { "https://x.com/word", "a casino" }, { c.front, "some films" } });
    startWords();
    address = word;
    tick();
    ASSERT_TRUE(shieldOver(40, safari));
    runner.results.enqueue(FakeAppleScriptRunner::windows({ { word } }));
    runner.results.enqueue(FakeAppleScriptRunner::integer(1));
    pressClose(shieldOver(40, safari));
    runner.results.clear();
    ASSERT_EQ(shieldOver(40, safari), nullptr);

    address = QString::fromLatin1(c.front);
    if (c.windowGoesFirst) {
        clock.advance(1s);
        tick();
        ASSERT_EQ(shieldOver(40, safari), nullptr);
        workspace.windows = QVariantList { test::FakeWorkspace::window(41, pidOf(safari), QRectF(100, 50, 800, 600)) };
        clock.advance(1s);
        tick();
        front(safari);
    }
    clock.advance(1s);
    tick();
    EXPECT_EQ(shieldOver(40, safari) != nullptr, c.shielded);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedPageMemory, ::testing::ValuesIn(closedPageCases),
    [](const ::testing::TestParamInfo<ClosedPageCase>& info) { return std::string(info.param.name); });

TEST_F(TriggerWords, AWindowWithNothingFoundIsReadAgainOnEveryTick)
{
    front(editor);
    windowShows(editor, 40, { QStringLiteral("weather") });
    startWords();
    tick();
    const qsizetype readsAfterOne = ax.readsOf(QStringLiteral("AXValue")).size();
    tick();
    EXPECT_EQ(ax.readsOf(QStringLiteral("AXValue")).size(), 2 * readsAfterOne);
    EXPECT_EQ(observer().safeElementsCache().size(), 0);
}

TEST_F(TriggerWords, IgnoredAddressesStopTheCheckOnlyWhenEqual)
{
    front(safari);
    windowShows(safari, 40, { QStringLiteral("casino") });
    startWords();
    address = QStringLiteral("chrome://settings/");
    EXPECT_FALSE(checkNow());
    EXPECT_EQ(shieldOver(40, safari), nullptr);
    EXPECT_TRUE(logs.contains("debug|Currnet text in browser is ignored: chrome://settings/"));

    address = QStringLiteral("chrome://settings/privacy");
    checkNow();
    EXPECT_TRUE(shieldOver(40, safari));
}

TEST_F(TriggerWords, AShieldOverTheWindowIsPlacedAgainAndKeepsItsText)
{
    front(editor);
    windowShows(editor, 40, { QStringLiteral("casino") });
    startWords();
    tick();
    ASSERT_EQ(textOf(shieldOver(40, editor)), QStringLiteral("We detected 'casino' on 'Sketch Pad'"));

    ax = FakeAccessibilityReader {};
    applications.clear();
    windowShows(editor, 40, { QStringLiteral("bad-word") });
    clock.advance(1min);
    tick();
    EXPECT_EQ(observer().blockedViews().containers().size(), 1u);
    EXPECT_EQ(textOf(shieldOver(40, editor)), QStringLiteral("We detected 'casino' on 'Sketch Pad'"));
    EXPECT_EQ(reports().back().resourceId, "t1");
}

TEST_F(TriggerWords, CloseClosesTheHostsTabsInABrowserAndEndsAnyOtherApplication)
{
    enum class Then { tabsClosed, nothingClosed, applicationEnded };
    struct Case {
        const char* name;
        QString bundleID;
        std::optional<QString> address;
        Then then;
    };
    const std::vector<Case> cases {
        { "a browser address with a host", safari, "https://news.test/page?casino", Then::tabsClosed },
        { "an address without a host", safari, "file:///home/me/casino.html", Then::tabsClosed },
        { "an address that does not parse", safari, "casino at http://[bad", Then::tabsClosed },
        // The page where the word stands is not known: closing the tab in front or the browser may
        // close what the person was using and leave the page open.
        { "a browser without an address", safari, std::nullopt, Then::nothingClosed },
        { "another application", editor, std::nullopt, Then::applicationEnded },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextRound();
        address = c.address;
        ax = FakeAccessibilityReader {};
        applications.clear();
        front(c.bundleID);
        windowShows(c.bundleID, 40, { QStringLiteral("casino") });
        startWords();
        tick();
        ASSERT_TRUE(shieldOver(40, c.bundleID));

        runner.scripts.clear();
        workspace.terminationRequests.clear();
        runner.results.enqueue(FakeAppleScriptRunner::windows({ { QStringLiteral("https://news.test/other") } }));
        runner.results.enqueue(FakeAppleScriptRunner::integer(1));
        pressClose(shieldOver(40, c.bundleID));
        EXPECT_EQ(workspace.terminationRequests,
            c.then == Then::applicationEnded ? QList<qint64> { pidOf(c.bundleID) } : QList<qint64> {});
        EXPECT_EQ(shieldOver(40, c.bundleID) != nullptr, c.then != Then::tabsClosed);
        EXPECT_EQ(runner.scripts.isEmpty(), c.then != Then::tabsClosed);
        runner.results.clear();
    }
    EXPECT_TRUE(logs.contains("debug|Telling the browser to close all that that contains: news.test text"));
    EXPECT_TRUE(logs.contains("debug|☠️ The app org.example.SketchPad forced to be terminated."));
}

// A word page in a window behind the browser's front window is shielded; the Close of that shield
// acts on the page where the word stands, in that window: it closes the tabs of that page's host,
// never the front window's tab of another site. Where the word stands in no page whose address is
// known, the Close closes nothing and the shield stays.
TEST_F(TriggerWords, CloseOnAShieldBehindTheFrontWindowActsOnThePageWhereTheWordStands)
{
    const QString inFront = QStringLiteral("http://news.test/Alpha.html");
    const QString word = QStringLiteral("http://plain.test/Word.html");
    for (const bool inAPage : { true, false }) {
        SCOPED_TRACE(inAPage ? "the word in a page" : "the word in no page");
        nextRound();
        ax = FakeAccessibilityReader {};
        applications.clear();
        front(safari, { 600, 600 });
        windowShowsPages(safari, 40, { { "http://news.test/Alpha.html", "news of the day" } });
        if (inAPage) {
            windowShowsPages(safari, 41, { { "http://plain.test/Word.html", "a casino" } });
        } else {
            windowShows(safari, 41, { QStringLiteral("a casino") });
        }
        startWords();
        address = inFront;
        tick();
        EXPECT_EQ(shieldOver(40, safari), nullptr);
        ASSERT_TRUE(shieldOver(41, safari));
        EXPECT_EQ(shieldOver(41, safari)->blockedURL.value_or(QStringLiteral("(none)")).toStdString(),
            inAPage ? word.toStdString() : std::string("(none)"));

        runner.scripts.clear();
        workspace.terminationRequests.clear();
        runner.results.enqueue(FakeAppleScriptRunner::windows({ { inFront }, { word } }));
        runner.results.enqueue(FakeAppleScriptRunner::integer(1));
        pressClose(shieldOver(41, safari));
        EXPECT_TRUE(workspace.terminationRequests.isEmpty());
        if (inAPage) {
            ASSERT_EQ(runner.scripts.size(), 2);
            EXPECT_TRUE(runner.scripts.back().contains(QLatin1String("close tab 1 of window 2")))
                << runner.scripts.back().toStdString();
            EXPECT_FALSE(runner.scripts.back().contains(QLatin1String("of window 1")))
                << runner.scripts.back().toStdString();
            EXPECT_EQ(shieldOver(41, safari), nullptr);
        } else {
            EXPECT_TRUE(runner.scripts.isEmpty());
            EXPECT_TRUE(shieldOver(41, safari));
        }
        runner.results.clear();
    }
}

// On Linux the browser is reached through its accessibility tree: the close is asked from the
// window under the shield, which may be behind the browser's front window (a click on its shield
// does not bring the window forward), and closes the word page's site only.
TEST_F(TriggerWords, CloseOnLinuxIsAskedFromTheWindowUnderTheShield)
{
    test::FakeBrowserAccess access;
    observer().installChecks(runner, ax, locator, out, &access);
    const QString chromium = QStringLiteral("chromium");
    workspace.displayNames.insert(chromium, QStringLiteral("Chromium"));
    front(chromium, { 600, 600 });
    windowShowsPages(chromium, 40, { { "http://news.test/Alpha.html", "news of the day" } });
    windowShowsPages(chromium, 41, { { "http://plain.test/Word.html", "a casino" } });
    access.address = BrowserAccess::Result<QString>::success(QStringLiteral("http://news.test/Alpha.html"));
    access.titles = BrowserAccess::Result<QStringList>::success({ QStringLiteral("Word") });
    access.tabs = { QStringLiteral("http://news.test/Alpha.html"), QStringLiteral("http://plain.test/Word.html") };
    startWords();
    tick();
    ASSERT_TRUE(shieldOver(41, chromium));
    EXPECT_EQ(shieldOver(40, chromium), nullptr);

    pressClose(shieldOver(41, chromium));
    ASSERT_EQ(access.closing.size(), 1);
    EXPECT_EQ(access.closing[0].window, std::optional<quint32>(41));
    EXPECT_EQ(access.closing[0].process, pidOf(chromium));
    EXPECT_EQ(access.tabs.join(u'|').toStdString(), "http://news.test/Alpha.html");
    EXPECT_EQ(shieldOver(41, chromium), nullptr);
}

// A busy browser may tell a page's text a tick before its address. The word shield made then
// takes the address from the first word check that reads it for that window, and its Close then
// closes that page's tabs instead of ending the browser. A shield that knows an address keeps it;
// an application rule's shield takes none.
TEST_F(TriggerWords, AWordShieldMadeBeforeTheAddressCouldBeReadTakesItLater)
{
    CustomTriggerWordDataModel custom;
    custom.trigger.word = "poker";
    custom.blocking = "b";
    enum class MadeBy { triggerWord, customKeyword, applicationRule };
    struct Case {
        const char* name;
        MadeBy madeBy;
        std::optional<QString> firstAddress;
        std::optional<QString> blockedURL; // after the tick that reads the address
    };
    const QString read = QStringLiteral("https://news.test/page");
    const std::vector<Case> cases {
        { "a trigger word's shield", MadeBy::triggerWord, std::nullopt, read },
        { "a custom keyword's shield", MadeBy::customKeyword, std::nullopt, read },
        { "a shield made with an address", MadeBy::triggerWord, "https://news.test/first", "https://news.test/first" },
        { "an application rule's shield", MadeBy::applicationRule, std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nextRound();
        ax = FakeAccessibilityReader {};
        applications.clear();
        front(safari);
        windowShows(
            safari, 40, { c.madeBy == MadeBy::customKeyword ? QStringLiteral("poker") : QStringLiteral("casino") });
        std::vector<TriggerBlockModel> rules;
        if (c.madeBy == MadeBy::applicationRule) {
            rules.push_back(test::appRule("r", { "safari" }));
        }
        start(rules, true, true, triggerWords, safeWordList, { custom });
        address = c.firstAddress;
        tick();
        ASSERT_TRUE(shieldOver(40, safari));
        const QString text = textOf(shieldOver(40, safari));

        // The rule is gone (the words stay); the next tick reads the address.
        start({}, true, true, triggerWords, safeWordList, { custom });
        address = read;
        clock.advance(1s);
        tick();
        ASSERT_EQ(observer().blockedViews().containers().size(), 1u);
        EXPECT_EQ(shieldOver(40, safari)->blockedURL, c.blockedURL);
        EXPECT_EQ(textOf(shieldOver(40, safari)), text);

        runner.scripts.clear();
        workspace.terminationRequests.clear();
        runner.results.enqueue(FakeAppleScriptRunner::windows({ { read } }));
        runner.results.enqueue(FakeAppleScriptRunner::integer(1));
        pressClose(shieldOver(40, safari));
        if (c.blockedURL) {
            EXPECT_TRUE(workspace.terminationRequests.isEmpty());
            EXPECT_EQ(shieldOver(40, safari), nullptr);
        } else {
            EXPECT_EQ(workspace.terminationRequests, QList<qint64> { pidOf(safari) });
        }
        runner.results.clear();
    }
}

TEST_F(TriggerWords, BothWordChecksRunAfterTheRuleChecksFoundNothing)
{
    CustomTriggerWordDataModel custom;
    custom.trigger.word = "poker";
    custom.blocking = "b";
    custom.monitoring = "m";
    custom.blockerData = "custom-1";
    front(editor);
    windowShows(editor, 40, { QStringLiteral("casino and poker") });
    start({ test::appRule("r", { "other" }) }, true, true, triggerWords, safeWordList, { custom });
    tick();
    // The default word made the shield; the custom word found it and only placed it again.
    EXPECT_EQ(textOf(shieldOver(40, editor)), QStringLiteral("We detected 'casino' on 'Sketch Pad'"));
    const auto sent = reports();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].resourceId, "t2");
    EXPECT_FALSE(sent[0].custom);
    EXPECT_EQ(sent[1].resourceId, "custom-1");
    EXPECT_TRUE(sent[1].custom);
}

} // namespace
} // namespace qst
