#include "QSTNetwork/APIClient.h"
#include "QSTNetwork/KeychainRepository.h"
#include "QSTNetwork/NetworkClient.h"
#include "QSTNetwork/SessionError.h"
#include "QSTNetwork/URLError.h"
#include "QSTShared/ManualClock.h"

#include "Async.h"
#include "FakeService.h"
#include "InMemoryKeychainItemStore.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <sstream>

namespace qst {
namespace {

using namespace std::chrono_literals;

// A one-request-at-a-time HTTP peer on 127.0.0.1 that keeps the raw bytes of the last request.
class RawPeer {
public:
    RawPeer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()); }
    const QByteArray& received() const { return received_; }

private:
    void read(QTcpSocket* socket)
    {
        buffer_ += socket->readAll();
        const auto end = buffer_.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        qsizetype length = 0;
        for (const QByteArray& line : buffer_.left(end).split('\n')) {
            if (line.toLower().startsWith("content-length:")) {
                length = line.mid(15).trimmed().toLongLong();
            }
        }
        if (buffer_.size() < end + 4 + length) {
            return;
        }
        received_ = buffer_.left(end + 4 + length);
        buffer_.remove(0, end + 4 + length);
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
    }

    QTcpServer server_;
    QByteArray buffer_;
    QByteArray received_;
};

class APIClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QUELLSTAY_API_BASE_URL", QByteArray::fromStdString(fake.baseUrl()));
        fake.respondToOthers({ 200, "{}" });
    }
    void TearDown() override { qunsetenv("QUELLSTAY_API_BASE_URL"); }

    APIClient::Options options()
    {
        APIClient::Options options;
        options.keychain = [this] {
            return std::make_unique<KeychainRepository>(
                std::make_shared<test::InMemoryKeychainItemStore>(keychain), "group", dir.path() + "/deviceId");
        };
        options.clock = &clock;
        options.out = &out;
        return options;
    }

    void signIn()
    {
        KeychainRepository repository(
            std::make_shared<test::InMemoryKeychainItemStore>(keychain), "group", dir.path() + "/deviceId");
        repository.saveAccessToken(token);
        repository.saveDeviceId("device-42");
    }

    Json sentBody() const { return Json::parse(fake.lastRequest().body); }

    const std::string token = "tok-9f8e7d6c5b4a";
    test::FakeService fake;
    QNetworkAccessManager manager;
    NetworkClient network { &manager };
    QTemporaryDir dir;
    std::shared_ptr<test::InMemoryKeychainItemStore::Keychain> keychain
        = std::make_shared<test::InMemoryKeychainItemStore::Keychain>();
    // 2024-05-01 13:45:07.250 UTC
    ManualClock clock { Clock::TimePoint(1714571107250ms) };
    std::ostringstream out;
};

TEST_F(APIClientTest, EachOperationSendsItsRequest)
{
    signIn();
    APIClient client(network, options());

    test::await(client.sendPartnerAlert());
    auto request = fake.lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/partner-alert");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Authorization"), "Bearer " + token);
    EXPECT_EQ(request.header("device-id"), "device-42");
    EXPECT_FALSE(request.hasHeader("x-client-platform"));
    EXPECT_EQ(request.body, R"({"triggerType":"default","triggerSituation":"openApps"})");

    test::await(client.sendSafariLaunchActivity("https://example.org/page?q=1"));
    request = fake.lastRequest();
    EXPECT_EQ(request.path, "/activity/activity/new");
    EXPECT_EQ(request.header("device-id"), "device-42");
    EXPECT_EQ(request.body,
        R"({"models":[{"application":"Safari","type":1000000005,"time":1714571107.25,)"
        R"("description":"The application is launched","address":"https://example.org/page?q=1"}]})");

    clock.advance(1500us);
    test::await(client.sendAppLaunchActivity("Terminal"));
    request = fake.lastRequest();
    EXPECT_EQ(request.path, "/activity/activity/new");
    const Json activity = sentBody()["models"][0];
    EXPECT_EQ(activity["application"], "Terminal");
    EXPECT_EQ(activity["address"], "");
    ASSERT_TRUE(activity["time"].is_number_float());
    EXPECT_DOUBLE_EQ(activity["time"].get<double>(), 1714571107.2515);

    test::await(client.sendOpenAppsStatistic("rule-7"));
    request = fake.lastRequest();
    EXPECT_EQ(request.path, "/v1/trigger-statistics/OpenApps");
    EXPECT_FALSE(request.hasHeader("device-id"));
    EXPECT_EQ(request.header("x-client-platform"), "ios");
    EXPECT_EQ(request.header("x-client-version"), "1.0.0");
    EXPECT_EQ(request.header("Authorization"), "Bearer " + token);
    EXPECT_EQ(
        request.body, R"({"models":[{"resourceId":"rule-7","date":1714571107.2515,"info":{"triggeredCount":1}}]})");
    EXPECT_EQ(fake.requestCount(), 4u);
}

TEST_F(APIClientTest, WithoutTokenOrDeviceIdTheHeadersAreStillSent)
{
    // The fake service drops empty header values, so this peer reads the request as sent.
    RawPeer peer;
    auto withPeer = options();
    withPeer.baseUrl = [&peer] { return peer.baseUrl(); };
    APIClient client(network, withPeer);

    test::await(client.sendPartnerAlert());
    EXPECT_NE(peer.received().indexOf("\r\nAuthorization: Bearer \r\n"), -1) << peer.received().toStdString();
    EXPECT_NE(peer.received().indexOf("\r\ndevice-id: \r\n"), -1) << peer.received().toStdString();

    test::await(client.sendOpenAppsStatistic("rule-7"));
    EXPECT_NE(peer.received().indexOf("\r\nAuthorization: Bearer \r\n"), -1) << peer.received().toStdString();
    EXPECT_EQ(peer.received().toLower().indexOf("device-id"), -1) << peer.received().toStdString();
}

TEST_F(APIClientTest, ServiceErrorsReachTheCallerOfEveryOperation)
{
    signIn();
    fake.respondToOthers({ 400, R"({"statusCode":400,"message":"Rule not found","method":"POST","timestamp":"t"})" });
    APIClient client(network, options());

    try {
        test::await(client.sendPartnerAlert());
        FAIL() << "no error";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.message(), "Rule not found");
    }
    EXPECT_EQ(out.str(), "");

    // These two print the error and pass it on as well: a failure never ends as a success.
    EXPECT_THROW(test::await(client.sendOpenAppsStatistic("rule-7")), SessionError);
    EXPECT_THROW(test::await(client.sendAppLaunchActivity("Terminal")), SessionError);
    EXPECT_EQ(out.str(), "Rule not found\nRule not found\n");

    fake.respondToOthers({ 503, "busy" });
    EXPECT_THROW(test::await(client.sendSafariLaunchActivity("https://example.org")), SessionError);
}

TEST_F(APIClientTest, AnswersArePrintedSortedWithoutTheToken)
{
    signIn();
    APIClient client(network, options());
    fake.respond("POST", "/v1/trigger-statistics/OpenApps",
        { 200, R"({"saved":true,"echo":"Bearer )" + token + R"(","refreshToken":"r-123"})" });
    test::await(client.sendOpenAppsStatistic("rule-7"));
    EXPECT_EQ(out.str(),
        "{\n  \"echo\": \"Bearer <redacted>\",\n  \"refreshToken\": \"<redacted>\",\n  \"saved\": true\n}\n");
    EXPECT_EQ(out.str().find(token), std::string::npos);

    // An answer that is no JSON object or array prints nothing and is still a success.
    out.str("");
    for (const char* body : { "", "accepted", "42" }) {
        fake.respond("POST", "/activity/activity/new", { 201, body });
        test::await(client.sendAppLaunchActivity("Terminal"));
    }
    EXPECT_EQ(out.str(), "");
}

TEST_F(APIClientTest, NothingIsSentWhenTheRequestCannotBeFormed)
{
    signIn();
    auto badBase = options();
    badBase.baseUrl = [] { return std::string("not a url"); };
    APIClient client(network, badBase);
    for (auto operation : { &APIClient::sendSafariLaunchActivity, &APIClient::sendAppLaunchActivity,
             &APIClient::sendOpenAppsStatistic }) {
        try {
            test::await((client.*operation)("x"));
            FAIL() << "no error";
        } catch (const URLError& error) {
            EXPECT_EQ(error.code(), URLError::Code::badURL);
        }
    }
    EXPECT_THROW(test::await(client.sendPartnerAlert()), URLError);

    // A text that is not UTF-8 cannot be encoded.
    APIClient working(network, options());
    EXPECT_THROW(test::await(working.sendSafariLaunchActivity("\xff\xfe")), JsonEncodeError);
    EXPECT_EQ(fake.requestCount(), 0u);
}

TEST_F(APIClientTest, ReadsTheEnvironmentAtEachCall)
{
    APIClient client(network, options());
    test::await(client.sendPartnerAlert());
    EXPECT_EQ(fake.requestCount(), 1u);

    test::FakeService other;
    other.respondToOthers({ 200, "{}" });
    qputenv("QUELLSTAY_API_BASE_URL", QByteArray::fromStdString(other.baseUrl()));
    test::await(client.sendPartnerAlert());
    EXPECT_EQ(other.requestCount(), 1u);
    EXPECT_EQ(fake.requestCount(), 1u);
}

} // namespace
} // namespace qst
