#include "Quellstay/Shell/AuthCoordinator.h"
#include "Quellstay/Common/SessionState.h"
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

// The sign-in answer of another account than the fixture's ("u-1", "tok-123").
std::string otherAccountResponse()
{
    std::string json = test::userResponseJson("John");
    for (const auto& [from, to] : { std::pair<std::string, std::string> { "u-1", "u-2" }, { "tok-123", "tok-456" } }) {
        for (auto at = json.find(from); at != std::string::npos; at = json.find(from, at + to.size())) {
            json.replace(at, from.size(), to);
        }
    }
    return json;
}

// While the kept session is refused, the account is the one that the service names, by its id: a
// sign-in whose answer names another account installs nothing (no token held or kept, the refusal
// stays) and says how to go on, whether the kept account's address is known or only its id (the
// report queue's account of an install that ran an earlier version), whatever address was typed.
// The kept account signs in under whatever address it is typed with now.
TEST_F(AuthCoordinatorTest, WhileRefusedOnlyTheAccountTheServiceNamesAsTheKeptOneIsTaken)
{
    SessionState session(network, preferences);
    session.setKeptAccountSource([] { return std::optional<std::string>("u-1"); });
    coordinator->setSessionState(&session);
    session.refuseWithoutToken();
    ASSERT_TRUE(session.isRefused());

    struct Case {
        std::optional<SessionAccount> kept;
        std::string alert;
    };
    const std::vector<Case> cases {
        { SessionAccount { "u-1", "jane@example.org" },
            QString::fromUtf8(AuthViewModel::kOtherAccountText).arg(QStringLiteral("jane@example.org")).toStdString() },
        { std::nullopt, AuthViewModel::kOtherAccountUnknownText },
    };
    for (const Case& tried : cases) {
        SCOPED_TRACE(tried.kept ? "address kept" : "only the id kept");
        preferences.removeAll();
        if (tried.kept) {
            session.setAccount(*tried.kept);
        }
        service.respond("POST", "/user/sign-in", { 200, otherAccountResponse() });
        coordinator->showSignIn();
        AuthViewModel* model = coordinator->authViewModel();
        EXPECT_EQ(model->prefilledEmail().toStdString(), tried.kept ? tried.kept->email : std::string());
        test::await(model->signIn(QStringLiteral("jane@example.org"), QStringLiteral("secret")));
        EXPECT_EQ(model->errorAlert()->title().toStdString(), tried.alert);
        EXPECT_FALSE(keychain.accessToken.has_value()) << "another account's session was kept";
        EXPECT_EQ(network.authSession(), 0u) << "another account's session was installed";
        EXPECT_TRUE(session.isRefused());
        EXPECT_TRUE(window->isOpen());
        EXPECT_TRUE(requestsTo("/activity/changeServiceStatus/new").empty()) << "sent with another account's session";
    }
    for (const auto& entry : journal) {
        EXPECT_EQ(entry.find("authorized"), std::string::npos) << entry;
    }

    service.respond("POST", "/user/sign-in", { 200, test::userResponseJson("Jane") });
    coordinator->showSignIn();
    test::await(coordinator->authViewModel()->signIn(QStringLiteral("jane.new@example.org"), QStringLiteral("secret")));
    EXPECT_EQ(journal.back(), "authorized Jane");
    EXPECT_EQ(keychain.accessToken, std::optional<std::string>("tok-123"));
    EXPECT_FALSE(session.isRefused());
}

} // namespace
} // namespace qst
