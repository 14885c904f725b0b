#pragma once

// The sign-in screens' fixture: the real account and activity repositories over the real network
// client, against the fake service on loopback, with the keychain and push client faked.

#include "Async.h"
#include "FakeKeychainRepository.h"
#include "FakePushMessagingClient.h"
#include "FakeService.h"
#include "LogCapture.h"
#include "OffscreenByDefault.h"

#include "QSTNetwork/LazyURL.h"
#include "QSTNetwork/NetworkClient.h"
#include "QSTRepository/Account/AuthenticationRepository.h"
#include "QSTRepository/Account/PreferencesRepository.h"
#include "QSTRepository/Account/UserRepository.h"
#include "QSTRepository/Protection/ActivityRepository.h"
#include "Quellstay/SignIn/UrlOpener.h"

#include <QTemporaryDir>
#include <QUrl>

#include <string>
#include <vector>

namespace qst::test {

inline std::string userResponseJson(const std::string& firstName = "Jane")
{
    return R"({"token":{"_id":"tok-123","created":"2024-05-01T10:00:00.000Z","isActive":true,"user":"u-1",
        "validToDate":"2025-05-01T10:00:00.000Z"},"user":{"__v":1,"_id":"u-1","created":"2024-03-05T10:20:30.123Z",
        "email":"jane@example.org","emotions":[],"firstName":")"
        + firstName + R"(","isOnBoardingDone":"OnboardingProgress.home","journey":"j","knownTriggers2":[],
        "lastName":"Doe","monitoringStatus":"active","otherTriggers":[],"rapidUninstalled":false,
        "timeZone":"Europe/Berlin","why":"family"}})";
}

inline std::string serviceError(const std::string& message, int status = 400)
{
    return R"({"statusCode":)" + std::to_string(status) + R"(,"message":")" + message
        + R"(","path":"/user/sign-in","method":"POST","timestamp":"2024-05-01T10:00:00.000Z"})";
}

class SignInFixture {
public:
    FakeService service; // first: its connections close before it stops
    NetworkClient network;
    QTemporaryDir folder;
    PreferencesRepository preferences { folder.filePath(QStringLiteral("preferences.ini")) };
    UserRepository users { network, preferences };
    FakeKeychainRepository keychain { kDeviceId };
    FakePushMessagingClient push;
    AuthenticationRepository auth { network, users, keychain, push };
    ActivityRepository activity { network };
    LogCapture log;
    // The links the screens asked to open.
    std::vector<QUrl> opened;

    SignInFixture()
    {
        qputenv("QUELLSTAY_API_BASE_URL", QByteArray::fromStdString(service.baseUrl()));
        LazyURL::resetAll();
        push.standing = FakePushMessagingClient::failure("no push service");
        service.respondToOthers({ 200, "{}" });
    }
    ~SignInFixture()
    {
        qunsetenv("QUELLSTAY_API_BASE_URL");
        LazyURL::resetAll();
    }

    // The device identifier of a keychain that has one.
    static constexpr const char* kDeviceId = "3f6c2a8e-0d4b-4c55-9b1e-7a2f5e9c1d20";

    // Records the link instead of opening it.
    UrlOpener opener()
    {
        return [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
    }

    std::vector<FakeService::Request> requestsTo(const std::string& path) const
    {
        std::vector<FakeService::Request> found;
        for (const auto& request : service.requests()) {
            if (request.path == path) {
                found.push_back(request);
            }
        }
        return found;
    }
};

} // namespace qst::test
