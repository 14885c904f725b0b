#include "Quellstay/Stores/AppsInfoStore.h"
#include "Quellstay/Stores/AppOrWebsiteSuggestionItem.h"

#include "QSTPlatform/linux/DesktopEntryApplicationScanner.h"
#include "QSTPlatform/linux/DesktopEntryIndex.h"
#include "QSTPlatform/linux/DesktopEntryLookup.h"
#include "QSTPlatform/linux/DesktopEntrySource.h"

#include "Async.h"
#include "LogCapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <semaphore>
#include <unordered_set>

namespace qst {
namespace {

// A temporary XDG data tree: the user's folder and two system folders, set as the session's
// XDG_DATA_HOME and XDG_DATA_DIRS while the test runs.
class XdgFolders : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString home = root.filePath(QStringLiteral("home"));
    QString system1 = root.filePath(QStringLiteral("sys1"));
    QString system2 = root.filePath(QStringLiteral("sys2"));

    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        savedHome_ = qgetenv("XDG_DATA_HOME");
        savedDirs_ = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_HOME", home.toUtf8());
        qputenv("XDG_DATA_DIRS", (system1 + u':' + system2).toUtf8());
    }

    void TearDown() override
    {
        restore("XDG_DATA_HOME", savedHome_);
        restore("XDG_DATA_DIRS", savedDirs_);
    }

    void write(const QString& base, const QString& relativePath, const QByteArray& contents)
    {
        const QString path = base + u'/' + relativePath;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    void writeIcon(const QString& path, int side)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(path, "PNG"));
    }

    static QByteArray application(const QByteArray& name, const QByteArray& more = {})
    {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n" + more;
    }

    // The tree of the catalogue tests; see the comments for what each entry checks.
    void writeTree()
    {
        // The user's entry replaces the system one of the same id.
        write(home, "applications/qst-editor.desktop",
            application("Editor", "Icon=qst-editor\nStartupWMClass=EditorWindow\n"));
        write(system1, "applications/qst-editor.desktop", application("Old Editor"));
        // A hidden entry deletes its id, the system entry under it included.
        write(home, "applications/qst-viewer.desktop", "[Desktop Entry]\nHidden=true\n");
        write(system1, "applications/qst-viewer.desktop", application("Viewer"));
        // Hidden files and folders are not visited.
        write(home, "applications/.qst-secret.desktop", application("Secret"));
        write(home, "applications/.private/qst-private.desktop", application("Private"));
        // Not shown in menus.
        write(system1, "applications/qst-settings.desktop", application("Settings", "NoDisplay=true\n"));
        // In a sub-folder: the id joins the folders with "-"; the icon is an absolute path.
        write(system1, "applications/kde/qst-okular.desktop",
            application("Okular", "Icon=" + root.filePath(QStringLiteral("okular.png")).toUtf8() + "\n"));
        // Two applications of the same name are both listed.
        write(system2, "applications/qst-browser.desktop", application("Web Browser", "Icon=qst-loose\n"));
        write(system2, "applications/qst-browser-beta.desktop", application("Web Browser"));
        // An icon the theme does not have: listed without one. The name is not localized.
        write(system2, "applications/qst-calc.desktop",
            application("Calculator\\sPro", "Name[de]=Rechner\nIcon=qst-missing\n"));
        // Not applications.
        write(system2, "applications/qst-link.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://x\n");
        write(system2, "applications/qst-noname.desktop", "[Desktop Entry]\nType=Application\nExec=true\n");
        write(system2, "applications/qst-broken.desktop", "no group at all\n");

        // The theme's index lies in one base folder; its sizes are looked up in all of them.
        write(system1, "icons/hicolor/index.theme",
            "[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps,48x48/apps\n\n[16x16/apps]\nSize=16\nType=Fixed\n\n"
            "[48x48/apps]\nSize=48\nType=Fixed\n");
        writeIcon(home + QStringLiteral("/icons/hicolor/16x16/apps/qst-editor.png"), 16);
        writeIcon(system2 + QStringLiteral("/icons/hicolor/48x48/apps/qst-editor.png"), 48);
        writeIcon(root.filePath(QStringLiteral("okular.png")), 32);
        writeIcon(system2 + QStringLiteral("/pixmaps/qst-loose.png"), 24);
    }

private:
    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }

    QByteArray savedHome_;
    QByteArray savedDirs_;
};

using AppsInfoStoreTest = XdgFolders;

TEST_F(AppsInfoStoreTest, ScanListsTheVisibleApplicationEntriesOfTheSession)
{
    writeTree();
    test::LogCapture log;
    AppsInfoStore store(std::make_shared<DesktopEntryApplicationScanner>());
    std::vector<std::string> emitted;
    QObject::connect(&store, &AppsInfoStore::isLoadingChanged,
        [&](bool loading) { emitted.push_back(loading ? "loading" : "loaded"); });
    QObject::connect(&store, &AppsInfoStore::installedAppsChanged, [&] { emitted.push_back("apps"); });

    test::await(store.fetchApps());

    EXPECT_EQ(emitted, (std::vector<std::string> { "loading", "loaded", "apps" }));
    EXPECT_FALSE(store.isLoading());
    const auto& apps = store.installedApps();
    std::vector<std::string> rows;
    for (const AppInfo& app : apps) {
        rows.push_back(app.bundleId + " | " + app.name + " | " + app.nameLower + " | "
            + (app.appIcon ? std::to_string(app.appIcon->image().width()) : std::string("no icon")));
    }
    EXPECT_EQ(rows,
        (std::vector<std::string> {
            "qst-editor | Editor | editor | 48", // the theme size nearest to the list's, from another base folder
            "kde-qst-okular | Okular | okular | 32",
            "qst-browser-beta | Web Browser | web browser | no icon",
            "qst-browser | Web Browser | web browser | 24", // a loose pixmap
            "qst-calc | Calculator Pro | calculator pro | no icon",
        }));
    EXPECT_TRUE(log.contains("debug|[AppsInfoStore] - 💻 Building installed apps list..."));
    EXPECT_TRUE(log.contains("debug|[AppsInfoStore] - Found 5 apps. "));
}

TEST_F(AppsInfoStoreTest, ScanWithoutApplicationFoldersEndsEmpty)
{
    test::LogCapture log;
    AppsInfoStore store(std::make_shared<DesktopEntryApplicationScanner>());
    store.setInstalledApps({ AppInfo("old", std::nullopt, "Old") });
    QSignalSpy loading(&store, &AppsInfoStore::isLoadingChanged);

    test::await(store.fetchApps());

    EXPECT_TRUE(store.installedApps().empty());
    ASSERT_EQ(loading.count(), 2);
    EXPECT_FALSE(store.isLoading());
    EXPECT_TRUE(log.contains("debug|[AppsInfoStore] - Found 0 apps. "));
}

// A scan that runs until it is told to stop, then returns what it found so far.
class ScanUntilStopped final : public InstalledApplicationScanner {
public:
    std::vector<InstalledApplication> scan(std::stop_token stop) const override
    {
        started.release();
        std::mutex mutex;
        std::condition_variable_any stopped;
        std::unique_lock lock(mutex);
        stopped.wait_for(lock, stop, std::chrono::seconds(60), [] { return false; });
        return { InstalledApplication { QStringLiteral("partial"), QStringLiteral("Partial"), std::nullopt } };
    }

    mutable std::binary_semaphore started { 0 };
};

TEST_F(AppsInfoStoreTest, AStoppedScanEndsAtOnceAndPublishesNothing)
{
    auto scanner = std::make_shared<ScanUntilStopped>();
    AppsInfoStore store(scanner);
    store.setInstalledApps({ AppInfo("old", std::nullopt, "Old") });
    QSignalSpy published(&store, &AppsInfoStore::installedAppsChanged);
    QElapsedTimer timer;
    timer.start();

    QCoro::Task<void> scan = store.fetchApps();
    ASSERT_TRUE(scanner->started.try_acquire_for(std::chrono::seconds(30))) << "the scan did not start";
    store.stopScans();
    test::await(std::move(scan));

    EXPECT_LT(timer.elapsed(), 30'000) << "the scan ran on to its end";
    EXPECT_EQ(published.count(), 0);
    ASSERT_EQ(store.installedApps().size(), 1u);
    EXPECT_EQ(store.installedApps().front().bundleId, "old");

    // The real scan stops before its first entry.
    writeTree();
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_TRUE(DesktopEntryApplicationScanner().scan(stopped.get_token()).empty());
    EXPECT_EQ(DesktopEntryApplicationScanner().scan({}).size(), 5u);
}

// The workspace names a running application through the same entries: a rule made from the
// catalogue carries the name the workspace reports.
TEST_F(AppsInfoStoreTest, RunningApplicationsAreNamedFromTheSameEntries)
{
    writeTree();
    const std::vector<InstalledApplication> catalogue = DesktopEntryApplicationScanner().scan({});
    DesktopEntryLookup running(DesktopEntryIndex::applicationDirectories(), false);
    ASSERT_TRUE(test::waitUntil([&] { return running.isReady(); }));
    for (const InstalledApplication& application : catalogue) {
        const auto entry = running.match(QString(), application.identifier, QString());
        ASSERT_TRUE(entry) << application.identifier.toStdString();
        EXPECT_EQ(entry->id, application.identifier);
        EXPECT_EQ(entry->name, application.name);
    }

    const struct {
        QString instance;
        QString windowClass;
        std::optional<QString> id;
        QString name;
    } cases[] = {
        { "editor", "EditorWindow", "qst-editor", "Editor" }, // StartupWMClass
        { "qst-calc", "Qst-calc", "qst-calc", "Calculator Pro" }, // the instance is the id
        { "browser", "QST-BROWSER", "qst-browser", "Web Browser" }, // the id, case aside
        { "qst-settings", "Settings", "qst-settings", "Settings" }, // not in menus, still named
        { "qst-viewer", "Viewer", std::nullopt, {} }, // deleted by the user's hidden entry
        { "qst-noname", "Noname", std::nullopt, {} }, // no name to give
        { "unknown", "Unknown", std::nullopt, {} },
    };
    for (const auto& c : cases) {
        const auto entry = running.match(c.instance, c.windowClass, QString());
        ASSERT_EQ(entry.has_value(), c.id.has_value()) << c.windowClass.toStdString();
        if (entry) {
            EXPECT_EQ(entry->id, *c.id);
            EXPECT_EQ(entry->name, c.name);
        }
    }
}

// The catalogue and the naming of running applications read the session's entries once between
// them: what the naming has read, the catalogue's scan takes, without reading the folders again.
TEST_F(AppsInfoStoreTest, TheCatalogueAndTheNamingShareOneRead)
{
    writeTree();
    DesktopEntryLookup running(DesktopEntrySource::session(), false);
    ASSERT_TRUE(test::waitUntil([&] { return running.isReady(); }));
    // Changed on disk after that read, with no watch to tell of it.
    write(system2, "applications/qst-calc.desktop", application("Calculator Next"));

    std::vector<std::string> names;
    for (const InstalledApplication& application : DesktopEntryApplicationScanner().scan({})) {
        names.push_back(application.name.toStdString());
    }
    EXPECT_EQ(names, (std::vector<std::string> { "Editor", "Okular", "Web Browser", "Web Browser", "Calculator Pro" }));
}

TEST(SuggestionTest, EqualityAndHashLeaveTheRowIdOut)
{
    const AppOrWebsiteSuggestionItem first(
        "x.com", std::nullopt, std::nullopt, SuggestionTypeEnum::website("SuggestionItemWeb"));
    const AppOrWebsiteSuggestionItem second(
        "x.com", std::nullopt, std::nullopt, SuggestionTypeEnum::website("SuggestionItemWeb"));
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first, second);
    std::unordered_set<AppOrWebsiteSuggestionItem> set { first, second };
    EXPECT_EQ(set.size(), 1u);

    // The picture name is part of the kind; a keyword of the same text is another suggestion.
    EXPECT_NE(
        first, AppOrWebsiteSuggestionItem("x.com", std::nullopt, std::nullopt, SuggestionTypeEnum::website("other")));
    EXPECT_NE(first,
        AppOrWebsiteSuggestionItem(std::nullopt, std::nullopt, "x.com", SuggestionTypeEnum::keyword("keywords-icon")));

    const AppInfo named("org.example.app", std::nullopt, "App");
    const AppInfo renamed("org.example.app", std::nullopt, "Renamed");
    EXPECT_NE(named, renamed);
    EXPECT_EQ(std::hash<AppInfo> {}(named), std::hash<AppInfo> {}(renamed));
    const AppIcon icon(QStringLiteral("/icons/app.png"));
    EXPECT_NE(named, AppInfo("org.example.app", icon, "App")) << "an icon never equals no icon";
    EXPECT_EQ(AppInfo("a", icon, "A"), AppInfo("a", AppIcon(QStringLiteral("/icons/app.png")), "A"));
    EXPECT_NE(AppInfo("a", icon, "A"), AppInfo("a", AppIcon(QStringLiteral("/icons/other.png")), "A"));

    const AppOrWebsiteSuggestionItem app(std::nullopt, named, std::nullopt, SuggestionTypeEnum::app(""));
    const AppOrWebsiteSuggestionItem sameApp(std::nullopt, renamed, std::nullopt, SuggestionTypeEnum::app(""));
    EXPECT_NE(app, sameApp);
    EXPECT_EQ(std::hash<AppOrWebsiteSuggestionItem> {}(app), std::hash<AppOrWebsiteSuggestionItem> {}(sameApp))
        << "an application hashes by its bundle id";
}

} // namespace
} // namespace qst
