#include "Quellstay/Shell/ShellQml.h"
#include "Quellstay/Shell/TKWindowHost.h"
#include "Quellstay/SignIn/AuthViewModel.h"
#include "Quellstay/SignIn/PermissionsManager.h"
#include "Quellstay/SignIn/SignInViewFactory.h"

#include "ManualScheduler.h"
#include "SignInTestSupport.h"

#include "QSTNetwork/SessionError.h"

#include <QDBusConnection>
#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace qst {
namespace {

// Saves a picture where a reviewer finds it: the build folder's screenshots.
void keep(const QImage& image, const QString& name)
{
    const QString folder = QStringLiteral(QST_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(QDir(folder).filePath(name)));
}

QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    return root ? root->findChild<QQuickItem*>(name) : nullptr;
}

class SignInPages : public ::testing::Test, protected test::SignInFixture {
protected:
    void SetUp() override { installShell(engine); }
    void TearDown() override
    {
        host.close();
        test::drainEvents();
    }

    QImage render(const ShellPage& page, const QString& name)
    {
        EXPECT_TRUE(host.show(page));
        TKWindow* window = host.window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        const QImage image = window->grabWindow();
        EXPECT_EQ(image.size(), page.size);
        keep(image, name);
        return image;
    }

    QQmlEngine engine;
    TKWindowHost host { engine };
    SignInViewFactory views { opener() };
};

TEST_F(SignInPages, TheWelcomePageShowsItsButtonsOnTheDarkHalf)
{
    bool tapped = false;
    const QImage image = render(views.welcomePage([&] { tapped = true; }), QStringLiteral("welcome.png"));
    EXPECT_EQ(image.pixelColor(40, 240), QColor(0x19, 0x25, 0x42)) << "the left panel";
    QQuickItem* signIn = findItem(host.window()->rootObject(), QStringLiteral("signInButton"));
    ASSERT_NE(signIn, nullptr);
    QMetaObject::invokeMethod(signIn, "clicked");
    QCoreApplication::processEvents();
    EXPECT_TRUE(tapped);
}

TEST_F(SignInPages, TheSignInFormStartsInTheEmailFieldAndShowsItsStates)
{
    AuthViewModel model(
        auth, activity, keychain, nullptr, [](const std::string&) {}, opener());
    render(views.signInPage(model), QStringLiteral("sign-in.png"));
    TKWindow* window = host.window();
    QQuickItem* email = findItem(window->rootObject(), QStringLiteral("emailField"));
    ASSERT_NE(email, nullptr);
    ASSERT_NE(window->activeFocusItem(), nullptr);
    EXPECT_TRUE(email->isAncestorOf(window->activeFocusItem())) << "the caret starts in the e-mail field";

    // "Login" with empty fields: the alert, over the form.
    QQuickItem* login = findItem(window->rootObject(), QStringLiteral("loginButton"));
    ASSERT_NE(login, nullptr);
    QMetaObject::invokeMethod(login, "clicked");
    ASSERT_TRUE(test::waitUntil([&] { return model.errorAlert()->isPresented(); }));
    EXPECT_EQ(model.errorAlert()->title(), QStringLiteral("Please enter a valid email"));
    QTest::qWait(0);
    keep(window->grabWindow(), QStringLiteral("sign-in-alert.png"));
    model.errorAlert()->dismiss();

    // The device-limit notice covers the form; its close button ends it.
    model.setDeviceLimitViewPresented(true);
    QQuickItem* notice = findItem(window->rootObject(), QStringLiteral("deviceLimitNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    keep(window->grabWindow(), QStringLiteral("device-limit.png"));
    QQuickItem* close = findItem(window->rootObject(), QStringLiteral("deviceLimitClose"));
    ASSERT_NE(close, nullptr);
    QMetaObject::invokeMethod(close, "clicked");
    EXPECT_FALSE(model.isDeviceLimitViewPresented());
    EXPECT_FALSE(notice->isVisible());
    QQuickItem* contact = findItem(window->rootObject(), QStringLiteral("contactUs"));
    ASSERT_NE(contact, nullptr);
    QMetaObject::invokeMethod(contact, "clicked");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
    host.close();
    test::drainEvents();
}

TEST_F(SignInPages, ThePermissionsPageFollowsTheManager)
{
    // No session bus here: Accessibility reads as off.
    test::ManualScheduler scheduler;
    PermissionsManager manager(QDBusConnection(QStringLiteral("none")), scheduler);
    views.setPermissionsManager(&manager);
    bool next = false;
    render(views.permissionsPage([&] { next = true; }), QStringLiteral("permissions.png"));
    QQuickItem* button = findItem(host.window()->rootObject(), QStringLiteral("permissionsButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Grant permission"));
    // The browsers' card says what holds on this desktop: read over the accessibility bus,
    // never controlled.
    QQuickItem* browsers = findItem(host.window()->rootObject(), QStringLiteral("automationCard"));
    ASSERT_NE(browsers, nullptr);
    EXPECT_EQ(browsers->property("title").toString(), QStringLiteral("Browsers"));
    EXPECT_EQ(browsers->property("description").toString(),
        QStringLiteral("Read through Accessibility, like other apps. No browser is controlled, and there is nothing "
                       "more to grant."));

    manager.setAppleScriptPermissionsTrusted(true);
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Grant permission"));
    QMetaObject::invokeMethod(button, "clicked");
    EXPECT_FALSE(next);
    EXPECT_TRUE(manager.isRunning());
    keep(host.window()->grabWindow(), QStringLiteral("permissions-automation-granted.png"));
}

} // namespace
} // namespace qst
