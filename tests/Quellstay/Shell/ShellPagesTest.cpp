#include "Quellstay/Common/PlaceholderViewFactory.h"
#include "Quellstay/Shell/QmlEngineSetup.h"
#include "Quellstay/Shell/QSTStatusBarManager.h"
#include "Quellstay/Shell/SplashViewModel.h"
#include "Quellstay/Shell/StartupCoordinator.h"
#include "Quellstay/Shell/TKWindowHost.h"

#include "AccessibleReach.h"
#include "QmlWarningWatch.h"
#include "ShellTestSupport.h"

#include "QSTPlatform/linux/ImageSequenceSplashPlayer.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImageReader>
#include <QMenu>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace qst {
namespace {

// Saves a picture where a reviewer finds it: the build folder's screenshots.
// Every text shown in `shown` (the window pictured, none for a picture of something else) is read
// by a screen reader first.
void keep(const QQuickWindow* shown, const QImage& image, const QString& name)
{
    if (shown) {
        EXPECT_EQ(test::unreadTexts(*const_cast<QQuickWindow*>(shown)).join(QStringLiteral(" | ")).toStdString(), "")
            << name.toStdString();
    }
    const QString folder = qEnvironmentVariable("QST_SCREENSHOT_DIR", QStringLiteral(QST_SCREENSHOT_DIR));
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(QDir(folder).filePath(name)));
}

// The picture of a window at one pixel per point, whatever Qt's scale, for checks that name points.
QImage atPoints(const QImage& image, const QWindow& window)
{
    QImage scaled = image.scaled(window.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    scaled.setDevicePixelRatio(1);
    return scaled;
}

// How many pixels of the picture differ clearly from `colour`.
int pixelsUnlike(const QImage& image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                    + std::abs(pixel.blue() - colour.blue())
                > 60) {
                ++count;
            }
        }
    }
    return count;
}

class ShellPages : public ::testing::Test {
protected:
    // First, so that it goes last: what the pages print while they go counts too.
    test::QmlWarningWatch qmlWarnings;

    void SetUp() override { setUpQmlEngine(engine); }

    QQmlEngine engine;
    TKWindowHost host { engine };
};

TEST_F(ShellPages, PlaceholdersNameTheirWindowAtTheWindowsSize)
{
    PlaceholderViewFactory views;
    const std::vector<std::pair<ShellPage, QString>> pages { { views.welcomePage({}), QStringLiteral("welcome") },
        { views.permissionsPage([] {}), QStringLiteral("permissions") }, { views.mainPage(), QStringLiteral("main") } };
    for (const auto& [page, name] : pages) {
        ASSERT_TRUE(host.show(page, PersonRequest())) << name.toStdString();
        TKWindow* window = host.window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->title(), page.title);
        EXPECT_EQ(window->size(), page.size);
        EXPECT_TRUE(host.isOpen());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        const QImage image = window->grabWindow();
        EXPECT_EQ(image.size(), page.size * window->devicePixelRatio());
        EXPECT_GT(pixelsUnlike(image, QColor(0xF6, 0xF5, 0xFA)), 500) << "the title is drawn";
        keep(window, image, QStringLiteral("placeholder-%1.png").arg(name));
        EXPECT_EQ(window->rootObject()->property("title").toString(), page.title);
    }
    EXPECT_EQ(views.welcomePage({}).size, QSize(720, 480));
    EXPECT_EQ(views.permissionsPage([] {}).size, QSize(720, 480));
    EXPECT_EQ(views.mainPage().size, QSize(720, 530));

    host.close();
    EXPECT_FALSE(host.isOpen());
    EXPECT_EQ(host.window(), nullptr);
}

TEST_F(ShellPages, TheSplashShowsTheClipsFrameItsSpinnerAndItsStatusLine)
{
    test::ManualScheduler scheduler;
    test::FakeSplashPlayer* player = nullptr;
    SplashViewModel model(
        [&] {
            auto made = std::make_unique<test::FakeSplashPlayer>();
            player = made.get();
            return made;
        },
        QUrl(QString::fromLatin1(SplashViewModel::kDefaultClip)), scheduler);
    model.play([](SplashPlayer*) {});
    ASSERT_NE(player, nullptr);
    // A frame in the clip's size and ground colour, with a white mark in its centre.
    QImage frame(720, 540, QImage::Format_RGB32);
    frame.fill(QColor(0x6A, 0x3F, 0xE0));
    for (int y = 200; y < 340; ++y) {
        for (int x = 290; x < 430; ++x) {
            frame.setPixelColor(x, y, Qt::white);
        }
    }
    player->frame = frame;

    const ShellPage page { QUrl(QStringLiteral("qrc:/Quellstay/Shell/SplashView.qml")),
        { { QStringLiteral("viewModel"), QVariant::fromValue(&model) } }, StartupCoordinator::kSplashSize,
        QString::fromLatin1(StartupCoordinator::kSplashTitle) };
    ASSERT_TRUE(host.show(page, PersonRequest()));
    TKWindow* window = host.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->size(), QSize(720, 533));
    EXPECT_EQ(window->title(), QStringLiteral("Quellstay is starting"));
    EXPECT_TRUE(window->flags().testFlag(Qt::FramelessWindowHint));

    const QImage playingPicture = window->grabWindow();
    keep(window, playingPicture, QStringLiteral("splash-playing.png"));
    const QImage playing = atPoints(playingPicture, *window);
    EXPECT_EQ(playing.pixelColor(360, 266), QColor(Qt::white)) << "the frame covers the window";
    EXPECT_EQ(playing.pixelColor(100, 100), QColor(0x6A, 0x3F, 0xE0));
    EXPECT_NE(playing.pixelColor(1, 1), QColor(0x6A, 0x3F, 0xE0)) << "rounded corners";

    player->playToEnd();
    model.setStatusText(QString::fromUtf8(StartupCoordinator::kUnreachableText));
    // The spinner sits 150 px below the centre (its dots fade in as it turns), the status line
    // near the bottom.
    QImage ended;
    EXPECT_TRUE(test::waitUntil([&] {
        ended = window->grabWindow();
        return pixelsUnlike(atPoints(ended, *window).copy(330, 386, 60, 60), QColor(0x6A, 0x3F, 0xE0)) > 20;
    }));
    keep(window, ended, QStringLiteral("splash-ended-unreachable.png"));
    ended = atPoints(ended, *window);
    EXPECT_GT(pixelsUnlike(ended.copy(0, 450, 720, 60), QColor(0x6A, 0x3F, 0xE0)), 100);
    EXPECT_EQ(pixelsUnlike(playing.copy(0, 450, 720, 60), QColor(0x6A, 0x3F, 0xE0)), 0);

    // A locked keyring: the line asks to unlock it, within the status band.
    model.setStatusText(QString::fromUtf8(StartupCoordinator::kKeyringLockedText));
    QImage locked;
    EXPECT_TRUE(test::waitUntil([&] {
        locked = atPoints(window->grabWindow(), *window);
        return locked.copy(0, 450, 720, 60) != ended.copy(0, 450, 720, 60);
    }));
    keep(window, window->grabWindow(), QStringLiteral("splash-keyring-locked.png"));
    EXPECT_GT(pixelsUnlike(locked.copy(0, 450, 720, 60), QColor(0x6A, 0x3F, 0xE0)), 100);

    // A launch without a kept configuration, waiting for the service.
    model.setStatusText(QString::fromUtf8(StartupCoordinator::kWaitingForServiceText));
    test::drainEvents();
    keep(window, window->grabWindow(), QStringLiteral("splash-waiting-for-service.png"));
    // The window goes before its model.
    host.close();
    test::drainEvents();
}

TEST_F(ShellPages, TheSplashRestsOnTheClipsLastFrame)
{
    // The clip's last frame, as the player leaves it once the clip has played.
    QImageReader reader(QStringLiteral(":") + QUrl(QString::fromLatin1(SplashViewModel::kDefaultClip)).path());
    QImage last;
    for (QImage next; reader.read(&next);) {
        last = next;
    }
    ASSERT_FALSE(last.isNull()) << reader.errorString().toStdString();

    test::ManualScheduler scheduler;
    test::FakeSplashPlayer* player = nullptr;
    SplashViewModel model(
        [&] {
            auto made = std::make_unique<test::FakeSplashPlayer>();
            player = made.get();
            return made;
        },
        QUrl(QString::fromLatin1(SplashViewModel::kDefaultClip)), scheduler);
    model.play([](SplashPlayer*) {});
    ASSERT_NE(player, nullptr);
    player->frame = last;
    player->playToEnd();
    const ShellPage page { QUrl(QStringLiteral("qrc:/Quellstay/Shell/SplashView.qml")),
        { { QStringLiteral("viewModel"), QVariant::fromValue(&model) } }, StartupCoordinator::kSplashSize,
        QString::fromLatin1(StartupCoordinator::kSplashTitle) };
    ASSERT_TRUE(host.show(page, PersonRequest()));
    TKWindow* window = host.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QImage picture = window->grabWindow();
    keep(window, picture, QStringLiteral("splash-last-frame.png"));
    // The word mark of the last frame shows under the clip's centre.
    EXPECT_GT(pixelsUnlike(atPoints(picture, *window).copy(0, 340, 720, 80), QColor(0x6A, 0x3F, 0xE0)), 500);
    // The window goes before its model.
    host.close();
    test::drainEvents();
}

TEST_F(ShellPages, TheTrayMenuShowsEachEntryInFull)
{
    const Bundle noVersion;
    QSTStatusBarManager manager([] {}, [] {}, { [] { return true; }, [] {} }, noVersion);
    QMenu* menu = manager.menu();
    ASSERT_NE(menu, nullptr);
    menu->adjustSize();
    keep(nullptr, menu->grab().toImage(), QStringLiteral("tray-menu.png"));
    const QFontMetrics metrics(menu->font());
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            continue;
        }
        SCOPED_TRACE(action->text().toStdString());
        const QRect place = menu->actionGeometry(action);
        EXPECT_TRUE(menu->rect().contains(place));
        EXPECT_GE(place.width(), metrics.horizontalAdvance(action->text()));
    }
}

// The clip that the application ships plays once to its end, frame after frame at 25 frames a
// second, through Qt's own image reader.
TEST(SplashClip, PlaysToItsEndFrameByFrame)
{
    ImageSequenceSplashPlayer player;
    QSignalSpy ended(&player, &SplashPlayer::didPlayToEndTime);
    QSignalSpy frames(&player, &SplashPlayer::frameChanged);
    player.load(QUrl(QString::fromLatin1(SplashViewModel::kDefaultClip)));
    ASSERT_EQ(player.status(), SplashPlayer::Status::readyToPlay) << player.errorString().toStdString();
    EXPECT_EQ(player.timeControlStatus(), SplashPlayer::TimeControlStatus::paused);
    EXPECT_TRUE(player.currentFrame().isNull());

    player.play();
    EXPECT_EQ(player.timeControlStatus(), SplashPlayer::TimeControlStatus::playing);
    ASSERT_FALSE(player.currentFrame().isNull());
    EXPECT_EQ(player.currentFrame().size(), QSize(720, 540));
    // The first frame is the purple ground alone.
    EXPECT_EQ(pixelsUnlike(player.currentFrame(), QColor(0x6A, 0x3F, 0xE0)), 0);
    ASSERT_TRUE(test::waitUntil([&] { return !ended.isEmpty(); }, std::chrono::seconds(30)));
    keep(nullptr, player.currentFrame(), QStringLiteral("splash-clip-last-frame.png"));

    // 2.4 s at 25 frames a second; the last frame, with the word mark, stays.
    EXPECT_EQ(player.shownFrameCount(), 60);
    EXPECT_EQ(frames.size(), 60);
    EXPECT_EQ(ended.size(), 1);
    EXPECT_EQ(player.timeControlStatus(), SplashPlayer::TimeControlStatus::paused);
    const QImage last = player.currentFrame();
    EXPECT_GT(pixelsUnlike(last.copy(0, 350, 720, 80), QColor(0x6A, 0x3F, 0xE0)), 500);
    player.unload();
    EXPECT_EQ(player.currentFrame(), last);
    player.play();
    EXPECT_EQ(player.timeControlStatus(), SplashPlayer::TimeControlStatus::paused);
}

// A clip that is not an image (a truncated file, another format) fails at once and says why, so
// that the start goes on without it.
TEST(SplashClip, AFileThatIsNoAnimatedImageFails)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("splashscreen.gif"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    file.close();

    for (const QUrl& source : { QUrl::fromLocalFile(path), QUrl(QStringLiteral("https://example.com/clip.gif")) }) {
        SCOPED_TRACE(source.toString().toStdString());
        ImageSequenceSplashPlayer player;
        QSignalSpy ended(&player, &SplashPlayer::didPlayToEndTime);
        player.load(source);
        EXPECT_EQ(player.status(), SplashPlayer::Status::failed);
        EXPECT_FALSE(player.errorString().isEmpty());
        player.play();
        EXPECT_EQ(player.timeControlStatus(), SplashPlayer::TimeControlStatus::paused);
        EXPECT_TRUE(player.currentFrame().isNull());
        EXPECT_TRUE(ended.isEmpty());
    }
}

} // namespace
} // namespace qst
