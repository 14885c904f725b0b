#pragma once

#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <string>

namespace qst {

// Where and as whom Google sign-in runs, read from the hosted-services settings file
// (JsonHostedServicesClient::defaultSettingsFile()):
//
//   { "clientId": "1234-abc.apps.googleusercontent.com",
//     "clientSecret": "...",                              (optional; desktop clients have one)
//     "googleAuthorizationEndpoint": "https://...",      (optional)
//     "googleTokenEndpoint": "https://..." }             (optional)
//
// The endpoints default to Google's; tests point them at a local provider. Endpoints other than
// https are taken only on the loopback address.
struct GoogleSignInSettings {
    static constexpr const char* kDefaultAuthorizationEndpoint = "https://accounts.google.com/o/oauth2/v2/auth";
    static constexpr const char* kDefaultTokenEndpoint = "https://oauth2.googleapis.com/token";

    std::string clientId;
    std::string clientSecret;
    QUrl authorizationEndpoint { QString::fromLatin1(kDefaultAuthorizationEndpoint) };
    QUrl tokenEndpoint { QString::fromLatin1(kDefaultTokenEndpoint) };
    // How long the browser has to come back to the application.
    std::chrono::milliseconds timeout { std::chrono::minutes(5) };

    // The settings in `file`; none without a file, without a client ID, or with an unusable value
    // (logged).
    static std::optional<GoogleSignInSettings> load(const QString& file);
    // Whether `endpoint` may carry the sign-in: https, or http on the loopback address.
    static bool isAcceptableEndpoint(const QUrl& endpoint);
};

} // namespace qst
