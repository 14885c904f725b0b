// A person signs in beside another application, by the X server's keys and pointer (xdotool):
// signed out, the other application holds the keys as Quellstay starts; the person clicks "Sign
// in" on the welcome window, types the address and the password, and presses Return or clicks
// "Login". The sign-in window closes once the service has answered, the window manager gives the
// keys back to the other application, and the window that the sign-in leads to (the main window,
// or the permissions window with the desktop's accessibility switched off) comes to the front with
// them: the next key typed lands in it. A window that comes while the person types in the other
// application (they went on there while the sign-in waited for a slow service, or the main window
// that Quellstay opens by itself at launch) leaves the keys there. A request by another road (a
// press over the accessibility bus, a second start) brings its window to the front with the keys
// too. The window manager's active window and where a typed key lands are read from outside: the
// X server, the other application's own window, the application's interface on the accessibility
// bus.

#include "FirstRequestHeld.h"
#include "ScenarioFixture.h"

namespace qst::test {
namespace {

using namespace std::chrono_literals;

class BesideAnotherApplication : public XInputScenario {
protected:
    // The other application, where the person types: it prints each key that reaches it, and lies
    // clear of Quellstay's windows.
    void startTheOtherApplication()
    {
        other = X11TestClient::testWindow({ QStringLiteral("--class"), QStringLiteral("qstE2eEditor,QstE2eEditor"),
                                              QStringLiteral("--geometry"), QStringLiteral("200x150+0+0") },
            probe);
        ASSERT_TRUE(other) << "the test window did not come up";
        ASSERT_TRUE(waitUntil([&] { return probe.activeWindow() == other->window(); }, kHangBound))
            << "the other application never had the keys";
    }

    // The keys that reached the other application so far.
    int keysInTheOther()
    {
        othersOutput += other->process().readAllStandardOutput();
        return int(othersOutput.count("key "));
    }

    bool active(const QString& title)
    {
        const auto window = app.windowTitled(probe, title);
        return window && probe.activeWindow() == *window;
    }

    // Which window is active, and where the X server sends typed keys, for a failure.
    std::string where(const QString& title)
    {
        const auto window = app.windowTitled(probe, title);
        const auto name = [&](xcb_window_t id) {
            return id == other->window()  ? std::string("the other application")
                : window && id == *window ? "\"" + title.toStdString() + "\""
                                          : "window " + std::to_string(id);
        };
        return "active: " + name(probe.activeWindow()) + ", X input focus: " + name(probe.inputFocus())
            + (window ? "" : ", \"" + title.toStdString() + "\" does not show");
    }

    // Clicks the control with the pointer, where it shows on the screen.
    void click(const QString& role, const QString& name, const QString& window)
    {
        const auto element = driver->waitFor(role, name, kHangBound, window);
        ASSERT_TRUE(element) << "no " << role.toStdString() << " \"" << name.toStdString() << "\"" << failureContext();
        const auto at = onScreen(*element, window);
        ASSERT_TRUE(at) << "no place on the screen for \"" << name.toStdString() << "\"" << failureContext();
        ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(at->x()), QString::number(at->y()),
            QStringLiteral("click"), QStringLiteral("1") }));
    }

    // From the welcome window, by the pointer and the keys: "Sign in", then the demo account's
    // address typed into the form (which has the keys, its caret in the address), Return on to the
    // password, and the password typed.
    void fillInTheSignInForm()
    {
        ASSERT_TRUE(waitUntil([&] { return windowShown(kWelcomeTitle); }, kWindowBound, appRunning))
            << failureContext();
        ASSERT_NO_FATAL_FAILURE(click(kButton, QStringLiteral("Sign in"), kWelcomeTitle));
        ASSERT_TRUE(waitUntil([&] { return active(kSignInTitle); }, kWindowBound, appRunning))
            << where(kSignInTitle) << failureContext();
        ASSERT_TRUE(waitUntil([&] { return focusedIn(kSignInTitle) == QStringLiteral("Email"); }, kHangBound))
            << "the form's caret is on \"" << focusedIn(kSignInTitle).toStdString() << "\"" << failureContext();

        const QString address = QString::fromLatin1(dev::DevServiceOptions::kDefaultEmail.data());
        const auto email = driver->find(QStringLiteral("text"), QStringLiteral("Email"), kSignInTitle);
        ASSERT_TRUE(email) << failureContext();
        ASSERT_TRUE(xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), address }));
        ASSERT_TRUE(waitUntil([&] { return driver->text(*email) == address; }, kHangBound))
            << "the address reads \"" << driver->text(*email).toStdString() << "\"";

        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
        const auto passwordFocused = [&] {
            const auto field = driver->findWithin(QStringLiteral("Password"), QStringLiteral("text"));
            return field && atspi::hasState(field->states, atspi::stateFocused);
        };
        ASSERT_TRUE(waitUntil(passwordFocused, kHangBound)) << "Return did not go on to the password";
        const QString password = QString::fromLatin1(dev::DevServiceOptions::kDefaultPassword.data());
        const auto field = driver->findWithin(QStringLiteral("Password"), QStringLiteral("text"));
        ASSERT_TRUE(field);
        ASSERT_TRUE(xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), password }));
        ASSERT_TRUE(waitUntil([&] { return driver->text(*field).size() == password.size(); }, kHangBound))
            << "the password field holds " << driver->text(*field).size() << " characters";
    }

    // The window titled `title` shows and is the active window, and the next keys typed land in
    // it: Tab moves its focus (the first Tab may only draw it where it is).
    void expectTheKeysIn(const QString& title)
    {
        ASSERT_TRUE(waitUntil([&] { return windowShown(title); }, kWindowBound, appRunning)) << failureContext();
        EXPECT_TRUE(waitUntil([&] { return active(title); }, kWindowBound, appRunning)) << where(title);
        const auto window = app.windowTitled(probe, title);
        ASSERT_TRUE(window);
        EXPECT_TRUE(waitUntil([&] { return probe.inputFocus() == *window; }, kHangBound)) << where(title);

        ASSERT_TRUE(waitUntil([&] { return !focusedIn(title).isEmpty(); }, kHangBound, appRunning))
            << "nothing has the focus in \"" << title.toStdString() << "\"" << failureContext();
        const QString first = focusedIn(title);
        const int typedElsewhere = keysInTheOther();
        bool moved = false;
        for (int tab = 0; tab < 3 && !moved; ++tab) {
            ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Tab") }));
            moved = waitUntil([&] { return focusedIn(title) != first; }, 10s, appRunning);
        }
        EXPECT_TRUE(moved) << "Tab did not move the focus in \"" << title.toStdString() << "\": " << where(title);
        EXPECT_EQ(keysInTheOther(), typedElsewhere) << "the keys went to the other application";
    }

    // The person leaves Quellstay for the other application: a click on it and a key typed there.
    void goOnInTheOtherApplication()
    {
        const int typed = keysInTheOther();
        ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("75"),
            QStringLiteral("click"), QStringLiteral("1") }));
        ASSERT_TRUE(waitUntil([&] { return probe.activeWindow() == other->window(); }, kHangBound))
            << "the click did not give the other application the keys";
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("x") }));
        ASSERT_TRUE(waitUntil([&] { return keysInTheOther() > typed; }, kHangBound))
            << "the key typed in the other application did not reach it";
    }

    std::unique_ptr<X11TestClient> other;
    QByteArray othersOutput;
};

enum class Submit { Return, LoginClicked };

struct SignInRoad {
    const char* name;
    Submit submit;
    // The desktop's accessibility: on, the sign-in leads to the main window; off, to the
    // permissions window.
    bool accessibility;
    // That window's title.
    const char* next;
};

void PrintTo(const SignInRoad& road, std::ostream* out)
{
    *out << road.name;
}

class SignInBesideAnotherApplication : public BesideAnotherApplication,
                                       public ::testing::WithParamInterface<SignInRoad> { };

TEST_P(SignInBesideAnotherApplication, TheWindowTheSignInLeadsToTakesTheKeys)
{
    ASSERT_TRUE(AccessibilityBusSwitch::set(GetParam().accessibility));
    ASSERT_NO_FATAL_FAILURE(startTheOtherApplication());
    launch();
    ASSERT_NO_FATAL_FAILURE(fillInTheSignInForm());
    if (GetParam().submit == Submit::Return) {
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
    } else {
        ASSERT_NO_FATAL_FAILURE(click(kButton, QStringLiteral("Login"), kSignInTitle));
    }

    ASSERT_NO_FATAL_FAILURE(expectTheKeysIn(QString::fromLatin1(GetParam().next)));
}

INSTANTIATE_TEST_SUITE_P(Roads, SignInBesideAnotherApplication,
    ::testing::Values(SignInRoad { "ReturnToTheMainWindow", Submit::Return, true, "Quellstay" },
        SignInRoad { "LoginClickedToThePermissions", Submit::LoginClicked, false, "Quellstay permissions" }),
    [](const auto& info) { return std::string(info.param.name); });

// A request that reaches Quellstay by another road than the X server's input, while the other
// application holds the keys and the welcome window shows beside it (opened by itself, without
// them): "Sign in" pressed over the accessibility bus, as a screen reader presses it, or a second
// start. The window it leads to takes the keys.
enum class RequestRoad { AccessibilityAction, SecondStart };

const char* nameOf(RequestRoad road)
{
    return road == RequestRoad::AccessibilityAction ? "AccessibilityAction" : "SecondStart";
}

void PrintTo(RequestRoad road, std::ostream* out)
{
    *out << nameOf(road);
}

class ARequestByAnotherRoad : public BesideAnotherApplication, public ::testing::WithParamInterface<RequestRoad> { };

TEST_P(ARequestByAnotherRoad, BringsItsWindowToTheFrontWithTheKeys)
{
    ASSERT_TRUE(AccessibilityBusSwitch::set(true));
    ASSERT_NO_FATAL_FAILURE(startTheOtherApplication());
    launch();
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Sign in"), kWindowBound, kWelcomeTitle)) << failureContext();
    ASSERT_EQ(probe.activeWindow(), other->window()) << where(kWelcomeTitle);

    if (GetParam() == RequestRoad::AccessibilityAction) {
        press(kButton, QStringLiteral("Sign in"), kWelcomeTitle);
        ASSERT_NO_FATAL_FAILURE(expectTheKeysIn(kSignInTitle));
        return;
    }
    QuellstayProcess second { QStringLiteral(QST_APP_BINARY) };
    second.setEnvironmentValue(QStringLiteral("XDG_DATA_HOME"), app.dataHome());
    ASSERT_TRUE(second.start(baseUrl()));
    ASSERT_TRUE(second.process().waitForFinished(30'000 + QuellstayProcess::kLeakCheckAllowanceMs))
        << "the second start is still running";
    ASSERT_EQ(second.process().exitCode(), 0);
    ASSERT_NO_FATAL_FAILURE(expectTheKeysIn(kWelcomeTitle));
}

INSTANTIATE_TEST_SUITE_P(Roads, ARequestByAnotherRoad,
    ::testing::Values(RequestRoad::AccessibilityAction, RequestRoad::SecondStart),
    [](const auto& info) { return std::string(nameOf(info.param)); });

struct Elsewhere {
    const char* name;
    // Signed in at launch (Quellstay opens the main window by itself), or signed out (the person
    // signs in, and their sign-in leads to it).
    bool signedInAtLaunch;
    // The request whose answer the service holds back while the person types in the other
    // application.
    const char* heldPath;
};

void PrintTo(const Elsewhere& elsewhere, std::ostream* out)
{
    *out << elsewhere.name;
}

class WhileThePersonTypesElsewhere : public BesideAnotherApplication,
                                     public ::testing::WithParamInterface<Elsewhere> { };

TEST_P(WhileThePersonTypesElsewhere, TheMainWindowLeavesTheKeysInTheOtherApplication)
{
    ASSERT_TRUE(AccessibilityBusSwitch::set(true));
    ASSERT_NO_FATAL_FAILURE(startTheOtherApplication());
    if (GetParam().signedInAtLaunch) {
        storeDemoSession();
    }
    FirstRequestHeld held;
    const std::string heldPath = GetParam().heldPath;
    server->setHandler([this, heldPath, pass = held.passage()](const dev::LoopbackService::Request& request) {
        if (request.path == heldPath) {
            pass();
        }
        return model.handle(request);
    });
    launch();
    if (!GetParam().signedInAtLaunch) {
        ASSERT_NO_FATAL_FAILURE(fillInTheSignInForm());
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
    }
    ASSERT_TRUE(waitUntil([&] { return held.arrived() == 1; }, kWindowBound, appRunning)) << failureContext();

    ASSERT_NO_FATAL_FAILURE(goOnInTheOtherApplication());
    held.open();
    // On the screen as it drew itself: mapped, and past the moment it would have asked for the
    // keys.
    ASSERT_TRUE(waitUntil([&] { return windowShown(kMainTitle); }, kWindowBound, appRunning)) << failureContext();
    EXPECT_TRUE(waitUntil([&] { return shownAsDrawn(kMainTitle); }, kHangBound, appRunning))
        << shownAgainstDrawn(kMainTitle);
    const int typed = keysInTheOther();
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("x") }));
    EXPECT_TRUE(waitUntil([&] { return keysInTheOther() > typed; }, kHangBound))
        << "the key did not land in the other application: " << where(kMainTitle);
    EXPECT_EQ(probe.activeWindow(), other->window()) << where(kMainTitle);
}

INSTANTIATE_TEST_SUITE_P(Roads, WhileThePersonTypesElsewhere,
    ::testing::Values(Elsewhere { "AfterLoginWhileTheSignInWaits", false, "/user/sign-in" },
        Elsewhere { "WhileTheLaunchWaitsForTheUser", true, "/user/info" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qst::test
