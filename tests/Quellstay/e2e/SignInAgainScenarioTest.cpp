// "Sign in again" on the home tab, pressed as a person presses it (the pointer, or the keys), with
// the input going through the X server and its window manager: the sign-in window opens above the
// main window and is the active one, and the screen shows it as it drew itself, and stays so once
// its form has loaded, at Qt's scale 1 and 1.5. What the screen shows is read from the X server
// (its pixels against the window's own picture, the stacking order it draws, the window the window
// manager calls active), not from the application. The X server runs without a compositing
// manager: it shows each window with an alpha channel from the frames that window draws.

#include "ScenarioFixture.h"

namespace qst::test {
namespace {

using namespace std::chrono_literals;

const QString kSignInAgain = QStringLiteral("Sign in again");

struct Press {
    const char* name;
    bool byKeys;
    const char* scale;
};

void PrintTo(const Press& press, std::ostream* out)
{
    *out << press.name;
}

class SignInAgain : public XInputScenario, public ::testing::WithParamInterface<Press> {
protected:
    bool focused(const QString& name)
    {
        const auto element = driver->find(kButton, name);
        return element && atspi::hasState(element->states, atspi::stateFocused);
    }

    // Whether the window titled `title` is the one the window manager calls active.
    bool active(const QString& title)
    {
        const auto window = app.windowTitled(probe, title);
        return window && probe.activeWindow() == *window;
    }

    // Whether the server draws the window titled `above` over the one titled `below`.
    bool drawnAbove(const QString& above, const QString& below)
    {
        const auto top = app.windowTitled(probe, above);
        const auto bottom = app.windowTitled(probe, below);
        return top && bottom && probe.isDrawnAbove(*top, *bottom);
    }

    bool inFront() { return drawnAbove(kSignInTitle, kMainTitle) && active(kSignInTitle); }
};

TEST_P(SignInAgain, OpensTheSignInWindowInFrontOfTheMainWindow)
{
    app.setEnvironmentValue(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(GetParam().scale));
    ASSERT_TRUE(AccessibilityBusSwitch::set(true));
    storeDemoSession();
    ASSERT_FALSE(token.empty());
    // The service answers the user's refresh, then refuses the stored session everything (any
    // request of the session that it took would end the refusal).
    const std::string bearer = "Bearer " + token;
    server->setHandler([this, bearer](const dev::LoopbackService::Request& request) {
        if (request.header("authorization") == bearer && request.path != "/user/info") {
            dev::LoopbackService::Request unknown = request;
            unknown.headers.erase("authorization");
            return model.handle(unknown);
        }
        return model.handle(request);
    });

    launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(kMainTitle); }, kWindowBound, appRunning)) << failureContext();
    ASSERT_TRUE(waitUntil(
        [&] { return driver->find(QStringLiteral("heading"), kRefusedTitle).has_value(); }, kWindowBound, appRunning))
        << failureContext();
    const auto button = driver->waitFor(kButton, kSignInAgain, kHangBound, kMainTitle);
    ASSERT_TRUE(button) << failureContext();
    ASSERT_TRUE(waitUntil([&] { return active(kMainTitle); }, kWindowBound, appRunning))
        << "the main window never took the focus" << failureContext();
    EXPECT_TRUE(waitUntil([&] { return shownAsDrawn(kMainTitle); }, kHangBound, appRunning))
        << shownAgainstDrawn(kMainTitle);

    if (GetParam().byKeys) {
        std::optional<AtSpiUiDriver::Element> now = focusedElement();
        for (int press = 0; press < 40 && !(now && now->name == kSignInAgain); ++press) {
            now = tabFrom(now, {}, press == 0 ? kFirstTabBound : kFocusMoveBound);
        }
        ASSERT_TRUE(focused(kSignInAgain)) << "Tab never reached \"Sign in again\"" << failureContext();
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("space") }));
    } else {
        const auto at = onScreen(*button, kMainTitle);
        ASSERT_TRUE(at) << "no place on the screen for \"Sign in again\"" << failureContext();
        ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(at->x()), QString::number(at->y()),
            QStringLiteral("click"), QStringLiteral("1") }));
    }

    ASSERT_TRUE(waitUntil([&] { return windowShown(kSignInTitle); }, kWindowBound, appRunning)) << failureContext();
    // The screen shows its picture, not the main window's that lay there before.
    EXPECT_TRUE(waitUntil([&] { return shownAsDrawn(kSignInTitle); }, kHangBound, appRunning))
        << shownAgainstDrawn(kSignInTitle);
    EXPECT_TRUE(waitUntil([&] { return inFront(); }, kHangBound, appRunning))
        << "the sign-in window is " << (drawnAbove(kSignInTitle, kMainTitle) ? "" : "behind the main window and ")
        << (active(kSignInTitle) ? "active" : "not active") << failureContext();
    // Its form loaded: it is still the one in front.
    ASSERT_TRUE(driver->waitFor(QStringLiteral("text"), QStringLiteral("Email"), kHangBound, kSignInTitle))
        << failureContext();
    EXPECT_TRUE(inFront()) << "the main window came back over the sign-in window";
    EXPECT_TRUE(shownAsDrawn(kSignInTitle)) << shownAgainstDrawn(kSignInTitle);
}

INSTANTIATE_TEST_SUITE_P(Input, SignInAgain,
    ::testing::Values(Press { "Pointer", false, "1" }, Press { "Keys", true, "1" },
        Press { "PointerAtOneAndAHalf", false, "1.5" }, Press { "KeysAtOneAndAHalf", true, "1.5" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qst::test
