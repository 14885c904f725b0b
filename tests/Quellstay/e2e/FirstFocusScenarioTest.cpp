// Each window the application opens on a person's road takes the keyboard focus on its first
// control, as a screen reader reads it on the accessibility bus: the welcome window, the sign-in
// window, the permissions window, the main window after "All Set", the welcome window after a
// log-out and the main window after a sign-in. None opens with nothing focused, and the screen
// shows each as it drew itself (read from the X server: its pixels against the window's own
// picture). (The ring that shows the focus is drawn only once a key is used: TKWindowFocus tests
// it.)

#include "ScenarioFixture.h"

namespace qst::test {
namespace {

class FirstFocus : public Scenario {
protected:
    // Waits for the window named `window` to show with the focus on the control named `control`
    // (on any control of it when none is named).
    void expectOpensFocusedOn(const QString& window, const QString& control = {})
    {
        ASSERT_TRUE(waitUntil([&] { return windowShown(window); }, kWindowBound, appRunning)) << failureContext();
        QString focused;
        const auto onTheControl = [&] {
            focused = focusedIn(window);
            return control.isEmpty() ? !focused.isEmpty() : focused == control;
        };
        EXPECT_TRUE(waitUntil(onTheControl, kHangBound, appRunning))
            << "\"" << window.toStdString() << "\" opened with the focus on \"" << focused.toStdString()
            << "\", not on its first control \"" << control.toStdString() << "\"" << failureContext();
        EXPECT_TRUE(waitUntil([&] { return shownAsDrawn(window); }, kHangBound, appRunning))
            << shownAgainstDrawn(window);
    }
};

TEST_F(FirstFocus, EveryNewWindowOpensWithTheFocusOnItsFirstControl)
{
    const QString signInTitle = QStringLiteral("Sign in to Quellstay");
    const QString permissionsTitle = QStringLiteral("Quellstay permissions");
    const QString password = QString::fromLatin1(dev::DevServiceOptions::kDefaultPassword.data());
    setSafeWall("partnerApprove", 0);
    keychain.deleteAccessToken();
    ASSERT_TRUE(AccessibilityBusSwitch::set(false));
    launch();

    ASSERT_NO_FATAL_FAILURE(expectOpensFocusedOn(kWelcomeTitle, QStringLiteral("Sign in")));
    press(kButton, QStringLiteral("Sign in"));
    // The sign-in page puts the caret in its e-mail field itself.
    ASSERT_NO_FATAL_FAILURE(expectOpensFocusedOn(signInTitle, QStringLiteral("Email")));
    signInThroughTheForm(password);
    ASSERT_NO_FATAL_FAILURE(expectOpensFocusedOn(permissionsTitle, QStringLiteral("Grant permission")));
    press(kButton, QStringLiteral("Grant permission"));
    ASSERT_TRUE(waitUntil([&] { return AccessibilityBusSwitch::get() == true; }, kHangBound)) << failureContext();
    press(kButton, QStringLiteral("All Set"));
    // Its first control: the Blocker card's, or the tab bar's while the cards wait for the data.
    ASSERT_NO_FATAL_FAILURE(expectOpensFocusedOn(kMainTitle));

    // Logged out (the partner approves it): the welcome window again, then a sign-in straight to
    // the main window.
    ASSERT_NO_FATAL_FAILURE(logOutThroughThePartner());
    ASSERT_NO_FATAL_FAILURE(expectOpensFocusedOn(kWelcomeTitle, QStringLiteral("Sign in")));
    press(kButton, QStringLiteral("Sign in"));
    ASSERT_NO_FATAL_FAILURE(expectOpensFocusedOn(signInTitle, QStringLiteral("Email")));
    signInThroughTheForm(password);
    // Its first control: the Blocker card's, or the tab bar's while the cards wait for the data.
    ASSERT_NO_FATAL_FAILURE(expectOpensFocusedOn(kMainTitle));
}

} // namespace
} // namespace qst::test
