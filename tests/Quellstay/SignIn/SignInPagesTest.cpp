#include "QSTPlatform/linux/UnpublishedBrowsers.h"
#include "Quellstay/Shell/QmlEngineSetup.h"
#include "Quellstay/Shell/TKWindowHost.h"
#include "Quellstay/SignIn/AuthViewModel.h"
#include "Quellstay/SignIn/PermissionsManager.h"
#include "Quellstay/SignIn/SignInViewFactory.h"

#include "tests/Quellstay/PageLegibility.h"

#include "AccessibleReach.h"
#include "Contrast.h"
#include "FocusChain.h"
#include "HeldAnswer.h"
#include "KeyboardWalk.h"
#include "ManualScheduler.h"
#include "QmlScene.h"
#include "QmlWarningWatch.h"
#include "SignInTestSupport.h"

#include "QSTNetwork/SessionError.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <functional>

namespace qst {
namespace {

// Saves a picture where a reviewer finds it: the build folder's screenshots (at Qt's scale 1.5,
// the folder that $QST_SCREENSHOT_DIR names).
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

QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    return root ? root->findChild<QQuickItem*>(name) : nullptr;
}

QRectF sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QString accessibleName(QQuickItem* item)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// Where a text item's first baseline lies in the window.
qreal sceneBaseline(const QQuickItem* text)
{
    return text->mapToScene(QPointF(0, text->baselineOffset())).y();
}

using test::contrast;

// The window's picture, with its pixels per point set (an offscreen grab does not always say).
QImage grab(QQuickWindow* window)
{
    QImage image = window->grabWindow();
    image.setDevicePixelRatio(qreal(image.width()) / window->width());
    return image;
}

// Whether some pixel of `area` (window coordinates) of the picture matches `wanted`: hue in a
// colour picture, where a font without colour emoji draws nothing or an outline in the text's
// colour.
template <typename Match> bool anyPixel(const QImage& image, const QRectF& area, Match wanted)
{
    const qreal ratio = image.devicePixelRatio();
    const QRect pixels = QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect() & image.rect();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            if (wanted(image.pixelColor(x, y))) {
                return true;
            }
        }
    }
    return false;
}

class SignInPages : public ::testing::Test, protected test::SignInFixture {
protected:
    // First, so that it goes last: what the pages print while they go counts too.
    test::QmlWarningWatch qmlWarnings;

    void SetUp() override { setUpQmlEngine(engine); }
    void TearDown() override
    {
        host.close();
        test::drainEvents();
    }

    QImage render(const ShellPage& page, const QString& name)
    {
        EXPECT_TRUE(host.show(page, PersonRequest()));
        TKWindow* window = host.window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        const QImage image = grab(window);
        EXPECT_EQ(image.size(), page.size * image.devicePixelRatio());
        keep(window, image, name);
        return image;
    }

    // The window header's minimise and close marks are drawn in their colour over what lies
    // under the bar, readable (contrast at least 3:1) against every pixel around them.
    void expectReadableHeaderMarks(const QImage& image)
    {
        QQuickItem* root = host.window()->rootObject();
        for (const char* name : { "minimizeButton", "closeButton" }) {
            SCOPED_TRACE(name);
            QQuickItem* button = findItem(root, QString::fromLatin1(name));
            ASSERT_NE(button, nullptr);
            QQuickItem* header = button;
            while (header && !header->property("isOverlay").isValid()) {
                header = header->parentItem();
            }
            ASSERT_NE(header, nullptr);
            const QColor mark = header->property("color").value<QColor>();
            const QRectF frame = sceneRect(button);
            EXPECT_TRUE(anyPixel(image, frame, [&](const QColor& pixel) { return contrast(pixel, mark) < 1.1; }))
                << "the mark is drawn in its colour";
            const qreal ratio = image.devicePixelRatio();
            for (const QPointF corner : { frame.topLeft() + QPointF(1, 1), frame.topRight() + QPointF(-2, 1),
                     frame.bottomLeft() + QPointF(1, -2), frame.bottomRight() + QPointF(-2, -2) }) {
                const QColor background = image.pixelColor((corner * ratio).toPoint());
                EXPECT_GE(contrast(mark, background), 3.0)
                    << mark.name().toStdString() << " on " << background.name().toStdString();
            }
        }
    }

    QQmlEngine engine;
    TKWindowHost host { engine };
    SignInViewFactory views { opener() };
};

TEST_F(SignInPages, TheWelcomePageShowsItsButtonsOnTheDarkHalf)
{
    bool tapped = false;
    const QImage image = render(views.welcomePage([&] { tapped = true; }), QStringLiteral("welcome.png"));
    EXPECT_EQ(image.pixelColor(QPointF(40, 240).toPoint() * image.devicePixelRatio()), QColor(0x19, 0x25, 0x42))
        << "the left panel";
    expectReadableHeaderMarks(image);
    QQuickItem* root = host.window()->rootObject();
    EXPECT_EQ(test::illegibleTexts(root, image).join(QStringLiteral(", ")).toStdString(), "");
    QQuickItem* signIn = findItem(root, QStringLiteral("signInButton"));
    ASSERT_NE(signIn, nullptr);
    // The main action reads as one that can be pressed: its edge stands out from the panel.
    EXPECT_GE(test::edgeContrast(signIn, image), 3.0);
    // The keyboard's focus on either button stands out from the dark panel, as a line of its own.
    for (const char* name : { "signInButton", "createAccountButton" }) {
        SCOPED_TRACE(name);
        test::expectClearRing(*host.window(), findItem(root, QString::fromLatin1(name)));
    }
    QMetaObject::invokeMethod(signIn, "clicked");
    QCoreApplication::processEvents();
    EXPECT_TRUE(tapped);
}

TEST_F(SignInPages, TheSignInFormStartsInTheEmailFieldAndShowsItsStates)
{
    AuthViewModel model(
        auth, activity, keychain, nullptr, [](const std::string&) {}, opener());
    const QImage image = render(views.signInPage(model), QStringLiteral("sign-in.png"));
    TKWindow* window = host.window();
    QQuickItem* email = findItem(window->rootObject(), QStringLiteral("emailField"));
    ASSERT_NE(email, nullptr);
    ASSERT_NE(window->activeFocusItem(), nullptr);
    EXPECT_TRUE(email->isAncestorOf(window->activeFocusItem())) << "the caret starts in the e-mail field";
    expectReadableHeaderMarks(image);

    // "Forgot password" is pressable on a line of its own, between the password field and
    // "Login"; "OR" reads against the form's background.
    QQuickItem* root = window->rootObject();
    QQuickItem* forgot = findItem(root, QStringLiteral("forgotPasswordButton"));
    QQuickItem* password = findItem(root, QStringLiteral("passwordField"));
    QQuickItem* loginButton = findItem(root, QStringLiteral("loginButton"));
    QQuickItem* orText = findItem(root, QStringLiteral("orText"));
    ASSERT_TRUE(forgot && password && loginButton && orText);
    EXPECT_GE(forgot->height(), forgot->property("implicitContentHeight").toReal());
    EXPECT_FALSE(sceneRect(forgot).intersects(sceneRect(loginButton)));
    EXPECT_FALSE(sceneRect(forgot).intersects(sceneRect(password)));
    const QRectF orArea = sceneRect(orText);
    for (const QPointF corner : { orArea.topLeft(), orArea.bottomRight() - QPointF(1, 1) }) {
        const QColor background = image.pixelColor((corner * image.devicePixelRatio()).toPoint());
        EXPECT_GE(contrast(orText->property("color").value<QColor>(), background), 4.5);
    }

    // "Don't have an account?" and its "Sign up" link stand on one baseline.
    QQuickItem* prompt = findItem(root, QStringLiteral("signUpPrompt"));
    QQuickItem* signUp = findItem(root, QStringLiteral("signUpLabel"));
    ASSERT_TRUE(prompt && signUp);
    EXPECT_NEAR(sceneBaseline(prompt), sceneBaseline(signUp), 1.0);
    EXPECT_GT(findItem(root, QStringLiteral("signUpButton"))->height(), 0.0) << "the link can be pressed";
    // "Continue with Google" stands over the dark lower part of the page: its ring stands out there.
    test::expectClearRing(*window, findItem(root, QStringLiteral("googleButton")));

    // "Login" with empty fields: the alert, over the form.
    QQuickItem* login = findItem(window->rootObject(), QStringLiteral("loginButton"));
    ASSERT_NE(login, nullptr);
    QMetaObject::invokeMethod(login, "clicked");
    ASSERT_TRUE(test::waitUntil([&] { return model.errorAlert()->isPresented(); }));
    EXPECT_EQ(model.errorAlert()->title(), QStringLiteral("Please enter a valid email"));
    QTest::qWait(0);
    keep(window, grab(window), QStringLiteral("sign-in-alert.png"));
    model.errorAlert()->dismiss();

    // The device-limit notice covers the form; its close button ends it.
    model.setDeviceLimitViewPresented(true);
    QQuickItem* notice = findItem(window->rootObject(), QStringLiteral("deviceLimitNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    const QImage noticeImage = grab(window);
    keep(window, noticeImage, QStringLiteral("device-limit.png"));
    // The emoji of the texts draw in colour: the red of "🚫", the yellow of "👉".
    QQuickItem* title = findItem(window->rootObject(), QStringLiteral("deviceLimitTitle"));
    QQuickItem* body = findItem(window->rootObject(), QStringLiteral("deviceLimitBody"));
    ASSERT_TRUE(title && body);
    EXPECT_TRUE(anyPixel(noticeImage, sceneRect(title),
        [](const QColor& pixel) { return pixel.red() > 180 && pixel.green() < 110 && pixel.blue() < 110; }));
    EXPECT_TRUE(anyPixel(noticeImage, sceneRect(body),
        [](const QColor& pixel) { return pixel.red() > 200 && pixel.green() > 140 && pixel.blue() < 90; }));
    const QColor noticeBackground
        = noticeImage.pixelColor((sceneRect(body).topLeft() * noticeImage.devicePixelRatio()).toPoint());
    EXPECT_GE(contrast(body->property("color").value<QColor>(), noticeBackground), 4.5);
    // "Need help?" and its "Contact us" link stand on one baseline.
    QQuickItem* needHelp = findItem(window->rootObject(), QStringLiteral("needHelpText"));
    QQuickItem* contactLabel = findItem(window->rootObject(), QStringLiteral("contactUsLabel"));
    ASSERT_TRUE(needHelp && contactLabel);
    EXPECT_NEAR(sceneBaseline(needHelp), sceneBaseline(contactLabel), 1.0);
    // A screen reader tells its close from the window's own.
    QQuickItem* windowClose = findItem(window->rootObject(), QStringLiteral("closeButton"));
    QQuickItem* noticeClose = findItem(window->rootObject(), QStringLiteral("deviceLimitClose"));
    ASSERT_TRUE(windowClose && noticeClose);
    EXPECT_EQ(accessibleName(windowClose), QStringLiteral("Close window"));
    EXPECT_EQ(accessibleName(noticeClose), QStringLiteral("Close"));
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

// After the service refused the session the form says so over the welcome panel, with the refused
// account's address filled in and the caret in the password field; every text reads clearly and
// nothing overlaps.
TEST_F(SignInPages, AfterARefusalTheFormSaysSoWithTheAddressFilledIn)
{
    AuthViewModel model(
        auth, activity, keychain, nullptr, [](const std::string&) {}, opener());
    model.setRefusedSession(QStringLiteral("jane@example.org"));
    const QImage image = render(views.signInPage(model), QStringLiteral("sign-in-refused.png"));
    TKWindow* window = host.window();
    QQuickItem* root = window->rootObject();
    EXPECT_EQ(test::illegibleTexts(root, image).join(QStringLiteral(", ")).toStdString(), "");

    QQuickItem* heading = findItem(root, QStringLiteral("signInHeading"));
    QQuickItem* text = findItem(root, QStringLiteral("refusalText"));
    QQuickItem* prompt = findItem(root, QStringLiteral("signUpPrompt"));
    QQuickItem* email = findItem(root, QStringLiteral("emailField"));
    QQuickItem* password = findItem(root, QStringLiteral("passwordField"));
    ASSERT_TRUE(heading && text && prompt && email && password);
    EXPECT_EQ(heading->property("text").toString().toStdString(), AuthViewModel::kRefusalTitle);
    EXPECT_EQ(accessibleName(heading).toStdString(), AuthViewModel::kRefusalTitle);
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(accessibleName(text), model.refusalText());
    EXPECT_FALSE(sceneRect(heading).intersects(sceneRect(text)));
    EXPECT_FALSE(prompt->isVisible()) << "a new account is no way on";
    EXPECT_LE(sceneRect(text).right(), 360.0) << "the notice stays in the welcome panel";
    EXPECT_EQ(email->property("text").toString(), QStringLiteral("jane@example.org"));
    ASSERT_NE(window->activeFocusItem(), nullptr);
    EXPECT_TRUE(password->isAncestorOf(window->activeFocusItem())) << "the caret starts in the password field";

    // Without a refusal nothing of it shows.
    AuthViewModel plain(
        auth, activity, keychain, nullptr, [](const std::string&) {}, opener());
    render(views.signInPage(plain), QStringLiteral("sign-in-plain.png"));
    QQuickItem* plainRoot = host.window()->rootObject();
    EXPECT_FALSE(findItem(plainRoot, QStringLiteral("refusalText"))->isVisible());
    EXPECT_TRUE(findItem(plainRoot, QStringLiteral("signUpPrompt"))->isVisible());
    EXPECT_EQ(findItem(plainRoot, QStringLiteral("signInHeading"))->property("text").toString(),
        QStringLiteral("Sign in to your account"));
    EXPECT_EQ(findItem(plainRoot, QStringLiteral("emailField"))->property("text").toString(), QString());
    host.close();
    test::drainEvents();
}

// The alert and the device-limit notice by keyboard alone, and as assistive technology is told
// of them: each takes the focus as it opens, keeps it inside, closes with Escape and gives the
// focus back; each is a dialog named by its title over a form that is not enabled.
TEST_F(SignInPages, TheAlertAndTheDeviceLimitNoticeWorkByKeys)
{
    AuthViewModel model(
        auth, activity, keychain, nullptr, [](const std::string&) {}, opener());
    render(views.signInPage(model), QStringLiteral("sign-in-keys.png"));
    TKWindow* window = host.window();
    ASSERT_TRUE(test::activate(*window));
    QQuickItem* root = window->rootObject();
    QQuickItem* login = findItem(root, QStringLiteral("loginButton"));
    ASSERT_NE(login, nullptr);
    login->forceActiveFocus(Qt::TabFocusReason);
    const auto walk
        = [&](int presses) { return test::tabWalk(*window, presses).join(QStringLiteral(" > ")).toStdString(); };
    const auto disabled
        = [](QQuickItem* item) { return QAccessible::queryAccessibleInterface(item)->state().disabled; };

    QMetaObject::invokeMethod(login, "clicked");
    ASSERT_TRUE(test::waitUntil([&] { return model.errorAlert()->isPresented(); }));
    test::drainEvents();
    EXPECT_EQ(walk(2), "OK > OK > OK");
    EXPECT_TRUE(disabled(login));
    test::pressKey(*window, Qt::Key_Escape);
    EXPECT_FALSE(model.errorAlert()->isPresented());
    test::drainEvents();
    EXPECT_EQ(window->activeFocusItem(), login) << "back on Login";
    EXPECT_FALSE(disabled(login));

    model.setDeviceLimitViewPresented(true);
    test::drainEvents();
    QObject* sheet = root->findChild<QObject*>(QStringLiteral("deviceLimitSheet"));
    ASSERT_TRUE(sheet);
    QAccessibleInterface* dialog
        = QAccessible::queryAccessibleInterface(sheet->property("contentItem").value<QQuickItem*>()->parentItem());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), model.deviceLimitTitle());
    EXPECT_TRUE(disabled(login));
    EXPECT_EQ(walk(2), "Close > Contact us > Close");
    test::pressKey(*window, Qt::Key_Return);
    EXPECT_FALSE(model.isDeviceLimitViewPresented()) << "Return pressed Close";
    test::drainEvents();
    EXPECT_EQ(window->activeFocusItem(), login);
    model.setDeviceLimitViewPresented(true);
    test::drainEvents();
    test::pressKey(*window, Qt::Key_Escape);
    EXPECT_FALSE(model.isDeviceLimitViewPresented()) << "Escape closes the notice";
    host.close();
    test::drainEvents();
}

// The application quits with the sign-in page open: its view model goes first, and the page
// says nothing of it.
TEST_F(SignInPages, ThePageOutlivesItsViewModelQuietly)
{
    auto model = std::make_unique<AuthViewModel>(
        auth, activity, keychain, nullptr, [](const std::string&) {}, opener());
    render(views.signInPage(*model), QStringLiteral("sign-in-quit.png"));
    model.reset();
    test::drainEvents();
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
    expectReadableHeaderMarks(render(views.permissionsPage([&] { next = true; }), QStringLiteral("permissions.png")));
    QQuickItem* button = findItem(host.window()->rootObject(), QStringLiteral("permissionsButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Grant permission"));
    // The button stands over the dark lower part of the page: its ring stands out there.
    test::expectClearRing(*host.window(), button);
    // The browsers' card says what holds on this desktop: read over the accessibility bus,
    // never controlled.
    QQuickItem* browsers = findItem(host.window()->rootObject(), QStringLiteral("automationCard"));
    ASSERT_NE(browsers, nullptr);
    EXPECT_EQ(browsers->property("title").toString(), QStringLiteral("Browsers"));
    EXPECT_EQ(browsers->property("description").toString(),
        QStringLiteral("Read through Accessibility, like other apps. No browser is controlled, and there is nothing "
                       "more to grant."));
    // Side by side, the two cards' titles stand on one line, though one description is longer.
    QQuickItem* accessibility = findItem(host.window()->rootObject(), QStringLiteral("accessibilityCard"));
    ASSERT_NE(accessibility, nullptr);
    QQuickItem* accessibilityTitle = findItem(accessibility, QStringLiteral("cardTitle"));
    QQuickItem* browsersTitle = findItem(browsers, QStringLiteral("cardTitle"));
    ASSERT_NE(accessibilityTitle, nullptr);
    ASSERT_NE(browsersTitle, nullptr);
    EXPECT_EQ(sceneRect(accessibilityTitle).top(), sceneRect(browsersTitle).top());
    // And each card holds all of its words, the longest too.
    for (QQuickItem* card : { accessibility, browsers }) {
        QQuickItem* words = findItem(card, QStringLiteral("cardDescription"));
        ASSERT_NE(words, nullptr);
        EXPECT_LE(sceneRect(words).bottom(), sceneRect(card).bottom() - 8) << card->objectName().toStdString();
    }

    manager.setAppleScriptPermissionsTrusted(true);
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Grant permission"));
    QMetaObject::invokeMethod(button, "clicked");
    EXPECT_FALSE(next);
    EXPECT_TRUE(manager.isRunning());
    keep(host.window(), grab(host.window()), QStringLiteral("permissions-automation-granted.png"));
}

// A browser that cannot be read until it is restarted is named on the page, with what to do,
// between the cards and the button, and the notice goes once the browser has quit.
TEST_F(SignInPages, ThePermissionsPageNamesABrowserToRestart)
{
    test::ManualScheduler scheduler;
    PermissionsManager manager(QDBusConnection(QStringLiteral("none")), scheduler);
    bool running = true;
    UnpublishedBrowsers browsers({}, [&](qint64) { return running; });
    manager.setUnpublishedBrowsers(&browsers);
    views.setPermissionsManager(&manager);
    render(views.permissionsPage([] {}), QStringLiteral("permissions-no-browser-to-restart.png"));
    QQuickItem* root = host.window()->rootObject();
    QQuickItem* notice = findItem(root, QStringLiteral("browserNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());

    browsers.add({ 4711, QStringLiteral("chromium"), QStringLiteral("Chromium") });
    manager.setAppleScriptPermissionsTrusted(true);
    test::drainEvents();
    keep(host.window(), host.window()->grabWindow(), QStringLiteral("permissions-restart-browser.png"));
    EXPECT_TRUE(notice->isVisible());
    const QString text = UnpublishedBrowsers::noticeText({ QStringLiteral("Chromium") });
    EXPECT_EQ(accessibleName(notice), text);
    QQuickItem* cards = findItem(root, QStringLiteral("automationCard"));
    QQuickItem* button = findItem(root, QStringLiteral("permissionsButton"));
    ASSERT_NE(cards, nullptr);
    ASSERT_NE(button, nullptr);
    const QRectF area = sceneRect(notice);
    EXPECT_TRUE(QRectF(0, 0, 720, 480).contains(area));
    EXPECT_GE(area.top(), sceneRect(cards).bottom());
    EXPECT_LE(area.bottom(), sceneRect(button).top());

    running = false;
    browsers.refresh();
    test::drainEvents();
    EXPECT_FALSE(notice->isVisible());
    host.close();
    test::drainEvents();
}

// Each page by keyboard alone: Tab walks every control in reading order and comes back round,
// Shift+Tab the same way back, and each control shows that it has the focus.
TEST_F(SignInPages, TabWalksEachPageInReadingOrder)
{
    test::ManualScheduler scheduler;
    PermissionsManager manager(QDBusConnection(QStringLiteral("none")), scheduler);
    views.setPermissionsManager(&manager);
    AuthViewModel model(
        auth, activity, keychain, nullptr, [](const std::string&) {}, opener());
    struct Page {
        const char* name;
        std::function<ShellPage()> make;
        const char* first;
        QStringList order;
        // The window gave its first control the focus (the page chose none): undrawn until the
        // first Tab draws it there.
        bool windowFocusesFirst = false;
        std::function<void()> then = [] {};
    };
    const Page pages[] = {
        { "welcome", [&] { return views.welcomePage([] {}); }, "signInButton",
            { "Sign in", "Create an account", "Minimize", "Close window" }, true },
        { "sign-in", [&] { return views.signInPage(model); }, "emailField",
            { "Email", "Password", "Show password", "Forgot password", "Login", "Continue with Google", "Minimize",
                "Close window", "Sign up" } },
        { "device limit", [&] { return views.signInPage(model); }, "deviceLimitClose", { "Close", "Contact us" }, false,
            [&] { model.setDeviceLimitViewPresented(true); } },
        { "permissions", [&] { return views.permissionsPage([] {}); }, "permissionsButton",
            { "Grant permission", "Minimize", "Close window" }, true },
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        model.setDeviceLimitViewPresented(false);
        ASSERT_TRUE(host.show(page.make(), PersonRequest()));
        TKWindow* window = host.window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        page.then();
        test::drainEvents();
        QQuickItem* first = findItem(window->rootObject(), QString::fromLatin1(page.first));
        ASSERT_NE(first, nullptr);
        if (QQuickItem* input = findItem(first, QStringLiteral("fieldInput"))) {
            first = input;
        }
        EXPECT_EQ(window->activeFocusItem(), first) << "the window opened with the focus elsewhere";
        if (page.windowFocusesFirst) {
            EXPECT_FALSE(first->property("visualFocus").toBool()) << "drawn before a key was used";
            test::pressTab(*window);
            EXPECT_EQ(window->activeFocusItem(), first) << "the first Tab went past the first control";
            EXPECT_TRUE(first->property("visualFocus").toBool());
        }
        test::expectTabRound(*window, first, page.order);
        test::expectVisibleFocus(*window, first);
        host.close();
        test::drainEvents();
    }
}

// The form is sent from the keyboard: Return in the e-mail field goes on to the password, Return
// in the password signs in; Return on a focused button presses it, as Space does.
TEST_F(SignInPages, ReturnSendsTheSignInForm)
{
    service.respond("POST", "/user/sign-in", { 200, test::userResponseJson() });
    bool signedIn = false;
    AuthViewModel model(
        auth, activity, keychain, nullptr, [&signedIn](const std::string&) { signedIn = true; }, opener());
    render(views.signInPage(model), QStringLiteral("sign-in.png"));
    TKWindow* window = host.window();
    QQuickItem* root = window->rootObject();
    test::typeText(*window, QStringLiteral("jane@example.org"));
    QTest::keyClick(window, Qt::Key_Return);
    QQuickItem* password = findItem(root, QStringLiteral("passwordField"));
    ASSERT_NE(password, nullptr);
    ASSERT_TRUE(password->isAncestorOf(window->activeFocusItem())) << "Return in the e-mail goes on to the password";
    test::typeText(*window, QStringLiteral("Secret1!"));
    // The form with the focus in its password, as a reviewer sees it.
    keep(window, grab(window), QStringLiteral("sign-in-focused.png"));
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return !requestsTo("/user/sign-in").empty(); })) << "Return signs in";
    const auto sent = nlohmann::json::parse(requestsTo("/user/sign-in")[0].body);
    EXPECT_EQ(sent.value("email", ""), "jane@example.org");
    EXPECT_EQ(sent.value("password", ""), "Secret1!");
    // The links wait under the "Signing in" overlay until the sign-in has led on.
    ASSERT_TRUE(test::waitUntil([&] { return signedIn; }));
    EXPECT_TRUE(model.isLoading());
    model.endSignIn();

    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space }) {
        SCOPED_TRACE(key);
        opened.clear();
        QQuickItem* signUp = findItem(root, QStringLiteral("signUpButton"));
        ASSERT_NE(signUp, nullptr);
        signUp->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, key);
        EXPECT_EQ(opened.size(), 1u) << "the focused link is pressed";
    }
    host.close();
    test::drainEvents();
}

// A sign-in held open by the service: "Login", pressed by Return, Space or a click, keeps the
// focus under the "Signing in" overlay and alone says it has it; it takes no key meanwhile, and Tab
// goes on to the window's controls outside the overlay, never to the form's under it.
TEST_F(SignInPages, ABusyLoginKeepsTheFocusAndTabPassesOverTheFormUnderTheOverlay)
{
    for (const char* input : { "Return", "Space", "click" }) {
        SCOPED_TRACE(std::string("by ") + input);
        AuthViewModel model(
            auth, activity, keychain, nullptr, [](const std::string&) {}, opener());
        ASSERT_TRUE(host.show(views.signInPage(model), PersonRequest()));
        TKWindow* window = host.window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        ASSERT_TRUE(test::activate(*window));
        QQuickItem* root = window->rootObject();
        test::typeText(*window, QStringLiteral("jane@example.org"));
        QTest::keyClick(window, Qt::Key_Return);
        test::typeText(*window, QStringLiteral("Secret1!"));
        QQuickItem* login = findItem(root, QStringLiteral("loginButton"));
        ASSERT_NE(login, nullptr);
        test::HeldAnswer held(service, { 503, "{}" });
        if (input == std::string("click")) {
            QTest::mouseClick(window, Qt::LeftButton, {}, test::QmlScene::centreOf(login));
        } else {
            test::focusByTab(login);
            QTest::keyClick(window, input == std::string("Space") ? Qt::Key_Space : Qt::Key_Return);
        }
        ASSERT_TRUE(test::waitUntil([&] { return held.arrived() == 1; })) << "Login sends no sign-in";
        test::drainEvents();
        ASSERT_TRUE(findItem(root, QStringLiteral("loadingOverlay"))->isVisible());
        EXPECT_EQ(test::focusedName(*window).toStdString(), "Login");
        EXPECT_EQ(test::focusedElements(*window).join(QStringLiteral(", ")).toStdString(), "Login");
        if (input == std::string("Return")) {
            keep(window, grab(window), QStringLiteral("sign-in-busy.png"));
        }
        QTest::keyClick(window, Qt::Key_Space);
        test::drainEvents();
        EXPECT_EQ(requestsTo("/user/sign-in").size(), 1u) << "a key pressed the busy Login again";
        test::pressTab(*window);
        test::drainEvents();
        EXPECT_EQ(test::focusedName(*window).toStdString(), "Minimize");
        test::pressTab(*window, true);
        test::drainEvents();
        EXPECT_EQ(test::focusedName(*window).toStdString(), "Close window") << "Shift+Tab went under the overlay";
        held.release();
        ASSERT_TRUE(test::waitUntil([&] { return !model.isLoading(); }));
        host.close();
        test::drainEvents();
        service.clearRequests();
    }
}

} // namespace
} // namespace qst
