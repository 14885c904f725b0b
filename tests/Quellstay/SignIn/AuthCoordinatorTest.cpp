#include "Quellstay/Shell/AuthCoordinator.h"
#include "Quellstay/SignIn/AuthViewModel.h"
#include "Quellstay/SignIn/SignInViewFactory.h"
#include "Quellstay/SignIn/WelcomeViewModel.h"

#include "SignInTestSupport.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

// A window that records what it was given.
class RecordingWindow final : public WindowHost {
public:
    explicit RecordingWindow(std::vector<std::string>& journal) : journal_(journal) { }

    bool show(const ShellPage& page) override
    {
        journal_.push_back("show " + page.title.toStdString());
        page_ = page;
        open_ = true;
        return true;
    }
    void close() override
    {
        journal_.push_back("close");
        open_ = false;
    }
    bool isOpen() const override { return open_; }
    void raise() override { }

    const ShellPage& page() const { return page_; }

private:
    std::vector<std::string>& journal_;
    ShellPage page_;
    bool open_ = false;
};

class AuthCoordinatorTest : public ::testing::Test, protected test::SignInFixture {
protected:
    std::vector<std::string> journal;
    std::vector<QSTActiveView> activeViews;
    SignInViewFactory views { opener() };
    RecordingWindow* window = nullptr;
    std::unique_ptr<AuthCoordinator> coordinator;

    void SetUp() override
    {
        auto made = std::make_unique<RecordingWindow>(journal);
        window = made.get();
        coordinator = std::make_unique<AuthCoordinator>(
            [this](const std::string& firstName) { journal.push_back("authorized " + firstName); }, std::move(made),
            views, auth, activity, keychain, [this](QSTActiveView view) { activeViews.push_back(view); }, nullptr,
            opener());
    }
    void TearDown() override
    {
        coordinator.reset();
        test::drainEvents();
    }

    AuthViewModel* pageViewModel() const
    {
        return window->page().initialProperties.value(QStringLiteral("viewModel")).value<AuthViewModel*>();
    }
};

TEST_F(AuthCoordinatorTest, TheWelcomePageLeadsToTheFormAndRecordsEachScreen)
{
    coordinator->closeWindow(); // nothing to close yet: harmless
    coordinator->showWelcome();
    ASSERT_NE(views.welcomeViewModel(), nullptr);
    EXPECT_EQ(window->page().source, SignInViewFactory::welcomePageUrl());
    EXPECT_EQ(views.welcomeViewModel()->signInButton(), QStringLiteral("Sign in"));
    EXPECT_EQ(views.welcomeViewModel()->createAnAccountButton(), QStringLiteral("Create an account"));

    // "Create an account" opens the web application and leaves the window as it is.
    views.welcomeViewModel()->createAccount();
    EXPECT_EQ(opened, std::vector<QUrl> { QUrl(QStringLiteral("https://app.quellstay.com")) });
    EXPECT_EQ(activeViews, std::vector<QSTActiveView> { QSTActiveView::welcomeView });

    views.welcomeViewModel()->signIn();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->page().source, SignInViewFactory::signInPageUrl());
    EXPECT_EQ(pageViewModel(), coordinator->authViewModel());
    EXPECT_EQ(activeViews, (std::vector<QSTActiveView> { QSTActiveView::welcomeView, QSTActiveView::authView }));
    EXPECT_EQ(
        journal, (std::vector<std::string> { "close", "show Welcome to Quellstay", "show Sign in to Quellstay" }));

    // A welcome page without a callback does nothing on "Sign in".
    WelcomeViewModel bare({ "Sign in", "Create an account" }, nullptr, opener());
    bare.signIn();
    QCoreApplication::processEvents();
}

TEST_F(AuthCoordinatorTest, AReplacedFormsRunningSignInStillClosesTheWindowAndReportsTheUser)
{
    service.respond("POST", "/user/sign-in", { 200, test::userResponseJson("Jane"), std::chrono::milliseconds(300) });
    coordinator->showSignIn();
    AuthViewModel* first = coordinator->authViewModel();
    first->login(QStringLiteral("jane@example.org"), QStringLiteral("secret"));
    ASSERT_TRUE(first->isLoading());

    coordinator->showSignIn();
    AuthViewModel* second = coordinator->authViewModel();
    EXPECT_NE(first, second);
    EXPECT_FALSE(second->isLoading()) << "a fresh form";

    ASSERT_TRUE(test::waitUntil([&] { return !window->isOpen(); }));
    EXPECT_EQ(journal.back(), "authorized Jane");
    EXPECT_EQ(journal[journal.size() - 2], "close");
}

TEST_F(AuthCoordinatorTest, CallbacksThatArriveAfterTheCoordinatorIsGoneDoNothing)
{
    service.respond("POST", "/user/sign-in", { 200, test::userResponseJson("Jane"), std::chrono::milliseconds(200) });
    coordinator->showWelcome();
    WelcomeViewModel* welcome = views.welcomeViewModel();
    coordinator->showSignIn();
    coordinator->authViewModel()->login(QStringLiteral("jane@example.org"), QStringLiteral("secret"));
    coordinator.reset();
    welcome->signIn();
    // The service's answer still arrives and is taken in; nothing is reported.
    ASSERT_TRUE(test::waitUntil([&] { return keychain.accessToken.has_value(); }));
    test::drainEvents();
    for (const auto& entry : journal) {
        EXPECT_EQ(entry.find("authorized"), std::string::npos);
    }
}

} // namespace
} // namespace qst
