#include "X11TestFixture.h"

#include "HeldDesktopEntryReads.h"
#include "LogCapture.h"

#include "QSTPlatform/linux/AtSpiWindowLocator.h"
#include "QSTPlatform/linux/X11Monitors.h"

#include <QCoreApplication>

#include <algorithm>
#include <unistd.h>

namespace qst {
namespace {

using test::X11TestClient;

class X11WorkspaceTest : public test::X11Test {
protected:
    void namesWindowsWhileAFolderIsRead(bool slowFolderFirst);
};

constexpr QLatin1StringView kProbeEntry { "[Desktop Entry]\n"
                                          "Type=Application\n"
                                          "Name=Probe Viewer\n"
                                          "StartupWMClass=QstProbe\n"
                                          "Exec=/opt/probe/probe-viewer %U\n" };

TEST_F(X11WorkspaceTest, FrontApplicationIsTheOwnerOfTheActiveWindowNamedByItsDesktopEntry)
{
    struct Case {
        const char* name;
        QByteArray entryFile; // written as "case.desktop" when not empty
        QString wmClass;
        std::optional<QString> bundleIdentifier;
        std::optional<QString> localizedName;
    };
    const std::vector<Case> cases {
        { "by StartupWMClass", QByteArray(kProbeEntry.data(), kProbeEntry.size()), "probe,QstProbe", "case",
            "Probe Viewer" },
        { "by id equal to the class, any case",
            "[Desktop Entry]\nType=Application\nName=Case Tool\nExec=/usr/bin/case-tool\n", "tool,Case", "case",
            "Case Tool" },
        { "by the program", "[Desktop Entry]\nType=Application\nName=Window Helper\nExec=env A=1 qst_test_window -x\n",
            "helper,Unknown", "case", "Window Helper" },
        // Without a desktop entry: a name of its own, which rules name and the display name gives.
        { "no entry: the class", "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n", "plain,Plain",
            "x11:Plain", "Plain" },
        { "no entry, no class: the instance", "", "loner,", "x11:loner", "loner" },
        { "no entry, no WM_CLASS text: the program", "", ",", "x11:qst_test_window", "qst_test_window" },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QFile::remove(applicationsFolder() + QStringLiteral("/case.desktop"));
        writeDesktopEntry(QStringLiteral("case.desktop"), testCase.entryFile);
        X11Workspace& workspace = makeWorkspace();
        test::X11TestClient& client = startWindow({ QStringLiteral("--class"), testCase.wmClass });
        ASSERT_TRUE(waitUntilActive(client.window()));

        const auto front = workspace.frontmostApplication();
        ASSERT_TRUE(front);
        EXPECT_EQ(front->processIdentifier, client.pid());
        EXPECT_EQ(front->bundleIdentifier, testCase.bundleIdentifier);
        EXPECT_EQ(front->localizedName, testCase.localizedName);
        EXPECT_EQ(workspace.displayName(*front), testCase.localizedName);
        clients.clear();
    }
}

TEST_F(X11WorkspaceTest, AClientWithoutNetWmPidIsOwnedByTheProcessTheServerKnows)
{
    X11Workspace& workspace = makeWorkspace();
    auto client = X11TestClient::xmessage(QStringLiteral("qst-no-pid"), QStringLiteral("300x120+200+200"), probe);
    ASSERT_TRUE(client);
    ASSERT_TRUE(probe.values(client->window(), "_NET_WM_PID").empty());
    ASSERT_TRUE(waitUntilActive(client->window()));

    const auto front = workspace.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->processIdentifier, client->pid());
    EXPECT_EQ(front->bundleIdentifier, QStringLiteral("x11:Xmessage"));

    const auto list = workspace.onScreenWindows();
    ASSERT_TRUE(list);
    EXPECT_EQ(entryOf(*list, client->window()).value(WindowListKeys::ownerPID).toLongLong(), client->pid());
}

TEST_F(X11WorkspaceTest, WindowListRunsFrontToBackWithFramesAsDrawn)
{
    X11Workspace& workspace = makeWorkspace();
    X11TestClient& back = startWindow({ QStringLiteral("--geometry"), QStringLiteral("300x200+40+60") });
    X11TestClient& front = startWindow({ QStringLiteral("--geometry"), QStringLiteral("250x300+500+400") });
    ASSERT_TRUE(waitUntilActive(front.window()));

    auto list = workspace.onScreenWindows();
    ASSERT_TRUE(list);
    ASSERT_GE(indexOf(*list, back.window()), 0);
    EXPECT_LT(indexOf(*list, front.window()), indexOf(*list, back.window()));
    for (X11TestClient* client : { &back, &front }) {
        const QVariantMap entry = entryOf(*list, client->window());
        EXPECT_EQ(entry.value(WindowListKeys::layer), QVariant(0));
        EXPECT_EQ(entry.value(WindowListKeys::ownerPID), QVariant(client->pid()));
        EXPECT_EQ(entry.value(WindowListKeys::number), QVariant(quint32(client->window())));
        // The frame as the window manager drew it, title bar and borders included.
        const auto drawn = probe.outerFrame(client->window());
        ASSERT_TRUE(drawn);
        EXPECT_EQ(boundsOf(entry), *drawn);
        EXPECT_GT(drawn->height(), probe.rectangle(client->window())->height());
    }
    EXPECT_EQ(boundsOf(entryOf(*list, back.window())).topLeft(), QPoint(40, 60));

    // Raising the back window puts it first.
    ASSERT_TRUE(workspace.activate(back.pid()));
    ASSERT_TRUE(waitUntilActive(back.window()));
    list = workspace.onScreenWindows();
    ASSERT_TRUE(list);
    EXPECT_LT(indexOf(*list, back.window()), indexOf(*list, front.window()));
}

// What was read last is asked about again together with the list: every read still shows what
// changed since, for the workspace and for the accessibility bus's window locator alike.
TEST_F(X11WorkspaceTest, EveryReadShowsTheWindowsAsTheyAreNow)
{
    X11Workspace& workspace = makeWorkspace();
    AtSpiWindowLocator locator;
    X11TestClient& moved = startWindow({ QStringLiteral("--geometry"), QStringLiteral("300x200+40+60") });
    X11TestClient& closing = startWindow({ QStringLiteral("--geometry"), QStringLiteral("200x200+500+60") });
    ASSERT_TRUE(waitUntilActive(closing.window()));
    const auto before = workspace.onScreenWindows();
    ASSERT_TRUE(before);
    ASSERT_GE(indexOf(*before, closing.window()), 0);
    ASSERT_EQ(workspace.frontmostApplication()->processIdentifier, closing.pid());
    const QList<AtSpiWindowLocator::Candidate> locatedBefore = locator.windowsOf(moved.pid());
    ASSERT_EQ(locatedBefore.size(), 1);

    // Between two reads a window moves, one closes and another opens (its id may well be that
    // of the closed one: the server gives a new client the ids of one that has gone).
    const QRect movedFrom = probe.outerFrame(moved.window()).value_or(QRect());
    probe.place(moved.window(), QRect(200, 300, 300, 200));
    const xcb_window_t closed = closing.window();
    const qint64 closedPid = closing.pid();
    std::erase_if(clients, [&](const auto& client) { return client.get() == &closing; });
    ASSERT_TRUE(test::waitUntil([&] { return !probe.isClient(closed); }));
    X11TestClient& opened = startWindow({ QStringLiteral("--geometry"), QStringLiteral("250x150+700+500") });
    ASSERT_TRUE(waitUntilActive(opened.window()));
    ASSERT_TRUE(test::waitUntil([&] { return probe.outerFrame(moved.window()) != movedFrom; }));
    const std::optional<QRect> movedFrame = probe.outerFrame(moved.window());
    const std::optional<QRect> openedFrame = probe.outerFrame(opened.window());
    ASSERT_TRUE(movedFrame && openedFrame);

    const auto after = workspace.onScreenWindows();
    ASSERT_TRUE(after);
    for (const QVariant& entry : *after) {
        EXPECT_NE(entry.toMap().value(WindowListKeys::ownerPID), QVariant(closedPid));
    }
    EXPECT_EQ(boundsOf(entryOf(*after, moved.window())), *movedFrame);
    EXPECT_EQ(entryOf(*after, opened.window()).value(WindowListKeys::ownerPID), QVariant(opened.pid()));
    EXPECT_EQ(boundsOf(entryOf(*after, opened.window())), *openedFrame);
    EXPECT_EQ(workspace.frontmostApplication()->processIdentifier, opened.pid());

    const QList<AtSpiWindowLocator::Candidate> located = locator.windowsOf(moved.pid());
    ASSERT_EQ(located.size(), 1);
    EXPECT_EQ(located.front().window, moved.window());
    EXPECT_EQ(located.front().frame.topLeft() - locatedBefore.front().frame.topLeft(),
        movedFrame->topLeft() - movedFrom.topLeft());
    // The opened window is the new client's, even where it has the closed window's id.
    const QList<AtSpiWindowLocator::Candidate> locatedOpened = locator.windowsOf(opened.pid());
    ASSERT_EQ(locatedOpened.size(), 1);
    EXPECT_EQ(locatedOpened.front().window, opened.window());
    EXPECT_TRUE(locator.windowsOf(closedPid).isEmpty());
}

TEST_F(X11WorkspaceTest, PanelsAndToolWindowsAreInOtherLayersAndMinimisedWindowsAreNotListed)
{
    X11Workspace& workspace = makeWorkspace();
    X11TestClient& dock = startWindow({ QStringLiteral("--type"), QStringLiteral("dock"), QStringLiteral("--geometry"),
        QStringLiteral("400x30+0+990") });
    X11TestClient& utility = startWindow({ QStringLiteral("--type"), QStringLiteral("utility") });
    X11TestClient& dialog = startWindow({ QStringLiteral("--type"), QStringLiteral("dialog") });
    X11TestClient& minimised = startWindow({});
    probe.minimise(minimised.window());
    ASSERT_TRUE(test::waitUntil([&] { return !probe.isViewable(minimised.window()); }));

    const auto list = workspace.onScreenWindows();
    ASSERT_TRUE(list);
    EXPECT_EQ(entryOf(*list, dock.window()).value(WindowListKeys::layer), QVariant(X11Workspace::kDockLayer));
    EXPECT_EQ(entryOf(*list, utility.window()).value(WindowListKeys::layer), QVariant(X11Workspace::kFloatingLayer));
    EXPECT_EQ(entryOf(*list, dialog.window()).value(WindowListKeys::layer), QVariant(X11Workspace::kNormalLayer));
    EXPECT_EQ(indexOf(*list, minimised.window()), -1);

    // Activation brings a minimised window back.
    ASSERT_TRUE(workspace.activate(minimised.pid()));
    ASSERT_TRUE(waitUntilActive(minimised.window()));
    // The window manager may make it active before it has mapped it again and cleared its hidden
    // state: the list shows it once both are done.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto listed = workspace.onScreenWindows();
        return listed && indexOf(*listed, minimised.window()) >= 0;
    }));
    const auto shown = workspace.onScreenWindows();
    ASSERT_TRUE(shown);
    EXPECT_LT(indexOf(*shown, minimised.window()), indexOf(*shown, dialog.window()));
}

TEST_F(X11WorkspaceTest, FullScreenStateComesWithTheWindowsFrameOnItsScreen)
{
    X11Workspace& workspace = makeWorkspace();
    X11TestClient& normal = startWindow({ QStringLiteral("--geometry"), QStringLiteral("300x200+100+100") });
    X11TestClient& full = startWindow({ QStringLiteral("--fullscreen") });
    ASSERT_TRUE(test::waitUntil(
        [&] { return probe.atomNames(full.window(), "_NET_WM_STATE").contains("_NET_WM_STATE_FULLSCREEN"); }));

    const QList<ScreenInfo> screens = workspace.screens();
    ASSERT_FALSE(screens.isEmpty());
    EXPECT_EQ(screens.front().frame, QRectF(*probe.rectangle(probe.root())));

    const WindowFullScreenState state = workspace.fullScreenState(full.pid(), full.window());
    EXPECT_TRUE(state.isFullScreen);
    EXPECT_EQ(state.frame, screens.front().frame);

    const WindowFullScreenState notFull = workspace.fullScreenState(normal.pid(), normal.window());
    EXPECT_FALSE(notFull.isFullScreen);
    EXPECT_EQ(notFull.frame, QRectF(*probe.outerFrame(normal.window())));

    // Another application's window, and a window that is no client, are not looked at.
    EXPECT_EQ(workspace.fullScreenState(normal.pid(), full.window()), WindowFullScreenState {});
    EXPECT_EQ(workspace.fullScreenState(full.pid(), probe.root()), WindowFullScreenState {});

    probe.setState(full.window(), "_NET_WM_STATE_FULLSCREEN", false);
    ASSERT_TRUE(test::waitUntil([&] { return !workspace.fullScreenState(full.pid(), full.window()).isFullScreen; }));
}

TEST_F(X11WorkspaceTest, ActivationMakesTheApplicationsWindowActive)
{
    X11Workspace& workspace = makeWorkspace();
    X11TestClient& first = startWindow({});
    X11TestClient& second = startWindow({});
    ASSERT_TRUE(waitUntilActive(second.window()));

    EXPECT_TRUE(workspace.activate(first.pid()));
    ASSERT_TRUE(waitUntilActive(first.window()));
    EXPECT_TRUE(probe.isDrawnAbove(first.window(), second.window()));
    EXPECT_EQ(workspace.frontmostApplication()->processIdentifier, first.pid());

    // A process without a window has nothing to activate.
    QProcess idle;
    idle.start(QStringLiteral("sleep"), { QStringLiteral("30") });
    ASSERT_TRUE(idle.waitForStarted());
    EXPECT_FALSE(workspace.activate(idle.processId()));
    idle.kill();
    idle.waitForFinished();
}

TEST_F(X11WorkspaceTest, ForceTerminateEndsTheOwnerOfAWindowAndReportsIt)
{
    writeDesktopEntry(QStringLiteral("probe.desktop"), QByteArray(kProbeEntry.data(), kProbeEntry.size()));
    X11Workspace& workspace = makeWorkspace();
    QList<RunningApplication> ended;
    QObject::connect(&workspace, &Workspace::applicationTerminated,
        [&](const RunningApplication& application) { ended.append(application); });
    X11TestClient& client = startWindow({ QStringLiteral("--class"), QStringLiteral("probe,QstProbe") });
    ASSERT_TRUE(waitUntilActive(client.window()));
    const auto front = workspace.frontmostApplication();
    ASSERT_TRUE(front);

    EXPECT_TRUE(workspace.forceTerminate(client.pid()));
    ASSERT_TRUE(client.waitForExit());
    EXPECT_EQ(client.process().exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(test::waitUntil([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(ended, QList<RunningApplication> { *front });
    EXPECT_EQ(front->bundleIdentifier, QStringLiteral("probe"));
}

TEST_F(X11WorkspaceTest, ForceTerminateRefusesProcessesThatOwnNoWindowHere)
{
    X11Workspace& workspace = makeWorkspace();
    QProcess idle;
    idle.start(QStringLiteral("sleep"), { QStringLiteral("30") });
    ASSERT_TRUE(idle.waitForStarted());

    EXPECT_FALSE(workspace.forceTerminate(idle.processId()));
    EXPECT_FALSE(workspace.forceTerminate(QCoreApplication::applicationPid()));
    EXPECT_FALSE(workspace.forceTerminate(1));
    EXPECT_FALSE(workspace.forceTerminate(0));
    EXPECT_FALSE(workspace.forceTerminate(-5));
    EXPECT_EQ(idle.state(), QProcess::Running);
    idle.kill();
    idle.waitForFinished();
}

TEST_F(X11WorkspaceTest, AnApplicationThatQuitsByItselfIsReportedWithItsIdentity)
{
    writeDesktopEntry(QStringLiteral("probe.desktop"), QByteArray(kProbeEntry.data(), kProbeEntry.size()));
    X11Workspace& workspace = makeWorkspace();
    QList<RunningApplication> ended;
    QObject::connect(&workspace, &Workspace::applicationTerminated,
        [&](const RunningApplication& application) { ended.append(application); });
    // Never asked for: the workspace learns of it from the client list.
    X11TestClient& client = startWindow({ QStringLiteral("--class"), QStringLiteral("probe,QstProbe") });
    const qint64 pid = client.pid();
    ASSERT_TRUE(test::waitUntil([&] { return workspace.isWatching(pid); }));

    client.quit();
    ASSERT_TRUE(client.waitForExit());
    ASSERT_TRUE(test::waitUntil([&] { return !ended.isEmpty(); }));
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended.front().processIdentifier, pid);
    EXPECT_EQ(ended.front().bundleIdentifier, QStringLiteral("probe"));
    EXPECT_EQ(ended.front().localizedName, QStringLiteral("Probe Viewer"));
}

// The desktop entries are read in the background. A window seen before they have come is not named
// meanwhile (there is no front application), and named once they have: its application is known by
// its entry alone, from the first time it is named up to its end.
TEST_F(X11WorkspaceTest, AWindowSeenBeforeTheDesktopEntriesComeIsNamedOnceUnderItsEntry)
{
    writeDesktopEntry(QStringLiteral("probe.desktop"), QByteArray(kProbeEntry.data(), kProbeEntry.size()));
    test::HeldDesktopEntryReads reads;
    X11Workspace& workspace = makeWorkspace(reads.source({ applicationsFolder() }));
    QList<RunningApplication> ended;
    QObject::connect(&workspace, &Workspace::applicationTerminated,
        [&](const RunningApplication& application) { ended.append(application); });

    X11TestClient& client = startWindow({ QStringLiteral("--class"), QStringLiteral("probe,QstProbe") });
    const qint64 pid = client.pid();
    ASSERT_TRUE(waitUntilActive(client.window()));
    ASSERT_TRUE(test::waitUntil([&] { return reads.arrived() == 1; }));
    test::drainEvents();
    EXPECT_FALSE(workspace.frontmostApplication());
    EXPECT_FALSE(workspace.hasReadDesktopEntries());

    reads.letOneGo();
    // Named from the client list when the entries come, before anyone asks.
    ASSERT_TRUE(test::waitUntil([&] { return workspace.isWatching(pid); }));
    const auto front = workspace.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->bundleIdentifier, QStringLiteral("probe"));
    EXPECT_EQ(front->localizedName, QStringLiteral("Probe Viewer"));

    client.quit();
    ASSERT_TRUE(client.waitForExit());
    ASSERT_TRUE(test::waitUntil([&] { return !ended.isEmpty(); }));
    test::drainEvents();
    EXPECT_EQ(ended, QList<RunningApplication> { *front });
}

// While an applications folder takes long to read (a large tree, or the person's own on a network
// home), the front window is named by the entry of a folder read already, whether the slow folder
// comes before it in order of importance or after; a window whose entry lies in the slow folder,
// named by its class meanwhile, is named by its entry once the read has come whole, up to its end.
void X11WorkspaceTest::namesWindowsWhileAFolderIsRead(bool slowFolderFirst)
{
    writeDesktopEntry(QStringLiteral("probe.desktop"), QByteArray(kProbeEntry.data(), kProbeEntry.size()));
    const QString slowFolder = folder.path() + QStringLiteral("/slow-applications");
    ASSERT_TRUE(QDir().mkpath(slowFolder));
    {
        QFile other(slowFolder + QStringLiteral("/other-tool.desktop"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("[Desktop Entry]\nType=Application\nName=Other Tool\nStartupWMClass=QstOther\nExec=other\n");
    }
    test::HeldDesktopEntryDirectory slow(slowFolder);
    X11Workspace& workspace = makeWorkspace(
        std::make_shared<DesktopEntrySource>(slowFolderFirst ? QStringList { slowFolder, applicationsFolder() }
                                                             : QStringList { applicationsFolder(), slowFolder },
            nullptr, slow.gate()));
    QList<RunningApplication> ended;
    QObject::connect(&workspace, &Workspace::applicationTerminated,
        [&](const RunningApplication& application) { ended.append(application); });

    X11TestClient& other = startWindow({ QStringLiteral("--class"), QStringLiteral("other,QstOther") });
    ASSERT_TRUE(waitUntilActive(other.window()));
    X11TestClient& client = startWindow({ QStringLiteral("--class"), QStringLiteral("probe,QstProbe") });
    ASSERT_TRUE(waitUntilActive(client.window()));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const auto front = workspace.frontmostApplication();
            return front && front->bundleIdentifier == QStringLiteral("probe");
        },
        std::chrono::seconds(3)))
        << "the window is not named within a few ticks while the slow folder is read";
    EXPECT_TRUE(slow.arrived());
    EXPECT_FALSE(workspace.hasReadDesktopEntries());
    EXPECT_EQ(workspace.displayName(*workspace.frontmostApplication()), QStringLiteral("Probe Viewer"));

    slow.letGo();
    ASSERT_TRUE(test::waitUntil([&] { return workspace.hasReadDesktopEntries(); }));
    test::drainEvents();
    other.quit();
    ASSERT_TRUE(other.waitForExit());
    ASSERT_TRUE(test::waitUntil([&] {
        return std::any_of(ended.cbegin(), ended.cend(), [](const RunningApplication& application) {
            return application.bundleIdentifier == QStringLiteral("other-tool");
        });
    })) << "the window in the background is not named by its entry once the slow folder is read";
}

TEST_F(X11WorkspaceTest, AWindowIsNamedByAFolderReadWhileASlowerOneIsRead)
{
    namesWindowsWhileAFolderIsRead(false);
}

TEST_F(X11WorkspaceTest, AWindowIsNamedByALaterFolderWhileTheFirstIsRead)
{
    namesWindowsWhileAFolderIsRead(true);
}

// Links that lead back into the applications folder (anyone can make them in their own) do not
// keep its entries from being read: the window is named by its entry, as without them.
TEST_F(X11WorkspaceTest, LinksThatFormCyclesInTheApplicationsFolderLeaveWindowsNamed)
{
    writeDesktopEntry(QStringLiteral("probe.desktop"), QByteArray(kProbeEntry.data(), kProbeEntry.size()));
    const QDir applications(applicationsFolder());
    ASSERT_TRUE(applications.mkpath(QStringLiteral("vendor")) && applications.mkpath(QStringLiteral("other")));
    for (int i = 0; i < 20; ++i) {
        writeDesktopEntry(QStringLiteral("vendor/tool-%1.desktop").arg(i),
            QStringLiteral("[Desktop Entry]\nType=Application\nName=Tool %1\nExec=tool-%1\n").arg(i).toUtf8());
    }
    for (const auto& [link, target] : std::vector<std::pair<QString, QByteArray>> { { "a", "." }, { "b", "." },
             { "vendor/up", ".." }, { "vendor/to-other", "../other" }, { "other/to-vendor", "../vendor" } }) {
        ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(applications.filePath(link)).constData()), 0);
    }

    X11Workspace& workspace = makeWorkspace();
    ASSERT_TRUE(workspace.hasReadDesktopEntries());
    X11TestClient& client = startWindow({ QStringLiteral("--class"), QStringLiteral("probe,QstProbe") });
    ASSERT_TRUE(waitUntilActive(client.window()));
    const auto front = workspace.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->processIdentifier, client.pid());
    EXPECT_EQ(front->bundleIdentifier, QStringLiteral("probe"));
    EXPECT_EQ(workspace.displayName(*front), QStringLiteral("Probe Viewer"));
}

// An entry added while the workspace runs names its application from then on.
TEST_F(X11WorkspaceTest, AnEntryAddedWhileRunningNamesItsApplication)
{
    X11Workspace& workspace = makeWorkspace();
    X11TestClient& first = startWindow({ QStringLiteral("--class"), QStringLiteral("probe,QstProbe") });
    ASSERT_TRUE(waitUntilActive(first.window()));
    ASSERT_EQ(workspace.frontmostApplication()->bundleIdentifier, QStringLiteral("x11:QstProbe"));

    writeDesktopEntry(QStringLiteral("probe.desktop"), QByteArray(kProbeEntry.data(), kProbeEntry.size()));
    EXPECT_TRUE(
        test::waitUntil([&] { return workspace.frontmostApplication()->bundleIdentifier == QStringLiteral("probe"); }));
    X11TestClient& second = startWindow({ QStringLiteral("--class"), QStringLiteral("probe,QstProbe") });
    ASSERT_TRUE(waitUntilActive(second.window()));
    const auto front = workspace.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->processIdentifier, second.pid());
    EXPECT_EQ(front->bundleIdentifier, QStringLiteral("probe"));
    EXPECT_EQ(workspace.displayName(*front), QStringLiteral("Probe Viewer"));
}

TEST_F(X11WorkspaceTest, OwnProcessIdentifierIsThisProcess)
{
    EXPECT_EQ(makeWorkspace().ownProcessIdentifier(), QCoreApplication::applicationPid());
}

TEST(X11WorkspaceWithoutDisplay, SaysOnceThatItNeedsX11AndReportsAnEmptyWorkspace)
{
    struct Case {
        const char* name;
        QByteArray waylandDisplay;
        std::string expectedLine;
    };
    const std::vector<Case> cases {
        { "Wayland session", "wayland-0",
            "warning|This is a Wayland session without an X display: the engine can only run under X11 (XWayland "
            "included), so no window will be observed" },
        { "no display at all", "",
            "warning|There is no X display (DISPLAY is not set): the engine can only run under X11, so no window "
            "will be observed" },
    };
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    const QByteArray session = qgetenv("XDG_SESSION_TYPE");
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        qunsetenv("DISPLAY");
        qunsetenv("XDG_SESSION_TYPE");
        qputenv("WAYLAND_DISPLAY", testCase.waylandDisplay);
        test::LogCapture log;
        X11Workspace workspace(std::make_unique<DesktopEntryLookup>(QStringList {}, false),
            AccessibilityBusStatus(QDBusConnection(QStringLiteral("none"))));
        EXPECT_FALSE(workspace.isConnected());
        EXPECT_EQ(workspace.frontmostApplication(), std::nullopt);
        EXPECT_EQ(workspace.onScreenWindows(), std::nullopt);
        EXPECT_TRUE(workspace.screens().isEmpty());
        EXPECT_FALSE(workspace.fullScreenState(2, 3).isFullScreen);
        EXPECT_FALSE(workspace.activate(2));
        EXPECT_FALSE(workspace.forceTerminate(2));
        EXPECT_FALSE(workspace.isAccessibilityTrusted());
        const auto lines = log.lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), testCase.expectedLine), 1) << ::testing::PrintToString(lines);
    }
    qputenv("DISPLAY", display);
    qputenv("WAYLAND_DISPLAY", wayland);
    qputenv("XDG_SESSION_TYPE", session);
    if (wayland.isEmpty()) {
        qunsetenv("WAYLAND_DISPLAY");
    }
    if (session.isEmpty()) {
        qunsetenv("XDG_SESSION_TYPE");
    }
    if (display.isEmpty()) {
        qunsetenv("DISPLAY");
    }
}

TEST_F(X11WorkspaceTest, MonitorsComeFromTheServerInItsPixels)
{
    const auto monitors = readX11Monitors(probe.connection(), probe.root());
    ASSERT_FALSE(monitors.empty());
    EXPECT_EQ(monitors.front().geometry, *probe.rectangle(probe.root()));
    EXPECT_FALSE(monitors.front().name.isEmpty());

    // A name is asked for once: later reads take it from the names already known.
    X11AtomNames names;
    EXPECT_EQ(readX11Monitors(probe.connection(), probe.root(), &names), monitors);
    const xcb_atom_t atom = probe.atom(monitors.front().name.toUtf8().constData());
    ASSERT_EQ(names.count(atom), 1u);
    EXPECT_EQ(names.at(atom), monitors.front().name);
    names[atom] = QStringLiteral("known");
    EXPECT_EQ(readX11Monitors(probe.connection(), probe.root(), &names).front().name, QStringLiteral("known"));
}

} // namespace
} // namespace qst
