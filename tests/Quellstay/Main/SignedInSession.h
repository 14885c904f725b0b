#pragma once

// The development service on loopback, with the application's network client pointed at it and
// signed in as the service's demo user, and the user repository over that client.

#include "Async.h"

#include "devservice/DevelopmentService.h"
#include "QSTNetwork/LazyURL.h"
#include "QSTNetwork/NetworkClient.h"
#include "QSTRepository/Account/AuthAPIClient.h"
#include "QSTRepository/Account/PreferencesRepository.h"
#include "QSTRepository/Account/UserRepository.h"

#include <QTemporaryDir>

namespace qst::test {

class SignedInSession {
public:
    static dev::DevServiceOptions options()
    {
        dev::DevServiceOptions options;
        options.port = 0;
        options.email = "tester@quellstay.test";
        options.password = "correct horse battery";
        return options;
    }

    dev::DevelopmentService service { options() }; // before the client: its connections close first
    NetworkClient network;
    QTemporaryDir folder;
    PreferencesRepository preferences { folder.filePath(QStringLiteral("preferences.ini")) };
    UserRepository users { network, preferences };

    ~SignedInSession()
    {
        qunsetenv("QUELLSTAY_API_BASE_URL");
        LazyURL::resetAll();
    }

    void signIn()
    {
        qputenv("QUELLSTAY_API_BASE_URL", QByteArray::fromStdString(service.baseUrl()));
        LazyURL::resetAll();
        network.setDeviceId("3f6c2a8e-0d4b-4c55-9b1e-7a2f5e9c1d20");
        AuthAPIClient auth(network);
        const UserResponse signedIn = await(auth.signIn(options().email, options().password, false));
        network.setAuthToken(signedIn.token.id);
    }
};

} // namespace qst::test
