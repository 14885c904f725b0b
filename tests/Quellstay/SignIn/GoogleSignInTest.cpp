#include "Quellstay/SignIn/AuthViewModel.h"
#include "Quellstay/SignIn/BrowserGoogleSignInClient.h"

#include "ManualScheduler.h"
#include "SignInTestSupport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryFile>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <mutex>

namespace qst {
namespace {

constexpr const char* kClientId = "client-123.apps.example";

QByteArray base64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// A Google-like provider on loopback: "/authorize" sends the browser back to the redirect address
// with a code (and the state it was given, unless told otherwise); "/token" answers with an ID
// token only when the PKCE verifier matches the challenge of the authorization.
class FakeProvider {
public:
    test::FakeService server;
    std::string stateToReturn; // empty: the one received
    std::mutex mutex;
    std::string challenge;
    std::string tokenRequestBody;
    bool verifierMatched = false;

    FakeProvider()
    {
        server.setHandler([this](const test::FakeService::Request& request) { return answer(request); });
    }

    test::FakeService::Response answer(const test::FakeService::Request& request)
    {
        std::lock_guard lock(mutex);
        if (request.path == "/authorize") {
            const QUrlQuery query(QString::fromStdString(request.query));
            challenge = query.queryItemValue(QStringLiteral("code_challenge")).toStdString();
            const bool s256 = query.queryItemValue(QStringLiteral("code_challenge_method")) == QLatin1String("S256");
            QUrl back(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
            QUrlQuery answer;
            answer.addQueryItem(QStringLiteral("code"), s256 ? QStringLiteral("4/code") : QStringLiteral("no-pkce"));
            answer.addQueryItem(QStringLiteral("state"),
                stateToReturn.empty() ? query.queryItemValue(QStringLiteral("state"))
                                      : QString::fromStdString(stateToReturn));
            back.setQuery(answer);
            test::FakeService::Response moved { 302, "" };
            moved.headers.push_back({ "Location", back.toString(QUrl::FullyEncoded).toStdString() });
            return moved;
        }
        if (request.path == "/token") {
            tokenRequestBody = request.body;
            const QUrlQuery form(QString::fromStdString(request.body));
            const QByteArray verifier = form.queryItemValue(QStringLiteral("code_verifier")).toLatin1();
            verifierMatched = !challenge.empty()
                && BrowserGoogleSignInClient::challengeOf(verifier).toStdString() == challenge
                && form.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded) == QLatin1String("4/code");
            if (!verifierMatched) {
                return { 400, R"({"error":"invalid_grant"})" };
            }
            const QByteArray claims = QByteArray::fromStdString(nlohmann::json { { "sub", "109876543210" },
                { "email", "new@example.org" }, { "given_name", "Nia" }, { "aud", kClientId },
                { "iss", "https://provider.test" } }.dump());
            const std::string idToken
                = (base64Url(R"({"alg":"RS256"})") + "." + base64Url(claims) + "." + base64Url("signature"))
                      .toStdString();
            return { 200,
                R"({"access_token":"ya29.fake","token_type":"Bearer","expires_in":3600,"id_token":")" + idToken
                    + R"("})" };
        }
        return { 404, "" };
    }
};

class GoogleSignInTest : public ::testing::Test, protected test::SignInFixture {
protected:
    FakeProvider provider;
    test::ManualScheduler scheduler;
    QNetworkAccessManager browser;
    // What the "browser" does with the Google page: follows it, or nothing (closed).
    bool browserCloses = false;
    std::vector<QUrl> browsed;

    GoogleSignInSettings settings()
    {
        GoogleSignInSettings made;
        made.clientId = kClientId;
        made.authorizationEndpoint = provider.server.url("/authorize");
        made.tokenEndpoint = provider.server.url("/token");
        made.timeout = std::chrono::seconds(60);
        return made;
    }

    UrlOpener fakeBrowser()
    {
        return [this](const QUrl& url) {
            browsed.push_back(url);
            if (!browserCloses) {
                QNetworkReply* reply = browser.get(QNetworkRequest(url));
                QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
            }
            return true;
        };
    }

    BrowserGoogleSignInClient client { [this] { return std::optional(settings()); }, fakeBrowser(), scheduler };
    std::vector<std::string> signedIn;
    AuthViewModel model { auth, activity, keychain, &client,
        [this](const std::string& firstName) { signedIn.push_back(firstName); }, opener() };
};

TEST_F(GoogleSignInTest, TheServiceReceivesTheAddressTheFlagAndTheIdTokenOfTheBrowserFlow)
{
    service.respond("POST", "/user/uniq-email", { 200, "{}" });
    service.respond("POST", "/user/sing-up", { 201, test::userResponseJson("Nia") });

    test::await(model.signInWithGoogle());

    EXPECT_FALSE(model.errorAlert()->isPresented()) << model.errorAlert()->title().toStdString();
    ASSERT_EQ(browsed.size(), 1u);
    const QUrlQuery asked(browsed[0]);
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    EXPECT_EQ(QUrl(asked.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)).host(),
        QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(provider.verifierMatched);

    const auto signUps = requestsTo("/user/sing-up");
    ASSERT_EQ(signUps.size(), 1u);
    const auto body = nlohmann::json::parse(signUps[0].body);
    EXPECT_EQ(body.at("email"), "new@example.org");
    EXPECT_EQ(body.at("isGoogle"), true);
    EXPECT_EQ(body.at("firstName"), "Nia");
    const std::string idToken = body.at("idToken");
    EXPECT_EQ(std::count(idToken.begin(), idToken.end(), '.'), 2);
    EXPECT_EQ(BrowserGoogleSignInClient::idTokenClaims(QByteArray::fromStdString(idToken))
                  ->value(QStringLiteral("sub"))
                  .toString(),
        QStringLiteral("109876543210"));
    EXPECT_EQ(signedIn, std::vector<std::string> { "Nia" });

    // Neither the code, the tokens nor the redirect address reach the log.
    const std::string redirect = asked.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded).toStdString();
    for (const auto& line : log.lines()) {
        for (const std::string& secret : { std::string("4/code"), std::string("ya29.fake"), idToken, redirect }) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

TEST_F(GoogleSignInTest, AWrongStateIsRefusedAndAClosedBrowserEndsWithAMessage)
{
    provider.stateToReturn = "forged";
    test::await(model.signInWithGoogle());
    EXPECT_EQ(model.errorAlert()->title(), QString::fromLatin1(BrowserGoogleSignInClient::kUntrusted));
    EXPECT_TRUE(requestsTo("/user/uniq-email").empty());
    EXPECT_TRUE(provider.tokenRequestBody.empty()) << "the code of a forged answer is never redeemed";
    model.errorAlert()->dismiss();

    browserCloses = true;
    auto running = model.signInWithGoogle();
    ASSERT_TRUE(test::waitUntil([&] { return browsed.size() == 2; }));
    EXPECT_TRUE(model.isLoading());
    scheduler.advance(std::chrono::seconds(60));
    ASSERT_TRUE(test::waitUntil([&] { return !model.isLoading(); }));
    EXPECT_EQ(model.errorAlert()->title(), QString::fromLatin1(BrowserGoogleSignInClient::kTimedOut));
    EXPECT_TRUE(signedIn.empty());
}

TEST_F(GoogleSignInTest, WithoutAClientIdTheButtonSaysThatGoogleSignInIsNotSetUp)
{
    BrowserGoogleSignInClient unset([] { return std::optional<GoogleSignInSettings>(); }, fakeBrowser(), scheduler);
    AuthViewModel bare(auth, activity, keychain, &unset, [](const std::string&) {});
    test::await(bare.signInWithGoogle());
    EXPECT_EQ(bare.errorAlert()->title(), QString::fromLatin1(BrowserGoogleSignInClient::kNotConfigured));
    EXPECT_TRUE(browsed.empty());

    // The settings file: a client ID is required, and endpoints must be https (or loopback).
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(R"({"clientId":"abc","googleTokenEndpoint":"http://evil.example/token"})");
    file.flush();
    EXPECT_FALSE(GoogleSignInSettings::load(file.fileName()).has_value());
    file.resize(0);
    file.write(R"({"clientId":"abc"})");
    file.flush();
    const auto loaded = GoogleSignInSettings::load(file.fileName());
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->tokenEndpoint, QUrl(QString::fromLatin1(GoogleSignInSettings::kDefaultTokenEndpoint)));
    EXPECT_FALSE(GoogleSignInSettings::load(QStringLiteral("/nonexistent/hosted-services.json")).has_value());
}

} // namespace
} // namespace qst
