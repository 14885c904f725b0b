#pragma once

// A fixture for the protection API clients: the real network client against the fake service,
// with the URL tables pointed at it.

#include "QSTNetwork/LazyURL.h"
#include "QSTNetwork/NetworkClient.h"
#include "QSTNetwork/SessionError.h"
#include "QSTNetwork/URLError.h"
#include "QSTRepository/Protection/Recipient.h"
#include "QSTRepository/Protection/SafeWallApprovalRequest.h"
#include "QSTShared/Json.h"
#include "QSTShared/SharedStrings.h"

#include "ProtectionTestSupport.h"

#include "Async.h"
#include "FakeService.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qst::test {

inline constexpr const char* kToken = "tok-1";
inline constexpr const char* kDeviceId = "device-1";

// What the service should have received. `body` is a JSON text compared by value (key order
// does not matter); no value means no body at all.
struct ExpectedRequest {
    std::string method;
    std::string path;
    bool deviceId = false;
    std::optional<std::string> body;
};

class ServiceTest : public ::testing::Test {
protected:
    FakeService service; // before the client: its connections close before the server stops
    NetworkClient client;

    void SetUp() override
    {
        qputenv("QUELLSTAY_API_BASE_URL", QByteArray::fromStdString(service.baseUrl()));
        LazyURL::resetAll();
        client.setAuthToken(kToken);
        client.setDeviceId(kDeviceId);
    }

    void TearDown() override
    {
        qunsetenv("QUELLSTAY_API_BASE_URL");
        LazyURL::resetAll();
    }

    // Checks the one request the service received since the last clear, then clears.
    void expectOnly(const ExpectedRequest& expected, const std::string& label)
    {
        const auto requests = service.requests();
        ASSERT_EQ(requests.size(), 1u) << label;
        expectRequest(requests[0], expected, label);
        service.clearRequests();
    }

    static void expectRequest(
        const FakeService::Request& request, const ExpectedRequest& expected, const std::string& label)
    {
        EXPECT_EQ(request.method, expected.method) << label;
        EXPECT_EQ(request.path, expected.path) << label;
        EXPECT_EQ(request.header("Authorization"), std::string("Bearer ") + kToken) << label;
        EXPECT_EQ(request.header("device-id"), expected.deviceId ? std::optional<std::string>(kDeviceId) : std::nullopt)
            << label;
        if (expected.body) {
            // Compared as plain (unordered) JSON: the service reads keys by name.
            EXPECT_EQ(nlohmann::json::parse(request.body), nlohmann::json::parse(*expected.body))
                << label << "\nsent: " << request.body;
        } else {
            EXPECT_TRUE(request.body.empty()) << label << "\nsent: " << request.body;
        }
    }

    // A service error body as the service sends it.
    static FakeService::Response errorAnswer(int status, const std::string& message)
    {
        return { status,
            R"({"code":"E","message":")" + message + R"(","path":"/x","method":"GET","statusCode":)"
                + std::to_string(status) + R"(,"timestamp":"2024-01-01T00:00:00.000Z"})" };
    }
};

inline Recipient partner()
{
    return { "pat@example.com", "Pat Partner", "", "p-1" };
}

// An approval request whose own confirmation text is not the affirmation sentence.
inline SafeWallApprovalRequest approvalWithOwnText()
{
    return { "I need this", partner(), "my own words" };
}

// "reason", "recipient" and, when given, "confirmationText", as JSON members to put in front of a
// body's own members (ends with a comma when `more` is true).
inline std::string approvalMembers(std::optional<std::string_view> confirmationText, bool more = true)
{
    std::string members = R"("reason":"I need this","recipient":{"email":"pat@example.com","fullName":"Pat Partner",)"
                          R"("phone":"","id":"p-1"})";
    if (confirmationText) {
        members += R"(,"confirmationText":")" + std::string(*confirmationText) + "\"";
    }
    return more ? members + "," : members;
}

inline std::string affirmation()
{
    return std::string(SharedStrings::solemnAffirmation);
}

} // namespace qst::test
