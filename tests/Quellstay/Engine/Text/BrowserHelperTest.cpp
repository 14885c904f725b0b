#include "Quellstay/Engine/Text/BrowserHelper.h"

#include "QSTPlatform/linux/LinuxAppleScriptRunner.h"

#include "FakeAppleScriptRunner.h"
#include "FakeApplicationLocator.h"
#include "FakeBrowserAccess.h"
#include "FakeWorkspace.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qst {
namespace {

using test::FakeAppleScriptRunner;
using test::FakeWorkspace;

const QString safari = QStringLiteral("com.apple.Safari");
const QString chrome = QStringLiteral("com.google.Chrome");
const QString firefox = QStringLiteral("org.mozilla.firefox");

class Browsers : public ::testing::Test {
protected:
    // The lines written on the helper's output.
    QStringList printed() const
    {
        return QString::fromStdString(out.str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    void frontApplicationNamed(const QString& name) { workspace.front = FakeWorkspace::app(501, chrome, name); }

    FakeAppleScriptRunner runner;
    FakeWorkspace workspace;
    test::FakeApplicationLocator locator;
    std::ostringstream out;
    BrowserHelper helper { runner, workspace, locator, out };
};

QString lines(std::initializer_list<const char*> texts)
{
    QStringList joined;
    for (const char* text : texts) {
        joined.append(QString::fromUtf8(text));
    }
    return joined.join(QLatin1Char('\n'));
}

// ---- the active tab's address

TEST_F(Browsers, AddressScriptsHaveTheirExactTextPerBrowser)
{
    const QString safariScript = lines({
        "tell application \"Safari\"",
        "    if (count of windows) > 0 then",
        "        return URL of current tab of front window",
        "    end if",
        "end tell",
    });
    const auto chromiumScript = [](const char* name) {
        return QStringLiteral("tell application \"%1\"\n"
                              "    if (count of windows) > 0 then\n"
                              "        return URL of active tab of front window\n"
                              "    end if\n"
                              "end tell")
            .arg(QString::fromUtf8(name));
    };
    const std::vector<std::pair<QString, QString>> cases {
        { safari, safariScript },
        { chrome, chromiumScript("Google Chrome") },
        { QStringLiteral("com.brave.Browser"), chromiumScript("Brave Browser") },
        { QStringLiteral("com.microsoft.edgemac"), chromiumScript("Microsoft Edge") },
    };
    for (const auto& [bundleId, script] : cases) {
        runner.scripts.clear();
        runner.results.enqueue(FakeAppleScriptRunner::text(QStringLiteral("https://news.test/a?b=c")));
        EXPECT_EQ(helper.activeTabURL(bundleId), QStringLiteral("https://news.test/a?b=c")) << bundleId.toStdString();
        EXPECT_EQ(runner.scripts, QStringList { script }) << bundleId.toStdString();
    }
    EXPECT_TRUE(printed().isEmpty());
}

TEST_F(Browsers, BrowsersWithoutAnAddressScriptGiveNoAddressSilently)
{
    for (const char* bundleId : { "org.mozilla.firefox", "com.operasoftware.Opera", "company.thebrowser.Browser",
             "com.vivaldi.Vivaldi", "com.apple.safari", "firefox-esr", "chromium", "" }) {
        EXPECT_EQ(helper.activeTabURL(QString::fromUtf8(bundleId)), std::nullopt) << bundleId;
    }
    EXPECT_TRUE(runner.scripts.isEmpty());
    EXPECT_TRUE(printed().isEmpty());
}

TEST_F(Browsers, AddressFailuresGiveNoAddress)
{
    struct Case {
        const char* name;
        AppleScriptResult result;
        QStringList printed;
    };
    const std::vector<Case> cases {
        { "browser without a window", FakeAppleScriptRunner::nothing(), {} },
        { "script not created", FakeAppleScriptRunner::notCreated(), {} },
        { "execution error", AppleScriptResult::error(QStringLiteral("{NSAppleScriptErrorNumber = -1743}")),
            { QStringLiteral("AppleScript Error: {NSAppleScriptErrorNumber = -1743}") } },
        { "multi-line error description",
            AppleScriptResult::error(QStringLiteral("{\n    NSAppleScriptErrorNumber = -1728;\n}")),
            { QStringLiteral("AppleScript Error: {     NSAppleScriptErrorNumber = -1728; }") } },
    };
    for (const Case& c : cases) {
        FakeAppleScriptRunner scripted;
        scripted.answer = c.result;
        std::ostringstream output;
        BrowserHelper fresh(scripted, workspace, locator, output);
        EXPECT_EQ(fresh.activeTabURL(chrome), std::nullopt) << c.name;
        EXPECT_EQ(QString::fromStdString(output.str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), c.printed)
            << c.name;
    }
}

// The engine asks every second: a browser that keeps failing is reported once, not on every tick.
TEST_F(Browsers, EachFailureIsPrintedOncePerBrowser)
{
    runner.answer = AppleScriptResult::error(QStringLiteral("Not authorized to send Apple events"));
    for (int tick = 0; tick < 5; ++tick) {
        EXPECT_EQ(helper.activeTabURL(chrome), std::nullopt);
        EXPECT_EQ(helper.activeTabURL(safari), std::nullopt);
    }
    EXPECT_EQ(runner.scripts.size(), 10);
    EXPECT_EQ(printed(),
        QStringList({ QStringLiteral("AppleScript Error: Not authorized to send Apple events"),
            QStringLiteral("AppleScript Error: Not authorized to send Apple events") }));
}

TEST_F(Browsers, OnLinuxEveryScriptIsUnavailableAndReportedOncePerBrowser)
{
    LinuxAppleScriptRunner linuxRunner;
    const AppleScriptResult result = linuxRunner.run(QStringLiteral("tell application \"Safari\"\nend tell"));
    EXPECT_EQ(result.status, AppleScriptResult::Status::unavailable);
    EXPECT_FALSE(result.errorDescription.isEmpty());

    BrowserHelper onLinux(linuxRunner, workspace, locator, out);
    frontApplicationNamed(QStringLiteral("Google Chrome"));
    for (int tick = 0; tick < 3; ++tick) {
        EXPECT_EQ(onLinux.activeTabURL(chrome), std::nullopt);
        EXPECT_EQ(onLinux.tabTitles(), std::nullopt);
        EXPECT_EQ(onLinux.closeTabs(QStringLiteral("news.test"), chrome), 0);
    }
    EXPECT_EQ(printed(),
        QStringList({ QStringLiteral("AppleScript Error: ") + result.errorDescription,
            QStringLiteral("AppleScript error: ") + result.errorDescription }));
}

// ---- the other tabs' titles

TEST_F(Browsers, TitleScriptsHaveTheirExactTextPerFrontApplication)
{
    const QString safariScript = lines({
        "tell application \"Safari\"",
        "    set tabTitles to {}",
        "    set activeTabName to name of current tab of front window",
        "    repeat with w in windows",
        "        repeat with t in tabs of w",
        "            set tabName to name of t",
        "            if tabName is not equal to activeTabName then",
        "                set end of tabTitles to tabName",
        "            end if",
        "        end repeat",
        "    end repeat",
        "    return tabTitles",
        "end tell",
    });
    const QString commonRemainder = lines({
        "\"",
        "    set tabTitles to {}",
        "    set activeTabTitle to title of active tab of front window",
        "    repeat with w in windows",
        "        repeat with t in tabs of w",
        "            set tabTitle to title of t",
        "            if tabTitle is not equal to activeTabTitle then",
        "                set end of tabTitles to tabTitle",
        "            end if",
        "        end repeat",
        "    end repeat",
        "    return tabTitles",
        "end tell",
    });
    const std::vector<std::pair<QString, QString>> cases {
        { QStringLiteral("Safari"), safariScript },
        { QStringLiteral("Google Chrome"), QStringLiteral("tell application \"Google Chrome") + commonRemainder },
        { QStringLiteral("Brave Browser"), QStringLiteral("tell application \"Brave Browser") + commonRemainder },
        { QStringLiteral("Microsoft Edge"), QStringLiteral("tell application \"Microsoft Edge") + commonRemainder },
        { QStringLiteral("Arc"), QStringLiteral("tell application \"Arc") + commonRemainder },
    };
    for (const auto& [name, script] : cases) {
        frontApplicationNamed(name);
        runner.scripts.clear();
        runner.results.enqueue(FakeAppleScriptRunner::texts({ QStringLiteral("Mail"), QStringLiteral("News") }));
        EXPECT_EQ(helper.tabTitles(), QStringList({ QStringLiteral("Mail"), QStringLiteral("News") }))
            << name.toStdString();
        EXPECT_EQ(runner.scripts, QStringList { script }) << name.toStdString();
    }
    EXPECT_TRUE(printed().isEmpty());
}

TEST_F(Browsers, TitleResults)
{
    AppleScriptValue withUntitledTab = FakeAppleScriptRunner::textList({ QStringLiteral("Mail") });
    withUntitledTab.items.insert(withUntitledTab.items.begin(), AppleScriptValue {});
    const std::vector<std::tuple<const char*, AppleScriptResult, std::optional<QStringList>>> cases {
        { "no other tab", FakeAppleScriptRunner::texts({}), std::nullopt },
        { "one other tab", FakeAppleScriptRunner::texts({ QStringLiteral("Mail") }), QStringList { "Mail" } },
        { "item without text skipped", AppleScriptResult::success(withUntitledTab), QStringList { "Mail" } },
        { "not a list", FakeAppleScriptRunner::text(QStringLiteral("Mail")), std::nullopt },
    };
    frontApplicationNamed(QStringLiteral("Google Chrome"));
    for (const auto& [name, result, titles] : cases) {
        runner.results.enqueue(result);
        EXPECT_EQ(helper.tabTitles(), titles) << name;
    }
}

TEST_F(Browsers, TitleFailures)
{
    struct Case {
        const char* name;
        std::optional<RunningApplication> front;
        AppleScriptResult result;
        QStringList printed;
        bool runsScript;
    };
    const RunningApplication firefoxApp = FakeWorkspace::app(7, firefox, QStringLiteral("Firefox"));
    const RunningApplication nameless = FakeWorkspace::app(7, chrome);
    const RunningApplication chromeApp = FakeWorkspace::app(7, chrome, QStringLiteral("Google Chrome"));
    const std::vector<Case> cases {
        { "no front application", std::nullopt, {}, {}, false },
        { "front application without a name", nameless, {}, {}, false },
        { "Firefox", firefoxApp, {}, { QStringLiteral("Active application is not a supported browser.") }, false },
        { "script not created", chromeApp, FakeAppleScriptRunner::notCreated(),
            { QStringLiteral("Failed to create AppleScript") }, true },
        { "browser without a window", chromeApp, AppleScriptResult::error(QStringLiteral("Can't get front window.")),
            { QStringLiteral("AppleScript error: Can't get front window.") }, true },
    };
    for (const Case& c : cases) {
        FakeAppleScriptRunner scripted;
        scripted.answer = c.result;
        FakeWorkspace front;
        front.front = c.front;
        std::ostringstream output;
        BrowserHelper fresh(scripted, front, locator, output);
        for (int tick = 0; tick < 3; ++tick) {
            EXPECT_EQ(fresh.tabTitles(), std::nullopt) << c.name;
        }
        EXPECT_EQ(QString::fromStdString(output.str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), c.printed)
            << c.name;
        EXPECT_EQ(scripted.scripts.size(), c.runsScript ? 3 : 0) << c.name;
    }
}

// ---- closing tabs

TEST_F(Browsers, ClosingListsTheTabsThenClosesTheChosenOnesLastToFirst)
{
    runner.results.enqueue(FakeAppleScriptRunner::windows({
        { QStringLiteral("https://news.test/"), QStringLiteral("https://mail.test/") },
        { QStringLiteral("https://m.news.test/a") },
    }));
    runner.results.enqueue(FakeAppleScriptRunner::integer(2));

    EXPECT_EQ(helper.closeTabs(QStringLiteral("news.test"), QStringLiteral("com.brave.Browser")), 2);

    ASSERT_EQ(runner.scripts.size(), 2);
    EXPECT_EQ(runner.scripts[0],
        lines({
            "tell application \"Brave Browser\"",
            "    set tabURLs to {}",
            "    repeat with w from 1 to count of windows",
            "        set windowURLs to {}",
            "        repeat with t from 1 to count of tabs of window w",
            "            set end of windowURLs to URL of tab t of window w",
            "        end repeat",
            "        set end of tabURLs to windowURLs",
            "    end repeat",
            "    return tabURLs",
            "end tell",
        }));
    EXPECT_EQ(runner.scripts[1],
        lines({
            "tell application \"Brave Browser\"",
            "    set closedCount to 0",
            "    if (count of windows) >= 2 then",
            "        if (count of tabs of window 2) >= 1 then",
            "            if (URL of tab 1 of window 2) is \"https://m.news.test/a\" then",
            "                close tab 1 of window 2",
            "                set closedCount to closedCount + 1",
            "            end if",
            "        end if",
            "    end if",
            "    if (count of windows) >= 1 then",
            "        if (count of tabs of window 1) >= 1 then",
            "            if (URL of tab 1 of window 1) is \"https://news.test/\" then",
            "                close tab 1 of window 1",
            "                set closedCount to closedCount + 1",
            "            end if",
            "        end if",
            "    end if",
            "    return closedCount",
            "end tell",
        }));
    EXPECT_TRUE(printed().isEmpty());
}

TEST_F(Browsers, EveryBrowserWithACloseScriptIsNamedInIt)
{
    const std::vector<std::pair<const char*, const char*>> cases {
        { "com.apple.Safari", "Safari" },
        { "com.google.Chrome", "Google Chrome" },
        { "com.microsoft.edgemac", "Microsoft Edge" },
        { "com.brave.Browser", "Brave Browser" },
        { "com.operasoftware.Opera", "Opera" },
        { "company.thebrowser.Browser", "Arc" },
        { "com.vivaldi.Vivaldi", "Vivaldi" },
    };
    for (const auto& [bundleId, name] : cases) {
        runner.scripts.clear();
        runner.results.enqueue(FakeAppleScriptRunner::windows({ { QStringLiteral("https://news.test/") } }));
        runner.results.enqueue(FakeAppleScriptRunner::integer(1));
        EXPECT_EQ(helper.closeTabs(QStringLiteral("news.test"), QString::fromUtf8(bundleId)), 1) << bundleId;
        ASSERT_EQ(runner.scripts.size(), 2) << bundleId;
        const QString tell = QStringLiteral("tell application \"%1\"\n").arg(QString::fromUtf8(name));
        EXPECT_TRUE(runner.scripts[0].startsWith(tell)) << bundleId;
        EXPECT_TRUE(runner.scripts[1].startsWith(tell)) << bundleId;
    }
}

TEST_F(Browsers, UnsupportedBrowsersCloseNothing)
{
    for (int click = 0; click < 2; ++click) {
        EXPECT_EQ(helper.closeTabs(QStringLiteral("news.test"), firefox), 0);
        EXPECT_EQ(helper.closeTabs(QStringLiteral("news.test"), QStringLiteral("firefox-esr")), 0);
    }
    EXPECT_TRUE(runner.scripts.isEmpty());
    EXPECT_EQ(printed(),
        QStringList({ QStringLiteral("Unsupported browser: org.mozilla.firefox"),
            QStringLiteral("Unsupported browser: firefox-esr") }));
}

TEST_F(Browsers, ClosingEndsEarlyWithoutATabToClose)
{
    struct Case {
        const char* name;
        QString text;
        std::optional<AppleScriptResult> listing;
        int scriptsRun;
        QStringList printed;
    };
    const std::vector<Case> cases {
        { "empty text would match every tab", QString(), std::nullopt, 0, {} },
        { "browser without a window", QStringLiteral("news.test"), FakeAppleScriptRunner::windows({}), 1, {} },
        { "no tab on the host", QStringLiteral("news.test"),
            FakeAppleScriptRunner::windows({ { QStringLiteral("https://mail.test/") } }), 1, {} },
        { "listing failed", QStringLiteral("news.test"), AppleScriptResult::error(QStringLiteral("-1743")), 1,
            { QStringLiteral("AppleScript Error: -1743") } },
        { "listing not created", QStringLiteral("news.test"), FakeAppleScriptRunner::notCreated(), 1, {} },
    };
    for (const Case& c : cases) {
        FakeAppleScriptRunner scripted;
        if (c.listing) {
            scripted.results.enqueue(*c.listing);
        }
        std::ostringstream output;
        BrowserHelper fresh(scripted, workspace, locator, output);
        EXPECT_EQ(fresh.closeTabs(c.text, safari), 0) << c.name;
        EXPECT_EQ(scripted.scripts.size(), c.scriptsRun) << c.name;
        EXPECT_EQ(QString::fromStdString(output.str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), c.printed)
            << c.name;
    }
}

TEST_F(Browsers, AFailedCloseScriptCountsNothing)
{
    runner.results.enqueue(FakeAppleScriptRunner::windows({ { QStringLiteral("https://news.test/") } }));
    runner.results.enqueue(AppleScriptResult::error(QStringLiteral("Can't get tab 1 of window 1.")));
    EXPECT_EQ(helper.closeTabs(QStringLiteral("news.test"), chrome), 0);
    EXPECT_EQ(printed(), QStringList { QStringLiteral("AppleScript Error: Can't get tab 1 of window 1.") });
}

// Which tabs a text closes: a host closes its own site and its subdomains, never other sites
// whose address merely contains it; a whole address without a host closes the tabs that contain
// it.
TEST_F(Browsers, TheTabsThatATextCloses)
{
    const QStringList tabs {
        QStringLiteral("https://x.test/"),
        QStringLiteral("https://box.test/"),
        QStringLiteral("https://www.x.test/a"),
        QStringLiteral("http://X.TEST:8080/b"),
        QStringLiteral("https://x.test.evil.example/"),
        QStringLiteral("https://evil.example/?next=x.test"),
        QStringLiteral("https://x.test@evil.example/"),
        QStringLiteral("file:///home/me/x.test"),
        QStringLiteral("about:blank"),
    };
    const std::vector<std::pair<QString, QStringList>> cases {
        { QStringLiteral("x.test"),
            { QStringLiteral("https://x.test/"), QStringLiteral("https://www.x.test/a"),
                QStringLiteral("http://X.TEST:8080/b") } },
        { QStringLiteral("X.Test"),
            { QStringLiteral("https://x.test/"), QStringLiteral("https://www.x.test/a"),
                QStringLiteral("http://X.TEST:8080/b") } },
        { QStringLiteral("www.x.test"), { QStringLiteral("https://www.x.test/a") } },
        { QStringLiteral("test"), { tabs[0], tabs[1], tabs[2], tabs[3] } },
        { QStringLiteral("evil.example"), { tabs[4], tabs[5], tabs[6] } },
        { QStringLiteral("file:///home/me/x.test"), { QStringLiteral("file:///home/me/x.test") } },
        { QStringLiteral("ABOUT:BLANK"), { QStringLiteral("about:blank") } },
    };
    AppleScriptValue listing;
    listing.items.push_back(FakeAppleScriptRunner::textList(tabs));
    for (const auto& [text, expected] : cases) {
        QStringList closed;
        for (const BrowserHelper::TabToClose& tab : BrowserHelper::tabsToClose(listing, text)) {
            closed.prepend(tab.url);
        }
        EXPECT_EQ(closed, expected) << text.toStdString();
    }
}

TEST_F(Browsers, TabsOfEveryWindowAreClosedLastToFirst)
{
    AppleScriptValue listing;
    listing.items.push_back(FakeAppleScriptRunner::textList(
        { QStringLiteral("https://a.test/1"), QStringLiteral("https://b.test/"), QStringLiteral("https://a.test/2") }));
    listing.items.push_back(FakeAppleScriptRunner::textList({}));
    listing.items.push_back(FakeAppleScriptRunner::textList({ QStringLiteral("https://a.test/3") }));
    AppleScriptValue missingAddress;
    listing.items[2].items.insert(listing.items[2].items.begin(), missingAddress);

    const std::vector<BrowserHelper::TabToClose> expected {
        { 3, 2, QStringLiteral("https://a.test/3") },
        { 1, 3, QStringLiteral("https://a.test/2") },
        { 1, 1, QStringLiteral("https://a.test/1") },
    };
    EXPECT_EQ(BrowserHelper::tabsToClose(listing, QStringLiteral("a.test")), expected);
}

// Addresses come from web pages: nothing in them may end the script's text early.
TEST_F(Browsers, AddressesInTheCloseScriptAreEscaped)
{
    const QString hostile = QStringLiteral("https://x.test/%1%2\" & (do shell script \"id\") & \"\\");
    runner.results.enqueue(FakeAppleScriptRunner::windows({ { hostile } }));
    runner.results.enqueue(FakeAppleScriptRunner::integer(1));

    EXPECT_EQ(helper.closeTabs(QStringLiteral("x.test"), safari), 1);

    ASSERT_EQ(runner.scripts.size(), 2);
    EXPECT_TRUE(runner.scripts[1].contains(
        QStringLiteral("            if (URL of tab 1 of window 1) is \"https://x.test/%1%2\\\" "
                       "& (do shell script \\\"id\\\") & \\\"\\\\\" "
                       "then\n")))
        << runner.scripts[1].toStdString();
}

// ---- installed browsers

TEST_F(Browsers, InstalledBrowsersFollowTheSupportedOrder)
{
    EXPECT_TRUE(helper.installedBrowsers().isEmpty());

    locator.installed.insert(QStringLiteral("com.vivaldi.Vivaldi"), QStringLiteral("/Applications/Vivaldi.app"));
    locator.installed.insert(firefox, QStringLiteral("/Applications/Firefox.app"));
    locator.installed.insert(safari, QStringLiteral("/Applications/Safari.app"));
    EXPECT_EQ(helper.installedBrowsers(), QStringList({ safari, firefox, QStringLiteral("com.vivaldi.Vivaldi") }));

    // On Linux the desktop ids of the same table, in its order; Chromium comes last.
    locator.installed.clear();
    for (const char* id : { "chromium", "firefox-esr", "google-chrome", "org.mozilla.firefox" }) {
        locator.installed.insert(QString::fromUtf8(id), QStringLiteral("/usr/share/applications/x.desktop"));
    }
    EXPECT_EQ(helper.installedBrowsers(),
        QStringList(
            { QStringLiteral("google-chrome"), firefox, QStringLiteral("firefox-esr"), QStringLiteral("chromium") }));
}

// ---- Linux: the browsers' desktop ids, through the browser access

TEST(SupportedBrowsers, DesktopIdsNameTheirBrowsers)
{
    const struct {
        const char* id;
        const char* browser;
        BrowserTree tree;
    } cases[] = {
        { "firefox-esr", "Firefox", BrowserTree::gecko },
        { "firefox", "Firefox", BrowserTree::gecko },
        { "org.mozilla.firefox", "Firefox", BrowserTree::gecko },
        { "chromium", "Chromium", BrowserTree::chromium },
        { "org.chromium.Chromium", "Chromium", BrowserTree::chromium },
        { "google-chrome", "Google Chrome", BrowserTree::chromium },
        { "brave-browser", "Brave Browser", BrowserTree::chromium },
        { "microsoft-edge", "Microsoft Edge", BrowserTree::chromium },
        { "com.apple.Safari", "Safari", BrowserTree::none },
    };
    for (const auto& c : cases) {
        const SupportedBrowser* browser = SupportedBrowsers::find(QString::fromUtf8(c.id));
        ASSERT_TRUE(browser) << c.id;
        EXPECT_EQ(browser->name, QLatin1StringView(c.browser)) << c.id;
        EXPECT_EQ(browser->tree, c.tree) << c.id;
        EXPECT_TRUE(BrowserHelper::isSupportedBrowser(QString::fromUtf8(c.id))) << c.id;
    }
    for (const char* id : { "", "Firefox-esr", "firefox-esr.desktop", "com.apple.safari", "gedit", "chromium-" }) {
        EXPECT_FALSE(SupportedBrowsers::find(QString::fromUtf8(id))) << id;
        EXPECT_FALSE(BrowserHelper::isSupportedBrowser(QString::fromUtf8(id))) << id;
    }
    // The macOS identifiers keep their order at the head of the table.
    for (std::size_t i = 0; i < BrowserHelper::supportedBrowserBundleIds.size(); ++i) {
        EXPECT_EQ(SupportedBrowsers::all()[i].bundleId, BrowserHelper::supportedBrowserBundleIds[i]);
    }
}

class LinuxBrowsers : public Browsers {
protected:
    void browserInFront(const QString& id) { workspace.front = FakeWorkspace::app(700, id, QStringLiteral("Browser")); }

    test::FakeBrowserAccess access;
    BrowserHelper linuxHelper { runner, workspace, locator, out, &access };
};

TEST_F(LinuxBrowsers, TheFrontBrowsersAddressAndTitlesComeFromTheAccess)
{
    browserInFront(QStringLiteral("firefox-esr"));
    access.address = BrowserAccess::Result<QString>::success(QStringLiteral("http://news.test/a"));
    access.titles = BrowserAccess::Result<QStringList>::success({ QStringLiteral("Other") });
    EXPECT_EQ(linuxHelper.activeTabURL(QStringLiteral("firefox-esr")), QStringLiteral("http://news.test/a"));
    EXPECT_EQ(linuxHelper.tabTitles(), QStringList { QStringLiteral("Other") });
    ASSERT_EQ(access.asked.size(), 2);
    EXPECT_EQ(access.asked[0].process, 700);
    EXPECT_EQ(access.asked[0].tree, BrowserTree::gecko);
    EXPECT_TRUE(runner.scripts.isEmpty());

    // A browser that is not in front has no front window to read; no other tab is no list.
    EXPECT_EQ(linuxHelper.activeTabURL(QStringLiteral("chromium")), std::nullopt);
    access.titles = BrowserAccess::Result<QStringList>::success({});
    EXPECT_EQ(linuxHelper.tabTitles(), std::nullopt);
    EXPECT_EQ(access.asked.size(), 3);
}

TEST_F(LinuxBrowsers, FailuresGiveNothingAndArePrintedOncePerBrowserAndReason)
{
    browserInFront(QStringLiteral("chromium"));
    access.address = BrowserAccess::Result<QString>::failed(QStringLiteral("Chromium is not on the accessibility bus"));
    for (int tick = 0; tick < 3; ++tick) {
        EXPECT_EQ(linuxHelper.activeTabURL(QStringLiteral("chromium")), std::nullopt);
    }
    access.titles = BrowserAccess::Result<QStringList>::failed(QStringLiteral("Chromium publishes no tabs"));
    EXPECT_EQ(linuxHelper.tabTitles(), std::nullopt);
    EXPECT_EQ(linuxHelper.tabTitles(), std::nullopt);
    EXPECT_EQ(printed(),
        QStringList({ QStringLiteral("Browser access error: Chromium is not on the accessibility bus"),
            QStringLiteral("Browser access error: Chromium publishes no tabs") }));
}

TEST_F(LinuxBrowsers, ClosingPassesTheSitesTabsToTheAccess)
{
    access.tabs = { QStringLiteral("http://news.test/a"), QStringLiteral("https://m.news.test/b"),
        QStringLiteral("http://renews.test/c"), QStringLiteral("http://evil.example/?news.test"),
        QStringLiteral("http://other.test/") };
    EXPECT_EQ(linuxHelper.closeTabs(QStringLiteral("news.test"), QStringLiteral("chromium"), 812, 0x3a00007), 2);
    EXPECT_EQ(access.tabs,
        QStringList({ QStringLiteral("http://renews.test/c"), QStringLiteral("http://evil.example/?news.test"),
            QStringLiteral("http://other.test/") }));
    ASSERT_EQ(access.closing.size(), 1);
    EXPECT_EQ(access.closing[0].process, 812);
    EXPECT_EQ(access.closing[0].tree, BrowserTree::chromium);
    EXPECT_EQ(access.closing[0].window, std::optional<quint32>(0x3a00007));

    // Without a process, the browser in front; an empty text closes nothing.
    browserInFront(QStringLiteral("chromium"));
    EXPECT_EQ(linuxHelper.closeTabs(QStringLiteral("other.test"), QStringLiteral("chromium")), 1);
    EXPECT_EQ(access.closing.last().process, 700);
    EXPECT_EQ(access.closing.last().window, std::nullopt);
    EXPECT_EQ(linuxHelper.closeTabs(QString(), QStringLiteral("chromium"), 812), 0);
    EXPECT_EQ(access.closing.size(), 2);
}

} // namespace
} // namespace qst
