#pragma once

#include "QSTShared/Scheduler.h"
#include "Quellstay/SignIn/GoogleSignInClient.h"
#include "Quellstay/SignIn/GoogleSignInSettings.h"
#include "Quellstay/SignIn/UrlOpener.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace qst {

// Google sign-in in the user's browser: the OAuth 2.0 authorization-code flow with PKCE (S256)
// and a redirect to a one-time listener on 127.0.0.1. The `state` of the answer must be the one
// sent, the answer must come within the settings' time-out, and the profile is read from the ID
// token's claims (whose audience must be our client ID; the service verifies the token itself).
// The code, the tokens and the redirect address are never logged. Main thread only.
class BrowserGoogleSignInClient final : public GoogleSignInClient {
public:
    static constexpr const char* kNotConfigured
        = "Google sign-in is not set up on this computer. Sign in with your e-mail address and password.";
    static constexpr const char* kTimedOut = "The Google sign-in did not come back from the browser. Please try again.";
    static constexpr const char* kRefused = "Google sign-in was cancelled or refused.";
    static constexpr const char* kUntrusted = "The answer of the Google sign-in could not be trusted.";

    // `settings` is read at every sign-in (the file may change); `openBrowser` shows the Google
    // page; `scheduler` keeps the time-out.
    BrowserGoogleSignInClient(std::function<std::optional<GoogleSignInSettings>()> settings,
        UrlOpener openBrowser = systemUrlOpener(), Scheduler& scheduler = Scheduler::main());
    ~BrowserGoogleSignInClient() override;

    QCoro::Task<std::optional<GoogleUser>> signIn() override;

    // The claims of a JWT's payload; none when it is not one. The signature is not checked.
    static std::optional<QVariantMap> idTokenClaims(const QByteArray& idToken);
    // PKCE: a fresh verifier and its S256 challenge.
    static QByteArray makeVerifier();
    static QByteArray challengeOf(const QByteArray& verifier);

private:
    std::function<std::optional<GoogleSignInSettings>()> settings_;
    UrlOpener openBrowser_;
    Scheduler& scheduler_;
    QNetworkAccessManager network_;
};

} // namespace qst
