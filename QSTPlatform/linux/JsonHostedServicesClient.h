#pragma once

#include "QSTPlatform/HostedServicesClient.h"

#include <QString>

namespace qst {

// The hosted-services client configured from a JSON settings file:
//
//   { "clientId": "1234-abc.apps.googleusercontent.com" }
//
// "clientId" is the OAuth client ID of Google sign-in; other keys are ignored. An absent file is
// normal (Google sign-in is then unavailable) and is logged at info level; a file that cannot be
// read or is not such an object is logged as an error. Either way the client stays unconfigured.
class JsonHostedServicesClient final : public HostedServicesClient {
public:
    // "Quellstay/hosted-services.json" in the user's configuration folder (~/.config on Linux).
    static QString defaultSettingsFile();

    explicit JsonHostedServicesClient(QString settingsFile = defaultSettingsFile());

    void configure() override;
    std::optional<std::string> defaultClientId() const override;

private:
    QString settingsFile_;
    std::optional<std::string> clientId_;
};

} // namespace qst
