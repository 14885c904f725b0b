#include "QSTRepository/Account/DevicesApiClient.h"
#include "QSTRepository/Account/DevicesURLs.h"
#include "QSTShared/SharedStrings.h"

#include "AccountTestSupport.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

// Made outside the coroutines (g++ 12 miscompiles braced initialisers inside them); its own
// confirmation text is not the one sent.
SafeWallApprovalRequest clientApproval()
{
    return SafeWallApprovalRequest("old laptop", Recipient { "e", "n", "", "p" }, "not sent");
}

class DevicesApiClientTest : public test::AccountClientTest {
protected:
    void SetUp() override
    {
        AccountClientTest::SetUp();
        fake.respondToOthers({ 200, "not json at all" });
        Json devices = Json::array();
        devices.push_back(test::deviceJson());
        devices.push_back(test::deviceJson());
        devices[1]["deviceId"] = "dev-2";
        fake.respond("GET", "/v1/devices/list/own", { 200, devices.dump() });
    }

    DevicesApiClient client { network };
};

TEST_F(DevicesApiClientTest, EachOperationSendsItsRequest)
{
    using C = DevicesApiClient;
    const std::vector<Call<C>> calls {
        { "fetchOwnDevices", [](C& c) -> QCoro::Task<void> { co_await c.fetchOwnDevices(); }, "GET",
            "/v1/devices/list/own", true, false, std::nullopt },
        { "setDeviceInactive", [](C& c) -> QCoro::Task<void> { co_await c.setDeviceInactive("dev-1"); }, "PUT",
            "/v1/devices/dev-1/inactive", true, false, std::nullopt },
        { "deleteDevice", [](C& c) -> QCoro::Task<void> { co_await c.deleteDevice("dev-1", std::nullopt); }, "DELETE",
            "/v1/devices/dev-1", true, false, std::nullopt },
        { "deleteDevice approved",
            [](C& c) -> QCoro::Task<void> { co_await c.deleteDevice("dev-1", clientApproval()); }, "DELETE",
            "/v1/devices/dev-1", true, false,
            R"({"reason":"old laptop","recipient":{"email":"e","fullName":"n","phone":"","id":"p"},)"
            R"("confirmationText":")"
                + std::string(SharedStrings::solemnAffirmation) + "\"}" },
    };
    expectRequests(client, calls);
    expectServiceErrors(client, calls);
}

TEST_F(DevicesApiClientTest, ListAnswers)
{
    const auto devices = test::await(client.fetchOwnDevices());
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].deviceID, "dev-1");
    EXPECT_EQ(devices[1].deviceID, "dev-2");

    fake.respond("GET", "/v1/devices/list/own", { 200, "[]" });
    EXPECT_TRUE(test::await(client.fetchOwnDevices()).empty());
    fake.respond("GET", "/v1/devices/list/own", { 200, test::deviceJson().dump() });
    EXPECT_THROW(test::await(client.fetchOwnDevices()), JsonDecodeError);

    Json oneBad = Json::array();
    oneBad.push_back(test::deviceJson());
    oneBad.push_back(test::deviceJson());
    oneBad[1]["platform"]["client"] = "linux";
    fake.respond("GET", "/v1/devices/list/own", { 200, oneBad.dump() });
    EXPECT_THROW(test::await(client.fetchOwnDevices()), JsonDecodeError);
}

TEST_F(DevicesApiClientTest, DeviceIdsCannotChangeTheEndpoint)
{
    test::await(client.deleteDevice("a/b", std::nullopt));
    EXPECT_EQ(fake.lastRequest().path, "/v1/devices/a%2Fb");
    test::await(client.setDeviceInactive("a b?c"));
    EXPECT_EQ(fake.lastRequest().path, "/v1/devices/a%20b%3Fc/inactive");

    using C = DevicesApiClient;
    const std::vector<Call<C>> refused {
        { "inactive without id", [](C& c) -> QCoro::Task<void> { co_await c.setDeviceInactive(""); } },
        { "delete without id", [](C& c) -> QCoro::Task<void> { co_await c.deleteDevice("", std::nullopt); } },
        { "delete ..", [](C& c) -> QCoro::Task<void> { co_await c.deleteDevice("..", std::nullopt); } },
    };
    expectBadURLWithoutRequest(client, refused);
}

TEST_F(DevicesApiClientTest, OnlyTheListKeepsItsFirstEnvironment)
{
    test::await(client.fetchOwnDevices());
    test::FakeService other;
    other.respondToOthers({ 200, "[]" });
    qputenv("QUELLSTAY_API_BASE_URL", QByteArray::fromStdString(other.baseUrl()));
    test::await(client.fetchOwnDevices());
    test::await(client.setDeviceInactive("d"));
    test::await(client.deleteDevice("d", std::nullopt));
    EXPECT_EQ(fake.requestCount(), 2u);
    EXPECT_EQ(other.requestCount(), 2u);
    EXPECT_EQ(DevicesURLs::ownDevices(), fake.baseUrl() + "/v1/devices/list/own");
}

} // namespace
} // namespace qst
