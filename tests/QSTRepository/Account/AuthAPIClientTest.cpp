#include "QSTRepository/Account/AuthAPIClient.h"
#include "QSTRepository/Account/AuthURLs.h"

#include "AccountTestSupport.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

constexpr std::uint64_t kGiB = std::uint64_t { 1 } << 30;

class AuthAPIClientTest : public test::AccountClientTest {
protected:
    void SetUp() override
    {
        AccountClientTest::SetUp();
        Json answer = Json::object();
        answer["token"] = test::tokenJson();
        answer["user"] = test::userJson();
        userResponse = answer.dump();
        fake.respondToOthers({ 200, userResponse });
        fake.respond("GET", "/user/info", { 200, test::userJson().dump() });
    }

    HostDescription host()
    {
        HostDescription host;
        host.modelName = [] { return std::string("Mac14,2"); };
        host.physicalMemory = [this] { return memory; };
        host.timeZoneId = [] { return std::string("Europe/Berlin"); };
        return host;
    }

    std::string userResponse;
    std::uint64_t memory = 16 * kGiB;
};

const std::string kThisDevice = R"({"deviceModelName":"Mac14,2","deviceSpecs":{"Memory":"16 GB","RAM":"16 GB"},)"
                                R"("os":"macos","version":0,"client":"macos"})";

TEST_F(AuthAPIClientTest, EachOperationSendsItsRequest)
{
    AuthAPIClient client(network, host());
    const std::vector<Call<AuthAPIClient>> calls {
        { "signIn", [](AuthAPIClient& c) -> QCoro::Task<void> { co_await c.signIn("jane@example.org", "pw", false); },
            "POST", "/user/sign-in", false, true,
            R"({"email":"jane@example.org","password":"pw","isGoogle":false,"platform":)" + kThisDevice + "}" },
        { "signUp",
            [](AuthAPIClient& c) -> QCoro::Task<void> {
                co_await c.signUp("jane@example.org", "pw", true, "Jane", "Doe", "dev-9");
            },
            "POST", "/user/sing-up", false, false,
            R"({"email":"jane@example.org","firstName":"Jane","lastName":"Doe","timeZone":"Europe/Berlin",)"
            R"("password":"pw","isGoogle":true,"device":{"deviceId":"dev-9","platform":)"
                + kThisDevice + "}}" },
        { "checkUniqueEmail", [](AuthAPIClient& c) -> QCoro::Task<void> { co_await c.checkUniqueEmail(""); }, "POST",
            "/user/uniq-email", false, false, R"({"email":""})" },
        { "sendResetPasswordEmail",
            [](AuthAPIClient& c) -> QCoro::Task<void> { co_await c.sendResetPasswordEmail("jane.doe@example.org"); },
            "POST", "/user/sendResetPasswordEmail/jane.doe%40example.org", false, false, std::nullopt },
        { "socialSignIn", [](AuthAPIClient& c) -> QCoro::Task<void> { co_await c.socialSignIn("id-token", "dev-9"); },
            "POST", "/v1/auth/social-media", false, true,
            R"({"token":"id-token","provider":"apple","timeZone":"Europe/Berlin","device":{"deviceId":"dev-9",)"
            R"("platform":)"
                + kThisDevice + "}}" },
        { "sendNotificationToken",
            [](AuthAPIClient& c) -> QCoro::Task<void> { co_await c.sendNotificationToken("fcm-1"); }, "PUT",
            "/v1/devices/dev-77/notification-token", true, false, R"({"notificationToken":"fcm-1"})" },
        { "fetchUserInfo", [](AuthAPIClient& c) -> QCoro::Task<void> { co_await c.fetchUserInfo(); }, "GET",
            "/user/info", true, false, std::nullopt },
    };
    expectRequests(client, calls);
    expectServiceErrors(client, calls);
}

TEST_F(AuthAPIClientTest, AnswersAreDecoded)
{
    AuthAPIClient client(network, host());
    const UserResponse response = test::await(client.signIn("jane@example.org", "pw", false));
    EXPECT_EQ(response.token.id, "tok-abc");
    EXPECT_EQ(response.user.id, "u-1");
    EXPECT_EQ(test::await(client.fetchUserInfo()).email, "jane@example.org");

    // An answer without its token fails with the decoder's error.
    fake.respond("POST", "/user/sign-in", { 200, R"({"user":)" + test::userJson().dump() + "}" });
    EXPECT_THROW(test::await(client.signIn("jane@example.org", "pw", false)), JsonDecodeError);
    fake.respond("POST", "/v1/auth/social-media", { 200, "" });
    EXPECT_THROW(test::await(client.socialSignIn("t", "d")), JsonDecodeError);
}

TEST_F(AuthAPIClientTest, TheTokenHandedOverAuthorisesLaterCalls)
{
    AuthAPIClient client(network, host());
    client.setAuthToken("fresh-token");
    test::await(client.fetchUserInfo());
    EXPECT_EQ(fake.lastRequest().header("Authorization"), "Bearer fresh-token");
}

TEST_F(AuthAPIClientTest, UniqueEmailCheck)
{
    AuthAPIClient client(network, host());
    for (const char* body : { "", "{}", "[1,2]", "not json" }) {
        fake.respond("POST", "/user/uniq-email", { 200, body });
        EXPECT_TRUE(test::await(client.checkUniqueEmail("a@b.c"))) << body;
    }

    fake.respond("POST", "/user/uniq-email", { 409, errorBody("The user already exists!", 409) });
    EXPECT_FALSE(test::await(client.checkUniqueEmail("a@b.c")));

    for (const char* message : { "The User already exists!", "The user already exists" }) {
        fake.respond("POST", "/user/uniq-email", { 409, errorBody(message, 409) });
        try {
            test::await(client.checkUniqueEmail("a@b.c"));
            FAIL() << message;
        } catch (const SessionError& error) {
            EXPECT_EQ(error.message(), message);
        }
    }

    // A transport failure passes on.
    qputenv("QUELLSTAY_API_BASE_URL", "http://127.0.0.1:1");
    LazyURL::resetAll();
    EXPECT_THROW(test::await(client.checkUniqueEmail("a@b.c")), URLError);
}

TEST_F(AuthAPIClientTest, DeviceDescriptionOfThisMachine)
{
    AuthAPIClient client(network, host());
    const std::pair<std::uint64_t, std::string> table[] = {
        { 16 * kGiB, "16 GB" },
        { 8 * kGiB + kGiB / 2, "9 GB" },
        { 8 * kGiB - 1, "8 GB" },
    };
    for (const auto& [bytes, text] : table) {
        memory = bytes;
        test::await(client.signIn("e", "p", false));
        const Json sent = test::parsed(fake.lastRequest().body)["platform"];
        EXPECT_EQ(sent["deviceSpecs"], test::parsed(R"({"Memory":")" + text + R"(","RAM":")" + text + R"("})"));
    }

    // Without a model-name source the fallback text goes out; memory and zone come from this machine.
    AuthAPIClient bare(network);
    const Platform platform = bare.thisDevice();
    EXPECT_EQ(platform.deviceModelName, "Unknown Linux device");
    EXPECT_EQ(platform.deviceSpecs.memory, DeviceSpecs::memoryText(HostDescription::systemPhysicalMemory()));
    EXPECT_NE(platform.deviceSpecs.memory, "0 GB");
    EXPECT_FALSE(platform.deviceSpecs.id.has_value());
}

TEST_F(AuthAPIClientTest, ValuesInPathsCannotChangeTheEndpoint)
{
    AuthAPIClient client(network, host());
    test::await(client.sendResetPasswordEmail("a/../../user/info?x=1#y"));
    EXPECT_EQ(fake.lastRequest().path, "/user/sendResetPasswordEmail/a%2F..%2F..%2Fuser%2Finfo%3Fx%3D1%23y");
    EXPECT_EQ(fake.lastRequest().query, "");

    network.setDeviceId("");
    const std::vector<Call<AuthAPIClient>> refused {
        { "push token without a device id",
            [](AuthAPIClient& c) -> QCoro::Task<void> { co_await c.sendNotificationToken("fcm-1"); } },
        { "reset mail to an empty address",
            [](AuthAPIClient& c) -> QCoro::Task<void> { co_await c.sendResetPasswordEmail(""); } },
        { "reset mail to ..", [](AuthAPIClient& c) -> QCoro::Task<void> { co_await c.sendResetPasswordEmail(".."); } },
    };
    expectBadURLWithoutRequest(client, refused);
}

TEST_F(AuthAPIClientTest, FixedAddressesKeepTheirFirstEnvironment)
{
    AuthAPIClient client(network, host());
    test::await(client.signIn("e", "p", false));
    EXPECT_EQ(fake.requestCount(), 1u);
    const std::string userInfo = AuthURLs::userInfo();

    test::FakeService other;
    other.respondToOthers({ 200, userResponse });
    qputenv("QUELLSTAY_API_BASE_URL", QByteArray::fromStdString(other.baseUrl()));
    test::await(client.signIn("e", "p", false));
    test::await(client.sendResetPasswordEmail("e@x.y"));
    EXPECT_EQ(fake.requestCount(), 2u);
    EXPECT_EQ(other.requestCount(), 1u);
    EXPECT_EQ(userInfo, fake.baseUrl() + "/user/info");
    EXPECT_EQ(AuthURLs::userInfo(), userInfo);
}

} // namespace
} // namespace qst
