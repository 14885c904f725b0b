#include "Quellstay/Shell/AuthCoordinator.h"
#include "QSTToolKit/PersonInput.h"
#include "Quellstay/Common/SessionState.h"
#include "Quellstay/SignIn/AuthViewModel.h"
#include "Quellstay/SignIn/SignInViewFactory.h"
#include "Quellstay/SignIn/WelcomeViewModel.h"

#include "HeldKeychainSave.h"
#include "SignInTestSupport.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

// A window that records what it was given.
class RecordingWindow final : public WindowHost {
public:
    explicit RecordingWindow(std::vector<std::string>& journal) : journal_(journal) { }

    bool show(const ShellPage& page, const PersonRequest& asked) override
    {
        journal_.push_back("show " + page.title.toStdString());
        page_ = page;
        open_ = true;
        asked_ = asked;
        return true;
    }
    void close() override
    {
        journal_.push_back("close");
        open_ = false;
    }
    bool isOpen() const override { return open_; }
    void raise(const PersonRequest& asked) override
    {
        journal_.push_back("raise");
        asked_ = asked;
    }

    const ShellPage& page() const { return page_; }
    // The request of the last show or raise.
    const PersonRequest& asked() const { return asked_; }

private:
    std::vector<std::string>& journal_;
    ShellPage page_;
    bool open_ = false;
    PersonRequest asked_;
};

class AuthCoordinatorTest : public ::testing::Test, protected test::SignInFixture {
protected:
    std::vector<std::string> journal;
    std::vector<QSTActiveView> activeViews;
    // The request that each report of a signed-in user answered.
    std::vector<PersonRequest> authorizedFor;
    SignInViewFactory views { opener() };
    RecordingWindow* window = nullptr;
    std::unique_ptr<AuthCoordinator> coordinator;

    void SetUp() override
    {
        auto made = std::make_unique<RecordingWindow>(journal);
        window = made.get();
        coordinator = std::make_unique<AuthCoordinator>(
            [this](const std::string& firstName) {
                journal.push_back("authorized " + firstName);
                authorizedFor.push_back(PersonInput::current());
            },
            std::move(made), views, auth, activity, keychain,
            [this](QSTActiveView view) { activeViews.push_back(view); }, nullptr, opener());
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

// One sign-in at a time: while one runs (here its keyring asks to be unlocked before the token is
// stored), the form begins no other, and showing the form again ("Show", "Sign in again") brings
// that form back as it is, busy, raised while the window shows it, shown again when the person
// closed the window meanwhile; no fresh form is made. Its success reports the user once, and the
// window stays, its form busy, until where the sign-in leads is shown; then it closes.
TEST_F(AuthCoordinatorTest, ShowingTheFormWhileASignInRunsBringsThatFormBackBusy)
{
    service.respond("POST", "/user/sign-in", { 200, test::userResponseJson("Jane") });
    test::HeldKeychainSave held(keychain);
    coordinator->showSignIn();
    AuthViewModel* running = coordinator->authViewModel();
    running->login(QStringLiteral("jane@example.org"), QStringLiteral("secret"));
    ASSERT_TRUE(test::waitUntil([&] { return held.arrived() == 1; }));
    ASSERT_TRUE(running->isLoading());

    // The busy form's controls still take keys and accessibility actions: they begin no other
    // sign-in, and a second attempt's failure does not end the first one's busy state.
    running->login(QStringLiteral("john@example.org"), QStringLiteral("other"));
    running->continueWithGoogle();
    test::drainEvents();
    EXPECT_TRUE(running->isLoading());
    EXPECT_EQ(requestsTo("/user/sign-in").size(), 1u);

    journal.clear();
    coordinator->showSignIn();
    EXPECT_EQ(coordinator->authViewModel(), running) << "a fresh form";
    EXPECT_EQ(pageViewModel(), running);
    EXPECT_TRUE(running->isLoading());
    EXPECT_EQ(journal, std::vector<std::string> { "raise" });
    EXPECT_EQ(activeViews.back(), QSTActiveView::authView);

    // Closed by the person meanwhile: the same form, busy, in the window again.
    coordinator->closeWindow();
    coordinator->showSignIn();
    EXPECT_TRUE(window->isOpen());
    EXPECT_EQ(pageViewModel(), running);
    EXPECT_TRUE(running->isLoading());
    EXPECT_EQ(journal, (std::vector<std::string> { "raise", "close", "show Sign in to Quellstay" }));

    journal.clear();
    held.release();
    ASSERT_TRUE(test::waitUntil([&] { return !journal.empty(); }));
    test::drainEvents();
    EXPECT_EQ(journal, std::vector<std::string> { "authorized Jane" });
    EXPECT_TRUE(window->isOpen());
    EXPECT_TRUE(running->isLoading()) << "the form no longer says that it signs in";
    coordinator->showSignIn();
    EXPECT_EQ(coordinator->authViewModel(), running) << "a fresh form while the sign-in leads on";
    EXPECT_TRUE(running->isLoading());
    coordinator->signInLedOn();
    EXPECT_FALSE(window->isOpen());
    EXPECT_FALSE(running->isLoading());
    EXPECT_EQ(journal, (std::vector<std::string> { "authorized Jane", "raise", "close" }));

    // Once it has ended, the form is a fresh one.
    coordinator->showSignIn();
    EXPECT_NE(coordinator->authViewModel(), running);
    EXPECT_FALSE(coordinator->authViewModel()->isLoading());
}

// The form that the welcome's "Sign in" opens once its handler has returned, and what a sign-in
// leads to once the service has answered, answer the person who pressed them; what the
// application shows by itself answers nobody.
TEST_F(AuthCoordinatorTest, TheFormAndTheSignInsEndAnswerThePersonWhoAskedHoweverLate)
{
    service.respond("POST", "/user/sign-in", { 200, test::userResponseJson("Jane") });
    coordinator->showWelcome();
    EXPECT_FALSE(window->asked());
    {
        const PersonInput::Scope pressed(PersonRequest::at(100));
        views.welcomeViewModel()->signIn();
    }
    ASSERT_TRUE(test::waitUntil([&] { return window->page().source == SignInViewFactory::signInPageUrl(); }));
    EXPECT_EQ(window->asked(), PersonRequest::at(100));
    {
        const PersonInput::Scope pressed(PersonRequest::at(200));
        coordinator->authViewModel()->login(QStringLiteral("jane@example.org"), QStringLiteral("secret"));
    }
    EXPECT_FALSE(PersonInput::current());
    ASSERT_TRUE(test::waitUntil([&] { return !authorizedFor.empty(); }));
    EXPECT_EQ(authorizedFor, std::vector<PersonRequest> { PersonRequest::at(200) });

    // The sign-in window after a refusal, opened by the application.
    coordinator->showSignIn();
    EXPECT_FALSE(window->asked());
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

// While an account is kept, a sign-in whose answer names another account is refused before its
// session is installed, whatever session is held at that moment: the kept one refused, none (its
// token gone), the kept account's own session that the service takes, or the new session of the
// kept account's sign-in whose token waits for the keyring (the other account's sign-in then
// comes from another form, as a second form did). Nothing of the other account is installed,
// kept or sent, and the kept account's sign-in goes on. The account is the kept one, else the
// report queue's.
TEST_F(AuthCoordinatorTest, WhileAnAccountIsKeptAnotherAccountIsRefusedWhateverSessionIsHeld)
{
    SessionState session(network, preferences);
    std::optional<std::string> queueAccount;
    session.setKeptAccountSource([&queueAccount] { return queueAccount; });
    coordinator->setSessionState(&session);

    enum class Held { refusedWithoutToken, refusedSession, keptAccountsSession, keptAccountsSignInAtTheKeyring };
    struct Case {
        const char* name;
        Held held;
        bool onlyTheQueueKnowsTheAccount;
    };
    const std::vector<Case> cases {
        { "refused, no token", Held::refusedWithoutToken, false },
        { "refused session", Held::refusedSession, false },
        { "the kept account's session", Held::keptAccountsSession, false },
        { "the kept account's session, only the queue's account", Held::keptAccountsSession, true },
        { "the kept account's sign-in waits for the keyring", Held::keptAccountsSignInAtTheKeyring, false },
        { "the kept account's sign-in waits for the keyring, only the queue's account",
            Held::keptAccountsSignInAtTheKeyring, true },
    };
    for (const Case& tried : cases) {
        SCOPED_TRACE(tried.name);
        preferences.removeAll();
        network.clearAuthToken();
        session.clear();
        keychain.accessToken.reset();
        service.clearRequests();
        queueAccount = tried.onlyTheQueueKnowsTheAccount ? std::optional<std::string>("u-1") : std::nullopt;
        if (!tried.onlyTheQueueKnowsTheAccount) {
            session.setAccount(SessionAccount { "u-1", "jane@example.org" });
        }
        std::unique_ptr<test::HeldKeychainSave> held;
        switch (tried.held) {
        case Held::refusedWithoutToken:
            session.refuseWithoutToken();
            break;
        case Held::refusedSession:
            network.setAuthToken("tok-kept");
            session.unauthorized(network.authSession());
            break;
        case Held::keptAccountsSession:
            network.setAuthToken("tok-kept");
            break;
        case Held::keptAccountsSignInAtTheKeyring:
            service.respond("POST", "/user/sign-in", { 200, test::userResponseJson("Jane") });
            held = std::make_unique<test::HeldKeychainSave>(keychain);
            coordinator->showSignIn();
            coordinator->authViewModel()->login(QStringLiteral("jane@example.org"), QStringLiteral("secret"));
            ASSERT_TRUE(test::waitUntil([&] { return held->arrived() == 1; }));
            ASSERT_EQ(keychain.accessToken, std::optional<std::string>("tok-123"));
            ASSERT_NE(network.authSession(), 0u);
            ASSERT_FALSE(session.isRefused());
            break;
        }
        const std::uint64_t before = network.authSession();

        service.respond("POST", "/user/sign-in", { 200, otherAccountResponse() });
        std::string refusal;
        try {
            test::await(auth.signIn("john@example.org", "secret", false));
        } catch (const SessionError& error) {
            refusal = error.message();
        }
        EXPECT_EQ(refusal,
            tried.onlyTheQueueKnowsTheAccount ? std::string(AuthViewModel::kOtherAccountUnknownText)
                                              : QString::fromUtf8(AuthViewModel::kOtherAccountText)
                                                    .arg(QStringLiteral("jane@example.org"))
                                                    .toStdString());
        EXPECT_EQ(network.authSession(), before) << "another account's session was installed";
        EXPECT_NE(keychain.accessToken, std::optional<std::string>("tok-456")) << "another account's session was kept";

        if (held) {
            // The kept account's sign-in ends as it began.
            held->release();
            ASSERT_TRUE(test::waitUntil([&] { return journal.back() == "authorized Jane"; }));
            EXPECT_EQ(keychain.accessToken, std::optional<std::string>("tok-123"));
            // Where it leads is shown.
            coordinator->signInLedOn();
            journal.clear();
        }
        for (const auto& request : service.requests()) {
            EXPECT_NE(request.header("authorization"), std::optional<std::string>("Bearer tok-456")) << request.path;
        }
        EXPECT_EQ(session.keptAccountId(), std::optional<std::string>("u-1"));
    }
}

} // namespace
} // namespace qst
