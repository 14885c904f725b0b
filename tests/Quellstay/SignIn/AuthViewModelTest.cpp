#include "Quellstay/SignIn/AuthViewModel.h"
#include "Quellstay/SignIn/GoogleSignInClient.h"
#include "Quellstay/SignIn/SupportMail.h"

#include "HostileServer.h"
#include "SignInTestSupport.h"

#include "QSTNetwork/SessionError.h"
#include "QSTNetwork/URLError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace qst {
namespace {

// A Google sign-in that yields what the test scripts, or fails with it.
class ScriptedGoogle final : public GoogleSignInClient {
public:
    std::optional<GoogleUser> user;
    std::optional<std::string> failure;
    int calls = 0;

    QCoro::Task<std::optional<GoogleUser>> signIn() override
    {
        ++calls;
        if (failure) {
            throw SessionError::serverError(*failure);
        }
        // A copy: QCoro 0.8 moves from what co_return names.
        std::optional<GoogleUser> answer = user;
        co_return answer;
    }
};

GoogleUser googleUser()
{
    return GoogleUser { "109876543210", "jane@example.org", "Jane", "Doe", "header.payload.signature", "ya29.access" };
}

class AuthViewModelTest : public ::testing::Test, protected test::SignInFixture {
protected:
    ScriptedGoogle google;
    std::vector<std::string> signedIn;
    // Whether the form said it was busy when its success action ran.
    std::vector<bool> busyWhenSignedIn;
    // As the sign-in coordinator does once where the sign-in leads is shown (here at once).
    AuthViewModel model { auth, activity, keychain, &google,
        [this](const std::string& firstName) {
            signedIn.push_back(firstName);
            busyWhenSignedIn.push_back(model.isLoading());
            model.endSignIn();
        },
        opener() };

    std::string alertTitle() { return model.errorAlert()->title().toStdString(); }
};

TEST_F(AuthViewModelTest, InvalidFormsShowTheirMessageAndSendNothing)
{
    struct Case {
        const char* email;
        const char* password;
        const char* message;
    };
    // The e-mail is checked first; a password of blanks is a password.
    const Case cases[] { { "", "", AuthViewModel::kInvalidEmail }, { "jane", "secret", AuthViewModel::kInvalidEmail },
        { "jane@example", "secret", AuthViewModel::kInvalidEmail },
        { "jane@example.org", "", AuthViewModel::kMissingPassword } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.email) + " / " + c.password);
        bool wasLoading = false;
        const auto watch = QObject::connect(
            &model, &AuthViewModel::viewStateChanged, [&] { wasLoading = wasLoading || model.isLoading(); });
        test::await(model.signIn(QString::fromUtf8(c.email), QString::fromUtf8(c.password)));
        EXPECT_EQ(alertTitle(), c.message);
        EXPECT_EQ(model.viewState(), AuthViewModel::ViewState::normal);
        EXPECT_FALSE(wasLoading) << "no loading for a form that does not pass";
        QObject::disconnect(watch);
        EXPECT_FALSE(model.isDeviceLimitViewPresented());
        model.errorAlert()->dismiss();
    }
    EXPECT_EQ(service.requestCount(), 0u);
    EXPECT_TRUE(signedIn.empty());
}

TEST_F(AuthViewModelTest, ASuccessfulSignInStoresTheSessionSendsTheEventAndRunsTheSuccessAction)
{
    service.respond("POST", "/user/sign-in", { 200, test::userResponseJson("Jane") });
    // The log-in event fails: the sign-in completes anyway.
    service.respond("POST", "/activity/changeServiceStatus/new", { 500, "" });
    using State = AuthViewModel::ViewState;
    std::vector<State> states;
    QObject::connect(&model, &AuthViewModel::viewStateChanged, [&] { states.push_back(model.viewState()); });

    test::await(model.signIn(QStringLiteral("jane@example.org"), QStringLiteral("  pass word ")));

    const auto signIns = requestsTo("/user/sign-in");
    ASSERT_EQ(signIns.size(), 1u);
    const auto body = nlohmann::json::parse(signIns[0].body);
    EXPECT_EQ(body.at("email"), "jane@example.org");
    EXPECT_EQ(body.at("password"), "  pass word ") << "sent as typed";
    EXPECT_EQ(body.at("isGoogle"), false);
    EXPECT_FALSE(body.contains("idToken"));

    EXPECT_EQ(keychain.accessToken, std::optional<std::string>("tok-123"));
    const auto events = requestsTo("/activity/changeServiceStatus/new");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].header("authorization"), std::optional<std::string>("Bearer tok-123"));
    EXPECT_EQ(nlohmann::json::parse(events[0].body).at("description"), "log in");

    EXPECT_EQ(signedIn, std::vector<std::string> { "Jane" });
    EXPECT_EQ(busyWhenSignedIn, std::vector<bool> { true }) << "the form was not busy until the sign-in led on";
    // Busy until the success action has led on.
    EXPECT_EQ(states, (std::vector<State> { State::loading, State::signedIn, State::normal }));
    EXPECT_FALSE(model.errorAlert()->isPresented());
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("pass word"), std::string::npos) << "the password is never logged: " << line;
    }
}

TEST_F(AuthViewModelTest, EveryFailureEndsTheLoadingWithAnAlertOrTheDeviceLimitNotice)
{
    struct Case {
        const char* name;
        test::FakeService::Response answer;
        // The alert's title; empty: the device-limit notice and no alert.
        std::string alert;
        // What the log keeps of it, beside the alert's words.
        std::string logged = {};
    };
    std::string unnamed = test::userResponseJson("Jane");
    unnamed.replace(unnamed.find(R"("_id":"u-1")"), 11, R"("_id":"")");
    const Case cases[] {
        { "device limit", { 403, test::serviceError("You have reached the maximum limit of 3 devices") }, "" },
        { "marker not at the start",
            { 403, test::serviceError("Sorry. You have reached the maximum limit of 3 devices") },
            "Sorry. You have reached the maximum limit of 3 devices" },
        { "wrong password", { 401, test::serviceError("Wrong e-mail address or password", 401) },
            "Wrong e-mail address or password" },
        { "error without a body", { 500, "" }, "Oops something happened(status code: 500)" },
        // An answer that cannot be read says so in the application's words; the log keeps the
        // decoder's.
        { "malformed answer", { 200, R"({"token":{}})" }, URLError::kUnreadableAnswerText, "at \"token." },
        { "an account without an id", { 200, unnamed }, URLError::kUnreadableAnswerText, "user._id" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.respond("POST", "/user/sign-in", c.answer);
        model.setDeviceLimitViewPresented(false);
        model.errorAlert()->dismiss();
        const auto before = log.lines().size();

        test::await(model.signIn(QStringLiteral("jane@example.org"), QStringLiteral("secret")));

        EXPECT_EQ(model.viewState(), AuthViewModel::ViewState::normal);
        const bool deviceLimit = std::string(c.name) == "device limit";
        EXPECT_EQ(model.isDeviceLimitViewPresented(), deviceLimit);
        EXPECT_EQ(model.errorAlert()->isPresented(), !deviceLimit);
        if (!c.alert.empty()) {
            EXPECT_EQ(alertTitle(), c.alert);
        } else if (!deviceLimit) {
            EXPECT_FALSE(alertTitle().empty());
        }
        EXPECT_GT(log.lines().size(), before) << "the failure is logged";
        if (!c.logged.empty()) {
            const std::vector<std::string> lines = log.lines();
            EXPECT_TRUE(std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end(),
                [&](const std::string& line) { return line.find(c.logged) != std::string::npos; }))
                << "the log does not say what could not be read";
        }
    }
    EXPECT_TRUE(signedIn.empty());
    EXPECT_FALSE(keychain.accessToken.has_value());
}

TEST_F(AuthViewModelTest, AnUnreachableServiceShowsAnAlert)
{
    qputenv("QUELLSTAY_API_BASE_URL", "http://127.0.0.1:9");
    LazyURL::resetAll();
    test::await(model.signIn(QStringLiteral("jane@example.org"), QStringLiteral("secret")));
    EXPECT_TRUE(model.errorAlert()->isPresented());
    EXPECT_FALSE(alertTitle().empty());
    EXPECT_FALSE(model.isLoading());
}

// The sign-in screen over a client whose answers must be whole within half a second, against a
// peer at `baseUrl`.
struct ImpatientSignIn {
    explicit ImpatientSignIn(const QString& baseUrl)
    {
        qputenv("QUELLSTAY_API_BASE_URL", baseUrl.toUtf8());
        LazyURL::resetAll();
        push.standing = test::FakePushMessagingClient::failure("no push service");
    }
    ~ImpatientSignIn()
    {
        qunsetenv("QUELLSTAY_API_BASE_URL");
        LazyURL::resetAll();
    }

    NetworkClient network { nullptr, std::chrono::milliseconds(500) };
    QTemporaryDir folder;
    PreferencesRepository preferences { folder.filePath(QStringLiteral("preferences.ini")) };
    UserRepository users { network, preferences };
    test::FakeKeychainRepository keychain { test::SignInFixture::kDeviceId };
    test::FakePushMessagingClient push;
    AuthenticationRepository auth { network, users, keychain, push };
    ActivityRepository activity { network };
    AuthViewModel model { auth, activity, keychain, nullptr, [](const std::string&) {},
        [](const QUrl&) { return true; } };
};

TEST(AuthViewModelTransport, ATransportFailureTellsThePersonWhatHappenedInTheirWords)
{
    using Behaviour = test::HostileServer::Behaviour;
    struct Case {
        const char* name;
        // None: nothing listens on the port.
        std::optional<Behaviour> peer;
        const char* alert;
    };
    const Case cases[] {
        { "no answer at all", Behaviour::silent, URLError::kNoAnswerText },
        { "an answer that trickles past the deadline", Behaviour::drip, URLError::kNoAnswerText },
        { "the connection cut after the request", Behaviour::closeAfterRequest, URLError::kNoAnswerText },
        { "nothing listening", std::nullopt, URLError::kUnreachableText },
    };
    test::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<test::HostileServer> peer;
        if (c.peer) {
            peer.emplace(*c.peer, std::chrono::milliseconds(50));
        }
        ImpatientSignIn signIn(peer ? peer->url("").toString() : QStringLiteral("http://127.0.0.1:9"));

        test::await(signIn.model.signIn(QStringLiteral("jane@example.org"), QStringLiteral("secret")));

        ASSERT_TRUE(signIn.model.errorAlert()->isPresented());
        EXPECT_EQ(signIn.model.errorAlert()->title().toStdString(), c.alert);
        EXPECT_FALSE(signIn.model.isLoading());
        EXPECT_FALSE(signIn.keychain.accessToken.has_value());
        if (peer) {
            EXPECT_EQ(peer->methods(), std::vector<std::string> { "POST" });
        }
    }
}

TEST_F(AuthViewModelTest, GoogleSignsUpANewAddressWithTheIdTokenAndNamesAsGiven)
{
    GoogleUser user = googleUser();
    user.familyName.reset();
    google.user = user;
    service.respond("POST", "/user/uniq-email", { 200, "{}" });
    service.respond("POST", "/user/sing-up", { 201, test::userResponseJson("") });

    test::await(model.signInWithGoogle());

    const auto signUps = requestsTo("/user/sing-up");
    ASSERT_EQ(signUps.size(), 1u);
    const auto body = nlohmann::json::parse(signUps[0].body);
    EXPECT_EQ(body.at("email"), "jane@example.org");
    EXPECT_EQ(body.at("password"), "109876543210");
    EXPECT_EQ(body.at("isGoogle"), true);
    EXPECT_EQ(body.at("idToken"), "header.payload.signature");
    EXPECT_EQ(body.at("firstName"), "Jane");
    EXPECT_EQ(body.at("lastName"), "");
    EXPECT_EQ(body.at("device").at("deviceId"), keychain.deviceId);
    EXPECT_TRUE(requestsTo("/user/sign-in").empty());
    EXPECT_EQ(requestsTo("/activity/changeServiceStatus/new").size(), 1u);
    EXPECT_EQ(signedIn, std::vector<std::string> { "" }) << "the first name as the service gave it";
    EXPECT_FALSE(model.isLoading());
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("header.payload.signature"), std::string::npos) << line;
    }
}

TEST_F(AuthViewModelTest, GoogleSignsInAKnownAddressAndItsFailuresFollowTheSameRule)
{
    google.user = googleUser();
    service.respond("POST", "/user/uniq-email", { 400, test::serviceError("The user already exists!") });
    service.respond("POST", "/user/sign-in", { 200, test::userResponseJson("Jane") });
    test::await(model.signInWithGoogle());
    const auto signIns = requestsTo("/user/sign-in");
    ASSERT_EQ(signIns.size(), 1u);
    const auto body = nlohmann::json::parse(signIns[0].body);
    EXPECT_EQ(body.at("isGoogle"), true);
    EXPECT_EQ(body.at("idToken"), "header.payload.signature");
    EXPECT_EQ(signedIn, std::vector<std::string> { "Jane" });

    // A device-limit refusal in the Google road opens the notice.
    service.respond("POST", "/user/sign-in", { 403, test::serviceError("You have reached the maximum limit of 2") });
    test::await(model.signInWithGoogle());
    EXPECT_TRUE(model.isDeviceLimitViewPresented());
    EXPECT_FALSE(model.errorAlert()->isPresented());

    // No result, no ID token, or the client's own failure: an alert, never silence.
    struct Case {
        const char* name;
        std::optional<GoogleUser> user;
        std::optional<std::string> failure;
        std::string alert;
    };
    GoogleUser withoutToken = googleUser();
    withoutToken.idToken.clear();
    const Case cases[] { { "no result", std::nullopt, std::nullopt, AuthViewModel::kGoogleSignInFailed },
        { "no ID token", withoutToken, std::nullopt, AuthViewModel::kGoogleSignInFailed },
        { "client failure", std::nullopt, std::string("The browser sign-in timed out"),
            "The browser sign-in timed out" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.errorAlert()->dismiss();
        google.user = c.user;
        google.failure = c.failure;
        test::await(model.signInWithGoogle());
        EXPECT_EQ(alertTitle(), c.alert);
        EXPECT_FALSE(model.isLoading());
    }
    EXPECT_EQ(signedIn.size(), 1u);
}

// After the service refused the session, the form says so and fills in the refused account's
// address. Which account signs in, the service's answer says (the sign-in coordinator's account
// check), not the address typed: a Google address that the service does not know is another
// account, and no account is made for it while the refused one holds the protection.
TEST_F(AuthViewModelTest, AfterARefusalTheFormOffersTheRefusedAccountAndMakesNoOtherOne)
{
    EXPECT_EQ(model.refusalTitle(), QString());
    model.setRefusedSession(QStringLiteral("jane@example.org"));
    EXPECT_EQ(model.refusalTitle().toStdString(), AuthViewModel::kRefusalTitle);
    EXPECT_EQ(
        model.refusalText().toStdString(), std::string(AuthViewModel::kRefusalTextStart) + " as jane@example.org.");
    EXPECT_EQ(model.prefilledEmail(), QStringLiteral("jane@example.org"));

    GoogleUser john = googleUser();
    john.email = "john@example.org";
    google.user = john;
    service.respond("POST", "/user/uniq-email", { 200, "{}" });
    test::await(model.signInWithGoogle());
    EXPECT_EQ(alertTitle(),
        QString::fromUtf8(AuthViewModel::kOtherAccountText).arg(QStringLiteral("jane@example.org")).toStdString());
    EXPECT_FALSE(model.isLoading());
    EXPECT_TRUE(requestsTo("/user/sing-up").empty()) << "an account was made while another one's session is kept";
    EXPECT_TRUE(signedIn.empty());
    EXPECT_FALSE(keychain.accessToken.has_value());

    // Without a known address the form says what happened and fills in nothing.
    AuthViewModel unknown(
        auth, activity, keychain, &google, [](const std::string&) {}, opener());
    unknown.setRefusedSession(std::nullopt);
    EXPECT_EQ(unknown.refusalText().toStdString(), std::string(AuthViewModel::kRefusalTextStart) + ".");
    EXPECT_EQ(unknown.prefilledEmail(), QString());
    test::await(unknown.signInWithGoogle());
    EXPECT_EQ(unknown.errorAlert()->title().toStdString(), AuthViewModel::kOtherAccountUnknownText);
    EXPECT_TRUE(requestsTo("/user/sing-up").empty());
}

// While an account is kept and its session is not refused, the form says nothing of it, but a
// Google address that the service does not know is another account all the same: no account is
// made for it.
TEST_F(AuthViewModelTest, WhileAnAccountIsKeptAGoogleAddressTheServiceDoesNotKnowMakesNoAccount)
{
    model.setAccountKept(QStringLiteral("jane@example.org"));
    EXPECT_EQ(model.refusalTitle(), QString());
    EXPECT_EQ(model.prefilledEmail(), QString());
    GoogleUser john = googleUser();
    john.email = "john@example.org";
    google.user = john;
    service.respond("POST", "/user/uniq-email", { 200, "{}" });
    test::await(model.signInWithGoogle());
    EXPECT_EQ(alertTitle(),
        QString::fromUtf8(AuthViewModel::kOtherAccountText).arg(QStringLiteral("jane@example.org")).toStdString());
    EXPECT_TRUE(requestsTo("/user/sing-up").empty()) << "an account was made while another one is kept";
    EXPECT_TRUE(signedIn.empty());
}

TEST_F(AuthViewModelTest, WithoutAGoogleClientTheButtonSaysSo)
{
    AuthViewModel bare(auth, activity, keychain, nullptr, [](const std::string&) {});
    test::await(bare.signInWithGoogle());
    EXPECT_EQ(bare.errorAlert()->title().toStdString(), AuthViewModel::kGoogleSignInFailed);
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(AuthViewModelTest, LinksOpenTheWebApplicationAndAFullyEncodedSupportMail)
{
    model.openSignUp();
    EXPECT_TRUE(model.contactSupport());
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://app.quellstay.com")));
    EXPECT_EQ(opened[1].toEncoded(), "mailto:support@quellstay.com?subject=Multi-device%20help%20%7C%20Linux&body=");

    // Every character outside the unreserved set is encoded, so "&" or "=" stay in the subject.
    EXPECT_EQ(SupportMail::url(QStringLiteral("a&b=c/d?e+f#g ü~._-")).toEncoded(),
        "mailto:support@quellstay.com?subject=a%26b%3Dc%2Fd%3Fe%2Bf%23g%20%C3%BC~._-&body=");
    EXPECT_FALSE(SupportMail::send(QStringLiteral("x"), nullptr));
}

} // namespace
} // namespace qst
