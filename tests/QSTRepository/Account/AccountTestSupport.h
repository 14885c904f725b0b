#pragma once

// Helpers shared by the account record and client tests.

#include "QSTNetwork/LazyURL.h"
#include "QSTNetwork/NetworkClient.h"
#include "QSTNetwork/SessionError.h"
#include "QSTNetwork/URLError.h"
#include "QSTShared/Json.h"

#include "Async.h"
#include "FakeService.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qst::test {

inline Json parsed(std::string_view text)
{
    return parseJson(text);
}

// The same JSON text in compact form, so that fixtures can be written with spaces.
inline std::string compact(std::string_view text)
{
    return parseJson(text).dump();
}

template <typename T> std::string encoded(const T& value)
{
    return dumpJson(encodeJson(value)).toStdString();
}

// The error that decoding a T from `json` raises; a test failure when it decodes.
template <typename T> std::optional<JsonDecodeError> decodeError(const Json& json)
{
    try {
        decodeJson<T>(json);
    } catch (const JsonDecodeError& error) {
        return error;
    }
    ADD_FAILURE() << "decoded: " << json.dump();
    return std::nullopt;
}

// A fixture with the fake service and a network client pointed at it, holding a token and a
// device id. Every request without a scripted answer gets 200 with `defaultAnswer`.
class AccountClientTest : public ::testing::Test {
protected:
    static constexpr std::string_view kToken = "tok-5e1f";
    static constexpr std::string_view kDeviceId = "dev-77";

    void SetUp() override
    {
        qputenv("QUELLSTAY_API_BASE_URL", QByteArray::fromStdString(fake.baseUrl()));
        LazyURL::resetAll();
        network.setAuthToken(std::string(kToken));
        network.setDeviceId(std::string(kDeviceId));
    }

    void TearDown() override
    {
        qunsetenv("QUELLSTAY_API_BASE_URL");
        LazyURL::resetAll();
    }

    // One operation of a client and the request it must send.
    template <typename Client> struct Call {
        std::string name;
        std::function<QCoro::Task<void>(Client&)> run;
        std::string method;
        std::string path; // as sent, percent-encoded
        bool authorized;
        bool withDeviceId;
        std::optional<std::string> body; // compact JSON; no value: no body at all
    };

    void expectRequest(const FakeService::Request& request, const std::string& name, const std::string& method,
        const std::string& path, bool authorized, bool withDeviceId, const std::optional<std::string>& body)
    {
        EXPECT_EQ(request.method, method) << name;
        EXPECT_EQ(request.path, path) << name;
        if (authorized) {
            EXPECT_EQ(request.header("Authorization"), "Bearer " + std::string(kToken)) << name;
        } else {
            EXPECT_FALSE(request.hasHeader("Authorization")) << name;
        }
        if (withDeviceId) {
            EXPECT_EQ(request.header("device-id"), std::string(kDeviceId)) << name;
        } else {
            EXPECT_FALSE(request.hasHeader("device-id")) << name;
        }
        if (body) {
            EXPECT_EQ(request.body, *body) << name;
        } else {
            EXPECT_EQ(request.body, "") << name;
        }
    }

    // Runs each call against the service answering `answer` and checks what the service received.
    template <typename Client> void expectRequests(Client& client, const std::vector<Call<Client>>& calls)
    {
        for (const auto& call : calls) {
            fake.clearRequests();
            try {
                test::await(call.run(client));
            } catch (const std::exception& error) {
                ADD_FAILURE() << call.name << ": " << error.what();
                continue;
            }
            ASSERT_EQ(fake.requestCount(), 1u) << call.name;
            expectRequest(
                fake.lastRequest(), call.name, call.method, call.path, call.authorized, call.withDeviceId, call.body);
        }
    }

    // A service error body with `message`.
    static std::string errorBody(const std::string& message, int status = 422)
    {
        return R"({"statusCode":)" + std::to_string(status) + R"(,"message":")" + message
            + R"(","path":"/x","method":"GET","timestamp":"2024-05-01T10:00:00.000Z"})";
    }

    // Each call fails with the service's message when the service answers with an error body.
    template <typename Client> void expectServiceErrors(Client& client, const std::vector<Call<Client>>& calls)
    {
        for (const auto& call : calls) {
            fake.respond(call.method, call.path, { 422, errorBody("Not allowed today") });
        }
        for (const auto& call : calls) {
            try {
                test::await(call.run(client));
                ADD_FAILURE() << call.name << ": no error";
            } catch (const SessionError& error) {
                EXPECT_EQ(error.kind(), SessionError::Kind::serverError) << call.name;
                EXPECT_EQ(error.message(), "Not allowed today") << call.name;
            }
        }
    }

    // Each call fails with badURL and sends nothing.
    template <typename Client> void expectBadURLWithoutRequest(Client& client, const std::vector<Call<Client>>& calls)
    {
        fake.clearRequests();
        for (const auto& call : calls) {
            try {
                test::await(call.run(client));
                ADD_FAILURE() << call.name << ": no error";
            } catch (const URLError& error) {
                EXPECT_EQ(error.code(), URLError::Code::badURL) << call.name;
            }
        }
        EXPECT_EQ(fake.requestCount(), 0u);
    }

    FakeService fake; // before the client: the client's connections close before the server stops
    NetworkClient network;
};

// A user as the service sends it.
inline Json userJson()
{
    return parsed(R"({
        "__v": 3, "_id": "u-1", "created": "2024-03-05T10:20:30.123Z", "devices": ["d-1", "d-2"],
        "email": "jane@example.org", "emotions": [1, "sad", {"deep": [true, null]}], "firstName": "Jane",
        "howCanWeHelp": "both", "isOnBoardingDone": "OnboardingProgress.home", "journey": "j",
        "knownTriggers2": [], "lastName": "Doe", "monitoringStatus": "active", "otherTriggers": [null],
        "rapidUninstalled": false, "timeZone": "Europe/Berlin", "whatToChange": ["Unhealthy Digital Usage"],
        "why": "family"
    })");
}

inline Json tokenJson()
{
    return parsed(R"({"_id": "tok-abc", "created": "c", "isActive": true, "user": "u-1", "validToDate": "v"})");
}

// A device as the service sends it.
inline Json deviceJson()
{
    return parsed(R"({
        "_id": "rec-1", "appStatus": "active", "deviceId": "dev-1", "lastSeen": "2024-03-05T10:20:30.123Z",
        "notificationToken": "push-1",
        "platform": {"deviceModelName": "Mac14,2", "deviceSpecs": {"Memory": "16 GB", "RAM": "16 GB", "_id": "s-1"},
                     "os": "macos", "version": 0, "client": "macos"}
    })");
}

// A restrict request as the service sends it.
inline Json restrictRequestJson()
{
    return parsed(R"({
        "origin": {"_id": "o-1", "partner": {"_id": "p-1", "email": "pat@example.org", "fullName": "Pat Lee"}},
        "reason": "need it", "approveAt": "2024-05-01T11:00:00.000Z", "requestId": "r-1",
        "created": "2024-05-01T10:00:00.123Z", "request": {"_id": "q-1", "word": "bad"},
        "type": "restrictMe", "method": "logOut", "processed": "no", "status": "approved"
    })");
}

} // namespace qst::test
