#include "Quellstay/Shell/PlaceholderViewFactory.h"
#include "Quellstay/Shell/QSTStatusBarManager.h"
#include "Quellstay/Shell/ShellQml.h"
#include "Quellstay/Shell/SplashViewModel.h"
#include "Quellstay/Shell/StartupCoordinator.h"
#include "Quellstay/Shell/TKWindowHost.h"

#include "ShellTestSupport.h"

#include "QSTPlatform/linux/MediaSplashPlayer.h"

#include <QAction>
#include <QDir>
#include <QFontMetrics>
#include <QMenu>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace qst {
namespace {

// Saves a picture where a reviewer finds it: the build folder's screenshots.
void keep(const QImage& image, const QString& name)
{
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
    void SetUp() override { installShell(engine); }

    QQmlEngine engine;
    TKWindowHost host { engine };
};

TEST_F(ShellPages, PlaceholdersNameTheirWindowAtTheWindowsSize)
{
    PlaceholderViewFactory views;
    const std::vector<std::pair<ShellPage, QString>> pages { { views.welcomePage({}), QStringLiteral("welcome") },
        { views.permissionsPage([] {}), QStringLiteral("permissions") }, { views.mainPage(), QStringLiteral("main") } };
    for (const auto& [page, name] : pages) {
        ASSERT_TRUE(host.show(page)) << name.toStdString();
        TKWindow* window = host.window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->title(), page.title);
        EXPECT_EQ(window->size(), page.size);
        EXPECT_TRUE(host.isOpen());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        const QImage image = window->grabWindow();
        EXPECT_EQ(image.size(), page.size * window->devicePixelRatio());
        EXPECT_GT(pixelsUnlike(image, QColor(0xF6, 0xF5, 0xFA)), 500) << "the title is drawn";
        keep(image, QStringLiteral("placeholder-%1.png").arg(name));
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
    ASSERT_TRUE(host.show(page));
    TKWindow* window = host.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->size(), QSize(720, 533));
    EXPECT_EQ(window->title(), QStringLiteral("Quellstay is starting"));
    EXPECT_TRUE(window->flags().testFlag(Qt::FramelessWindowHint));

    const QImage playingPicture = window->grabWindow();
    keep(playingPicture, QStringLiteral("splash-playing.png"));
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
    keep(ended, QStringLiteral("splash-ended-unreachable.png"));
    ended = atPoints(ended, *window);
    EXPECT_GT(pixelsUnlike(ended.copy(0, 450, 720, 60), QColor(0x6A, 0x3F, 0xE0)), 100);
    EXPECT_EQ(pixelsUnlike(playing.copy(0, 450, 720, 60), QColor(0x6A, 0x3F, 0xE0)), 0);
}

// The clip that the application ships plays to its end through the decoders that
// scripts/install-deps installs.
TEST_F(ShellPages, TheTrayMenuShowsEachEntryInFull)
{
    const Bundle noVersion;
    QSTStatusBarManager manager([] {}, [] {}, { [] { return true; }, [] {} }, noVersion);
    QMenu* menu = manager.menu();
    ASSERT_NE(menu, nullptr);
    menu->adjustSize();
    keep(menu->grab().toImage(), QStringLiteral("tray-menu.png"));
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

TEST(SplashClip, PlaysToItsEndWithTheInstalledDecoders)
{
    MediaSplashPlayer player;
    QSignalSpy ended(&player, &SplashPlayer::didPlayToEndTime);
    player.load(QUrl(QString::fromLatin1(SplashViewModel::kDefaultClip)));
    ASSERT_TRUE(
        test::waitUntil([&] { return player.status() != SplashPlayer::Status::unknown; }, std::chrono::seconds(20)));
    ASSERT_EQ(player.status(), SplashPlayer::Status::readyToPlay) << player.errorString().toStdString();
    player.play();
    ASSERT_TRUE(test::waitUntil([&] { return !player.currentFrame().isNull(); }, std::chrono::seconds(20)));
    EXPECT_EQ(player.currentFrame().size(), QSize(720, 540));
    ASSERT_TRUE(test::waitUntil([&] { return !ended.isEmpty(); }, std::chrono::seconds(30)));
    keep(player.currentFrame(), QStringLiteral("splash-clip-last-frame.png"));
    player.unload();
}

} // namespace
} // namespace qst
