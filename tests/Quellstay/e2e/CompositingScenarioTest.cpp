// The application's windows on an X11 desktop with and without a compositing manager, as the
// screen shows them over another application (the X server's memory of the screen, what a monitor
// shows): each window of a person's first road, the welcome, the sign-in window, the permissions
// window and the main window, also under a sheet. Without a compositing manager, a window with an
// alpha channel is kept apart from the screen, and a picture of the root (GetImage: screenshots,
// screen sharing) can show another window where the screen shows it: each window is opaque (as
// deep as the root), its page fills its square corners, and the screen and a picture of the root
// show it as it drew itself. With one (xcompmgr, which blends the windows into the root window),
// each window keeps its alpha channel and has rounded corners: at each corner the screen shows the
// application behind it, and along its edges the page. (SignInAgain checks the sign-in window over
// the main window after a refusal, without a compositing manager.)

#include "ScenarioFixture.h"

#include <QProcess>

namespace qst::test {
namespace {

using namespace std::chrono_literals;

struct Desktop {
    const char* name;
    bool compositing;
};

void PrintTo(const Desktop& desktop, std::ostream* out)
{
    *out << desktop.name;
}

// xcompmgr for as long as it lives: a compositing manager that draws the windows into the root
// window, which is what the screen shows, blending those with an alpha channel over what lies
// behind them.
class CompositingManager {
public:
    explicit CompositingManager(const X11Probe& probe)
    {
        process_.start(QStringLiteral("xcompmgr"), {});
        waitUntil([&] { return probe.compositingManagerRuns() || process_.state() == QProcess::NotRunning; });
        runs_ = process_.state() == QProcess::Running && probe.compositingManagerRuns();
    }

    ~CompositingManager()
    {
        process_.terminate();
        if (!process_.waitForFinished(10'000)) {
            process_.kill();
            process_.waitForFinished(10'000);
        }
    }

    CompositingManager(const CompositingManager&) = delete;
    CompositingManager& operator=(const CompositingManager&) = delete;

    // Whether it owns the compositing manager's selection of the screen.
    bool runs() const { return runs_; }
    QString output() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

private:
    QProcess process_;
    bool runs_ = false;
};

class Compositing : public Scenario, public ::testing::WithParamInterface<Desktop> {
protected:
    // The colour of the application that fills the screen behind the windows (the test window).
    static bool isBehind(QRgb pixel)
    {
        return std::abs(qRed(pixel) - 40) <= 2 && std::abs(qGreen(pixel) - 120) <= 2
            && std::abs(qBlue(pixel) - 200) <= 2;
    }

    // What the screen shows of the window titled `title`: its four corner pixels, and the pixel in
    // the middle of each of its edges; none without the window or the screen's memory.
    struct Border {
        std::vector<QRgb> corners;
        std::vector<QRgb> edges;
    };
    std::optional<Border> borderOf(const QString& title)
    {
        const auto window = app.windowTitled(probe, title);
        const auto placed = window ? probe.rectangle(*window) : std::nullopt;
        if (!placed) {
            return std::nullopt;
        }
        const QImage shown = X11Probe::screenMemory(*placed);
        if (shown.isNull()) {
            return std::nullopt;
        }
        const int right = shown.width() - 1;
        const int bottom = shown.height() - 1;
        return Border { { shown.pixel(0, 0), shown.pixel(right, 0), shown.pixel(0, bottom),
                            shown.pixel(right, bottom) },
            { shown.pixel(right / 2, 0), shown.pixel(right / 2, bottom), shown.pixel(0, bottom / 2),
                shown.pixel(right, bottom / 2) } };
    }

    static std::string described(const std::optional<Border>& border)
    {
        if (!border) {
            return "no picture of the window on the screen (is $QST_SCREEN_MEMORY set?)";
        }
        std::string text = "corners (top left, top right, bottom left, bottom right):";
        for (const QRgb pixel : border->corners) {
            text += " " + QColor(pixel).name().toStdString();
        }
        text += "; middles of the edges (top, bottom, left, right):";
        for (const QRgb pixel : border->edges) {
            text += " " + QColor(pixel).name().toStdString();
        }
        return text + "; the application behind is #2878c8";
    }

    // The window titled `title` shows, as the desktop shows a window: rounded over the
    // application behind it where a compositing manager blends it, square and opaque elsewhere.
    void expectShownAsTheDesktopShowsIt(const QString& title)
    {
        ASSERT_TRUE(waitUntil([&] { return windowShown(title); }, kWindowBound, appRunning)) << failureContext();
        const auto window = app.windowTitled(probe, title);
        ASSERT_TRUE(window);
        SCOPED_TRACE(title.toStdString());
        const bool rounded = GetParam().compositing;
        // The page along the edges; at the corners what lies behind where the window is rounded,
        // the page where it is square.
        const auto shownAsItShould = [&] {
            const auto border = borderOf(title);
            return border && std::none_of(border->edges.begin(), border->edges.end(), isBehind)
                && std::all_of(border->corners.begin(), border->corners.end(),
                    [&](QRgb pixel) { return isBehind(pixel) == rounded; });
        };
        if (rounded) {
            EXPECT_EQ(probe.depth(*window), 32) << "the window lost its alpha channel under a compositing manager";
            EXPECT_TRUE(waitUntil(shownAsItShould, kHangBound, appRunning))
                << "the window's corners are not clear over the application behind it: " << described(borderOf(title));
            return;
        }
        EXPECT_EQ(probe.depth(*window), probe.depth(probe.root()))
            << "the window has an alpha channel without a compositing manager";
        EXPECT_TRUE(waitUntil([&] { return shownAsDrawn(title); }, kHangBound, appRunning)) << shownAgainstDrawn(title);
        EXPECT_TRUE(waitUntil(shownAsItShould, kHangBound, appRunning))
            << "the window's corners show what lies behind it: " << described(borderOf(title));
    }
};

TEST_P(Compositing, WindowsAreRoundedOverWhatLiesBehindOnlyWhereTheDesktopBlendsThem)
{
    std::unique_ptr<CompositingManager> compositor;
    if (GetParam().compositing) {
        compositor = std::make_unique<CompositingManager>(probe);
        ASSERT_TRUE(compositor->runs()) << "xcompmgr did not start: " << compositor->output().toStdString();
    } else {
        ASSERT_FALSE(probe.compositingManagerRuns());
    }
    // Another application fills the screen behind the windows that come.
    const auto behind
        = X11TestClient::testWindow({ QStringLiteral("--geometry"), QStringLiteral("1280x1024+0+0") }, probe);
    ASSERT_TRUE(behind) << "the test window did not come up";
    keychain.deleteAccessToken();
    // Switched on by "Grant permission", on the permissions window.
    ASSERT_TRUE(AccessibilityBusSwitch::set(false));
    launch();

    ASSERT_NO_FATAL_FAILURE(expectShownAsTheDesktopShowsIt(kWelcomeTitle));
    press(kButton, QStringLiteral("Sign in"));
    ASSERT_NO_FATAL_FAILURE(expectShownAsTheDesktopShowsIt(kSignInTitle));
    signInThroughTheForm(QString::fromLatin1(dev::DevServiceOptions::kDefaultPassword.data()));
    ASSERT_NO_FATAL_FAILURE(expectShownAsTheDesktopShowsIt(QStringLiteral("Quellstay permissions")));
    press(kButton, QStringLiteral("Grant permission"));
    ASSERT_TRUE(waitUntil([&] { return AccessibilityBusSwitch::get() == true; }, kHangBound)) << failureContext();
    press(kButton, QStringLiteral("All Set"));
    ASSERT_NO_FATAL_FAILURE(expectShownAsTheDesktopShowsIt(kMainTitle));
    // A sheet dims the whole window under it: its corners too, where they are clear.
    press(kButton, QStringLiteral("Turn off Blocker"));
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Start Countdown"), kHangBound, kMainTitle))
        << failureContext();
    ASSERT_NO_FATAL_FAILURE(expectShownAsTheDesktopShowsIt(kMainTitle));
}

INSTANTIATE_TEST_SUITE_P(Desktops, Compositing,
    ::testing::Values(Desktop { "WithoutACompositingManager", false }, Desktop { "WithACompositingManager", true }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qst::test
