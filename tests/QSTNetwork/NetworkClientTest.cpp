#include "QSTNetwork/NetworkClient.h"
#include "QSTNetwork/Bundle.h"
#include "QSTNetwork/SessionError.h"
#include "QSTNetwork/URLError.h"
#include "QSTNetwork/UserUnauthorizedNotifier.h"

#include "Async.h"
#include "FakeService.h"
#include "HeldAnswer.h"
#include "HostileServer.h"
#include "LogCapture.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>

#include <algorithm>
#include <optional>
#include <thread>
#include <tuple>

namespace qst {
namespace {

using test::FakeService;

const std::string kVersion = Bundle::main().versionString();

class NetworkClientTest : public ::testing::Test {
protected:
    FakeService service; // before the client: the client's connections close before the server stops
    NetworkClient client;

    QByteArray send(const std::string& method, const std::string& path, std::optional<Json> body = std::nullopt,
        bool authorized = false, bool withDeviceId = false)
    {
        const QUrl url = service.url(path);
        if (method == "GET") {
            return test::await(client.get(url, authorized, withDeviceId));
        }
        if (method == "POST") {
            return test::await(client.post(url, std::move(body), authorized, withDeviceId));
        }
        if (method == "PATCH") {
            return test::await(client.patch(url, std::move(body), authorized, withDeviceId));
        }
        if (method == "PUT") {
            return test::await(client.put(url, std::move(body), authorized, withDeviceId));
        }
        return test::await(client.del(url, std::move(body), authorized, withDeviceId));
    }

    // Sends a GET to `path` and, where the caller catches the error, says whether the error was a
    // refusal of the session and which session `spy` had heard announced by then, if one.
    QCoro::Task<std::tuple<bool, std::optional<quint64>>> announcedWhenCaught(
        std::string path, bool authorized, QSignalSpy* spy)
    {
        try {
            co_await client.get(service.url(path), authorized, false);
        } catch (const SessionError& error) {
            std::optional<quint64> heard;
            if (spy->count() == 1) {
                heard = spy->at(0).at(0).toULongLong();
            }
            co_return std::make_tuple(error.isUnauthorized(), heard);
        }
        co_return std::make_tuple(false, std::optional<quint64>());
    }

    std::string failureMessage(const std::string& path)
    {
        try {
            send("GET", path);
        } catch (const SessionError& error) {
            EXPECT_EQ(error.kind(), SessionError::Kind::serverError);
            EXPECT_STREQ(error.what(), error.message().c_str());
            return error.message();
        }
        ADD_FAILURE() << "no SessionError for " << path;
        return {};
    }
};

TEST_F(NetworkClientTest, GetCarriesThePrefixedClientHeaders)
{
    service.respond("GET", "/item", { 200, R"({"ok":true})" });
    EXPECT_EQ(send("GET", "/item"), QByteArray(R"({"ok":true})"));

    const auto request = service.lastRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/item");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("x-client-platform"), "macos");
    EXPECT_EQ(request.header("x-client-version"), kVersion);
    EXPECT_FALSE(request.hasHeader("client-platform"));
    EXPECT_FALSE(request.hasHeader("client-version"));
    EXPECT_FALSE(request.hasHeader("Authorization"));
    EXPECT_FALSE(request.hasHeader("device-id"));
}

TEST_F(NetworkClientTest, BodyMethodsCarryThePlainClientHeadersAndTheirBodies)
{
    for (const std::string method : { "POST", "PATCH", "PUT", "DELETE" }) {
        service.respond(method, "/thing", { 200, "{}" });
        Json body = JsonWriter().put("b", 2).put("a", std::string("x")).take();
        send(method, "/thing", body);

        const auto request = service.lastRequest();
        EXPECT_EQ(request.method, method);
        EXPECT_EQ(request.body, R"({"b":2,"a":"x"})") << method;
        EXPECT_EQ(request.header("Content-Type"), "application/json") << method;
        EXPECT_EQ(request.header("client-platform"), "macos") << method;
        EXPECT_EQ(request.header("client-version"), kVersion) << method;
        EXPECT_FALSE(request.hasHeader("x-client-platform")) << method;
        EXPECT_FALSE(request.hasHeader("x-client-version")) << method;
    }
}

TEST_F(NetworkClientTest, PostWithoutBodySendsNoBody)
{
    service.respond("POST", "/empty", { 200, "" });
    EXPECT_TRUE(send("POST", "/empty").isEmpty());
    const auto request = service.lastRequest();
    EXPECT_TRUE(request.body.empty());
    EXPECT_EQ(request.header("Content-Type"), "application/json");
}

TEST_F(NetworkClientTest, TokenAndDeviceIdHeaders)
{
    struct Case {
        const char* name;
        bool setToken;
        bool setDevice;
        bool authorized;
        bool withDeviceId;
        std::optional<std::string> authorization;
        std::optional<std::string> deviceId;
    };
    const Case cases[] = {
        { "authorized before any token: no header, still sent", false, false, true, false, std::nullopt, std::nullopt },
        { "authorized with a token", true, false, true, false, "Bearer tok.en-1", std::nullopt },
        { "token stored but not asked for", true, false, false, false, std::nullopt, std::nullopt },
        { "device id asked for before it is set: empty", false, false, false, true, std::nullopt, "" },
        { "device id set and asked for", false, true, false, true, std::nullopt, "0f1e2d3c-device" },
        { "device id set but not asked for", false, true, false, false, std::nullopt, std::nullopt },
        { "both", true, true, true, true, "Bearer tok.en-1", "0f1e2d3c-device" },
    };
    service.respond("GET", "/h", { 200, "{}" });
    service.respond("POST", "/h", { 200, "{}" });
    for (const auto& c : cases) {
        for (const std::string method : { "GET", "POST" }) {
            NetworkClient fresh;
            if (c.setToken) {
                fresh.setAuthToken("tok.en-1");
            }
            if (c.setDevice) {
                fresh.setDeviceId("0f1e2d3c-device");
            }
            if (method == "GET") {
                test::await(fresh.get(service.url("/h"), c.authorized, c.withDeviceId));
            } else {
                test::await(fresh.post(service.url("/h"), std::nullopt, c.authorized, c.withDeviceId));
            }
            const auto request = service.lastRequest();
            EXPECT_EQ(request.header("Authorization"), c.authorization) << c.name << " " << method;
            if (c.deviceId && c.deviceId->empty()) {
                // The fake service's HTTP parser drops headers with empty values: check the request
                // as built (Qt sends it as "device-id: ").
                const auto built = method == "GET"
                    ? fresh.makeGetRequest(service.url("/h"), c.authorized, c.withDeviceId)
                    : fresh.makeBodyRequest(service.url("/h"), "POST", std::nullopt, c.authorized, c.withDeviceId)
                          .request;
                EXPECT_TRUE(built.hasRawHeader("device-id")) << c.name << " " << method;
                EXPECT_TRUE(built.rawHeader("device-id").isEmpty());
            } else {
                EXPECT_EQ(request.header("device-id"), c.deviceId) << c.name << " " << method;
            }
        }
    }
}

TEST_F(NetworkClientTest, ClearedTokenIsNoLongerSent)
{
    service.respond("GET", "/me", { 200, "{}" });
    client.setAuthToken("first");
    client.setAuthToken("second");
    send("GET", "/me", std::nullopt, true);
    EXPECT_EQ(service.lastRequest().header("Authorization"), "Bearer second");

    client.clearAuthToken();
    send("GET", "/me", std::nullopt, true);
    EXPECT_FALSE(service.lastRequest().hasHeader("Authorization"));
}

TEST_F(NetworkClientTest, TheLiveTokenAndTheDeviceIdAreMaskedInTheLogsUntilLogOut)
{
    const std::string token = "eq4Lk2Vb9Xr7Tz1Mn0Pq";
    const std::string deviceId = "0c6a3f2e-8f7b-4d1a-9c3e-5b2a7d9e1f00";
    test::LogCapture logs;
    client.setAuthToken("an-earlier-token-0001");
    client.setAuthToken(token);
    client.setDeviceId(deviceId);
    QST_LOG_INFO("Cookie: session={}; x-auth: {}", token, token);
    QST_LOG_ERROR("the token {} was refused for device {}", token, deviceId);
    EXPECT_TRUE(logs.contains("info|Cookie: session=<redacted>; x-auth: <redacted>"));
    EXPECT_TRUE(logs.contains("error|the token <redacted> was refused for device <redacted>"));
    // The replaced token is no longer the client's secret.
    QST_LOG_INFO("earlier an-earlier-token-0001");
    EXPECT_TRUE(logs.contains("info|earlier an-earlier-token-0001"));

    // Log-out: the token is forgotten; the device identifier stays.
    client.clearAuthToken();
    QST_LOG_INFO("after log-out {} on {}", token, deviceId);
    EXPECT_TRUE(logs.contains("info|after log-out " + token + " on <redacted>"));
}

TEST_F(NetworkClientTest, DeviceIdReadsBack)
{
    EXPECT_EQ(client.getDeviceId(), "");
    client.setDeviceId("abc");
    EXPECT_EQ(client.getDeviceId(), "abc");
    EXPECT_EQ(client.platform(), "macos");
}

TEST_F(NetworkClientTest, UnusableUrlFailsWithBadUrlAndSendsNothing)
{
    const QUrl bad[] = { QUrl(), QUrl("not a url"), QUrl("/relative/path"), QUrl("ftp://127.0.0.1/x") };
    for (const auto& url : bad) {
        for (const std::string method : { "GET", "POST", "PATCH", "PUT", "DELETE" }) {
            try {
                if (method == "GET") {
                    test::await(client.get(url, true, true));
                } else if (method == "POST") {
                    test::await(client.post(url, Json::object(), true, true));
                } else if (method == "PATCH") {
                    test::await(client.patch(url, Json::object(), true, true));
                } else if (method == "PUT") {
                    test::await(client.put(url, Json::object(), true, true));
                } else {
                    test::await(client.del(url, Json::object(), true, true));
                }
                ADD_FAILURE() << method << " " << url.toString().toStdString() << " succeeded";
            } catch (const URLError& error) {
                EXPECT_EQ(error.code(), URLError::Code::badURL);
            }
        }
    }
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(NetworkClientTest, BodyThatCannotBeEncodedFailsAndSendsNothing)
{
    Json body = Json::object();
    body["text"] = std::string("\xc3\x28");
    EXPECT_THROW(test::await(client.post(service.url("/x"), body, false, false)), JsonEncodeError);
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(NetworkClientTest, AnswerMapping)
{
    struct Case {
        const char* name;
        int status;
        const char* body;
        std::optional<std::string> error; // absent: success with the body
        bool notifies;
    };
    const Case cases[] = {
        { "200 with data", 200, R"({"items":[1]})", std::nullopt, false },
        { "204 empty", 204, "", std::nullopt, false },
        { "200 not JSON", 200, "plain text", std::nullopt, false },
        { "error body on 200", 200, R"({"method":"GET","timestamp":"t","message":"Not allowed"})", "Not allowed",
            false },
        { "error body without message", 200, R"({"method":"GET","timestamp":"t"})", "Oops something happened", false },
        { "error body with null message", 500, R"({"method":"GET","timestamp":"t","message":null})",
            "Oops something happened", false },
        { "error body on 500", 500, R"({"method":"POST","timestamp":"t","message":"Broken","code":"E1"})", "Broken",
            false },
        { "empty object on 500", 500, "{}", "Oops something happened(status code: 500)", false },
        { "empty body on 404", 404, "", "Oops something happened(status code: 404)", false },
        { "401 status without error body", 401, R"({"message":"no method"})",
            "Oops something happened(status code: 401)", false },
        { "401 in the body of a 200", 200, R"({"method":"GET","timestamp":"t","statusCode":401,"message":"Expired"})",
            "Expired", true },
        { "401 in the body of a 403", 403, R"({"method":"GET","timestamp":"t","statusCode":401})",
            "Oops something happened", true },
        { "\"401\" as text is no error body", 200, R"({"method":"GET","timestamp":"t","statusCode":"401"})",
            std::nullopt, false },
        { "\"401\" as text on a 401", 401, R"({"method":"GET","timestamp":"t","statusCode":"401"})",
            "Oops something happened(status code: 401)", false },
        { "mistyped message is no error body", 500, R"({"method":"GET","timestamp":"t","message":5})",
            "Oops something happened(status code: 500)", false },
        { "other status in the body", 200, R"({"method":"GET","timestamp":"t","statusCode":403,"message":"m"})", "m",
            false },
        { "nested members are read as their type", 500, R"({"method":"GET","timestamp":"t","message":{"x":[1]}})",
            "Oops something happened(status code: 500)", false },
        { "nested unknown members do not matter", 200,
            R"({"extra":{"method":"x","list":[{"a":1}]},"method":"GET","timestamp":"t","message":"deep"})", "deep",
            false },
        { "a repeated key takes its later value", 200,
            R"({"method":"GET","timestamp":"t","message":"first","message":"second"})", "second", false },
        { "an array is no error body", 500, R"([{"method":"GET","timestamp":"t"}])",
            "Oops something happened(status code: 500)", false },
        { "trailing text makes it no error body", 200, R"({"method":"GET","timestamp":"t"} x)", std::nullopt, false },
    };
    QSignalSpy unauthorized(&UserUnauthorizedNotifier::instance(), &UserUnauthorizedNotifier::userUnauthorized);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unauthorized.clear();
        service.respond("GET", "/answer", { c.status, c.body });
        if (c.error) {
            EXPECT_EQ(failureMessage("/answer"), *c.error);
        } else {
            EXPECT_EQ(send("GET", "/answer"), QByteArray(c.body));
        }
        test::drainEvents();
        EXPECT_EQ(unauthorized.count(), c.notifies ? 1 : 0);
    }
}

// The refusal of a request for want of a valid session is decided here, once: an error body that
// says 401, or a 401 without one to a request that carried the token. It is announced with the
// session of the token the request carried (0 for none), before the caller hears the error, and
// the error says so.
TEST_F(NetworkClientTest, AnUnauthorizedAnswerIsAnnouncedWithTheSessionOfTheRequestBeforeTheCallerHearsIt)
{
    const std::string errorBody = R"({"method":"GET","timestamp":"t","statusCode":401,"message":"Expired"})";
    QSignalSpy unauthorized(&UserUnauthorizedNotifier::instance(), &UserUnauthorizedNotifier::userUnauthorized);
    const auto refusal = [&](const FakeService::Response& answer, bool authorized) {
        unauthorized.clear();
        service.respond("GET", "/answer", answer);
        // Heard before the caller's handling, not some time after it.
        return test::await(announcedWhenCaught("/answer", authorized, &unauthorized));
    };
    EXPECT_EQ(client.authSession(), 0u);
    EXPECT_EQ(refusal({ 401, errorBody }, true), std::make_tuple(true, std::optional<quint64>(0)));
    EXPECT_EQ(refusal({ 401, "" }, true), std::make_tuple(false, std::optional<quint64>()));

    client.setAuthToken("tok-1");
    const std::uint64_t first = client.authSession();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(refusal({ 401, errorBody }, true), std::make_tuple(true, std::optional<quint64>(first)));
    EXPECT_EQ(refusal({ 401, "" }, true), std::make_tuple(true, std::optional<quint64>(first)));
    EXPECT_EQ(refusal({ 200, errorBody }, true), std::make_tuple(true, std::optional<quint64>(first)));
    // Without the token the bare status is only an error; with it a 403 is no refusal of the session.
    EXPECT_EQ(refusal({ 401, "" }, false), std::make_tuple(false, std::optional<quint64>()));
    EXPECT_EQ(refusal({ 403, "" }, true), std::make_tuple(false, std::optional<quint64>()));

    // Each token is a session of its own, never the same twice; log-out leaves none.
    client.setAuthToken("tok-1");
    EXPECT_NE(client.authSession(), first);
    EXPECT_EQ(refusal({ 401, "" }, true), std::make_tuple(true, std::optional<quint64>(client.authSession())));
    client.clearAuthToken();
    EXPECT_EQ(client.authSession(), 0u);
}

TEST_F(NetworkClientTest, AFailedCallSaysWhichStatusTheServiceAnsweredWith)
{
    const std::vector<std::tuple<const char*, int, const char*, int>> cases {
        { "no error body", 503, "", 503 },
        { "error body", 422, R"({"method":"GET","timestamp":"t","statusCode":500,"message":"m"})", 422 },
        { "error body of a 200 that names its status", 200, R"({"method":"GET","timestamp":"t","statusCode":404})",
            404 },
        { "error body of a 200 that names none", 200, R"({"method":"GET","timestamp":"t"})", 200 },
    };
    for (const auto& [name, status, body, expected] : cases) {
        SCOPED_TRACE(name);
        service.respond("GET", "/status", { status, body });
        try {
            send("GET", "/status");
            ADD_FAILURE() << "no error";
        } catch (const SessionError& error) {
            EXPECT_EQ(error.statusCode(), expected);
        }
    }
    EXPECT_EQ(SessionError::genericError("made here").statusCode(), std::nullopt);
}

TEST_F(NetworkClientTest, AnswersLargerThanTheLimitAreNotRead)
{
    const std::size_t limit = std::size_t(NetworkClient::kMaxResponseBytes);
    // Exactly at the limit: read and returned whole. Sent as a type that the service does not
    // compress, so that its size on the wire is its size.
    const std::string atLimit = "\"" + std::string(limit - 2, 'x') + "\"";
    FakeService::Response answer { 200, atLimit };
    answer.contentType = "application/octet-stream";
    service.respond("GET", "/at-limit", answer);
    EXPECT_EQ(send("GET", "/at-limit").size(), qsizetype(limit));

    // One byte more, whatever the status: a clear error instead of the body.
    for (const int status : { 200, 500 }) {
        SCOPED_TRACE(status);
        answer.status = status;
        answer.body = atLimit + " ";
        service.respond("GET", "/too-large", answer);
        try {
            send("GET", "/too-large");
            ADD_FAILURE() << "an answer over the limit was read";
        } catch (const URLError& error) {
            EXPECT_EQ(error.code(), URLError::Code::dataLengthExceedsMaximum);
            EXPECT_STREQ(error.what(), "the answer is larger than 16 MB and was not read");
        }
    }
}

TEST_F(NetworkClientTest, ALargeAnswerThatCompressesWellArrivesWhole)
{
    // The default trigger words of a large account: some 10 MB of JSON that the service sends
    // compressed to a small part of that, well within the limit once unpacked.
    std::string words = "[";
    for (int i = 0; i < 200'000; ++i) {
        words += std::string(i > 0 ? "," : "") + R"({"_id":"65f000000000000000000000","word":"qxword"})";
    }
    words += "]";
    ASSERT_GT(words.size(), std::size_t(8 * 1024 * 1024));
    ASSERT_LT(words.size(), std::size_t(NetworkClient::kMaxResponseBytes));
    service.respond("GET", "/words", { 200, words });
    const QByteArray got = send("GET", "/words");
    EXPECT_EQ(got.size(), qsizetype(words.size()));
    EXPECT_TRUE(got == QByteArray::fromStdString(words)) << "the answer arrived changed";
}

TEST_F(NetworkClientTest, TransportFailureIsAUrlError)
{
    const int port = service.port();
    NetworkClient other;
    FakeService* gone = new FakeService;
    const QUrl closed = gone->url("/x");
    delete gone; // nothing listens there any more
    try {
        test::await(other.get(closed, false, false));
        FAIL() << "succeeded against a closed port";
    } catch (const URLError& error) {
        EXPECT_EQ(error.code(), URLError::Code::cannotConnectToHost);
    }
    EXPECT_GT(port, 0);
}

TEST_F(NetworkClientTest, RequestsUseTheTransferTimeout)
{
    EXPECT_EQ(client.makeGetRequest(service.url("/t"), false, false).transferTimeout(), 60'000);
    EXPECT_EQ(client.makeBodyRequest(service.url("/t"), "POST", std::nullopt, false, false).request.transferTimeout(),
        60'000);
}

TEST_F(NetworkClientTest, RedirectToAnotherOriginIsNotFollowedAndCarriesNoToken)
{
    FakeService elsewhere;
    elsewhere.respond("GET", "/steal", { 200, "{}" });
    service.respond(
        "GET", "/moved", { 302, "", std::chrono::milliseconds(0), { { "Location", elsewhere.baseUrl() + "/steal" } } });
    client.setAuthToken("secret-token");
    EXPECT_ANY_THROW(send("GET", "/moved", std::nullopt, true));
    EXPECT_EQ(elsewhere.requestCount(), 0u);
}

TEST_F(NetworkClientTest, RedirectWithinTheOriginIsFollowed)
{
    service.respond("GET", "/old", { 301, "", std::chrono::milliseconds(0), { { "Location", "/new" } } });
    service.respond("GET", "/new", { 200, R"({"here":1})" });
    EXPECT_EQ(send("GET", "/old"), QByteArray(R"({"here":1})"));
}

// A request started without waiting for it; its outcome is read once `done`.
struct Pending {
    bool done = false;
    std::optional<QByteArray> body;
    std::exception_ptr error;
    QCoro::Task<void> runner;

    explicit Pending(QCoro::Task<QByteArray> task) : runner(test::detail::runInto(std::move(task), body, error, done))
    {
    }

    URLError::Code failure() const
    {
        try {
            if (error) {
                std::rethrow_exception(error);
            }
        } catch (const URLError& urlError) {
            return urlError.code();
        } catch (...) {
        }
        ADD_FAILURE() << "no URLError";
        return URLError::Code::unknown;
    }
};

TEST_F(NetworkClientTest, RequestsUnderWayFailAsCancelledWhenTheOwnerCancelsBeforeTheClientGoesAway)
{
    test::HeldAnswer held(service);
    for (const bool ownManager : { true, false }) {
        SCOPED_TRACE(ownManager ? "own manager" : "given manager");
        QNetworkAccessManager manager;
        auto owner = std::make_unique<NetworkClient>(ownManager ? nullptr : &manager);
        const int before = held.arrived();
        Pending get(owner->get(service.url("/held"), false, false));
        Pending post(owner->post(service.url("/held"), Json::object(), false, false));
        ASSERT_TRUE(test::waitUntil([&] { return held.arrived() == before + 2; }));

        owner->cancelAll();
        // Both callers resumed at once, with the cancellation: nothing waits on an answer that no
        // longer has anywhere to go, and the client can go.
        ASSERT_TRUE(get.done && post.done);
        owner.reset();
        EXPECT_EQ(get.failure(), URLError::Code::cancelled);
        EXPECT_EQ(post.failure(), URLError::Code::cancelled);
    }
}

TEST_F(NetworkClientTest, CancelAllEndsTheRequestsUnderWayAndLaterOnesGoOut)
{
    {
        test::HeldAnswer held(service);
        Pending first(client.get(service.url("/held"), false, false));
        ASSERT_TRUE(test::waitUntil([&] { return held.arrived() == 1; }));
        client.cancelAll();
        ASSERT_TRUE(first.done);
        EXPECT_EQ(first.failure(), URLError::Code::cancelled);
    }
    service.respond("GET", "/item", { 200, R"({"ok":true})" });
    EXPECT_EQ(send("GET", "/item"), QByteArray(R"({"ok":true})"));
    client.cancelAll(); // nothing under way: nothing happens
}

// How a session held until its account is named ends.
enum class HeldEnd { named, refused, cleared, replaced, cancelled };

class HeldSession : public NetworkClientTest, public ::testing::WithParamInterface<HeldEnd> {
protected:
    // The paths that reached the service, in order.
    std::vector<std::string> paths() const
    {
        std::vector<std::string> found;
        for (const auto& request : service.requests()) {
            found.push_back(request.method + " " + request.path);
        }
        return found;
    }
};

// While a session is held, only the request that asks for its account goes; the others wait in the
// order they came and go once each when the account is named, or fail unsent when the session does
// not go on: a refusal, a cleared or replaced token (a refusal of the session, 401), or cancelAll()
// (cancelled).
TEST_P(HeldSession, OnlyTheQuestionGoesUntilTheAccountIsNamed)
{
    const HeldEnd end = GetParam();
    service.respond("GET", "/config", { 200, R"({"config":1})" });
    service.respond("PATCH", "/switch", { 200, R"({"switched":true})" });
    service.respond("GET", "/user/info",
        end == HeldEnd::refused ? FakeService::Response { 401, R"({"statusCode":401,"message":"Unauthorized"})" }
                                : FakeService::Response { 200, R"({"_id":"u-1"})" });
    client.setAuthToken("tok-stored");
    const std::uint64_t session = client.authSession();
    client.holdSession(service.url("/user/info"));
    EXPECT_TRUE(client.isSessionHeld());

    Pending config(client.get(service.url("/config"), true, false));
    Pending change(client.patch(service.url("/switch"), Json { { "on", true } }, true, false));
    // Without the session nothing waits.
    service.respond("GET", "/public", { 200, "{}" });
    EXPECT_EQ(send("GET", "/public"), QByteArray("{}"));
    test::drainEvents();
    EXPECT_FALSE(config.done);
    EXPECT_FALSE(change.done);
    std::optional<QByteArray> answer;
    try {
        answer = send("GET", "/user/info", std::nullopt, true);
    } catch (const SessionError& error) {
        EXPECT_EQ(end, HeldEnd::refused) << error.what();
    }
    EXPECT_EQ(paths(), (std::vector<std::string> { "GET /public", "GET /user/info" }));

    switch (end) {
    case HeldEnd::named:
        ASSERT_TRUE(answer);
        EXPECT_FALSE(config.done);
        client.confirmSession(session + 1); // another session's word changes nothing
        test::drainEvents();
        EXPECT_FALSE(config.done);
        client.confirmSession(session);
        break;
    case HeldEnd::refused:
        EXPECT_FALSE(answer);
        break;
    case HeldEnd::cleared:
        client.clearAuthToken();
        break;
    case HeldEnd::replaced:
        client.setAuthToken("tok-new");
        break;
    case HeldEnd::cancelled:
        client.cancelAll();
        EXPECT_TRUE(config.done);
        EXPECT_TRUE(change.done);
        break;
    }
    // Cancelled, the requests end; the session itself stays held.
    EXPECT_EQ(client.isSessionHeld(), end == HeldEnd::cancelled);
    ASSERT_TRUE(test::waitUntil([&] { return config.done && change.done; }));
    if (end == HeldEnd::named) {
        EXPECT_EQ(config.body, QByteArray(R"({"config":1})"));
        EXPECT_EQ(change.body, QByteArray(R"({"switched":true})"));
        // Each once (on connections of their own, so in either order).
        std::vector<std::string> sent = paths();
        std::sort(sent.begin(), sent.end());
        EXPECT_EQ(sent, (std::vector<std::string> { "GET /config", "GET /public", "GET /user/info", "PATCH /switch" }));
        // Later requests of the session go at once.
        EXPECT_EQ(send("GET", "/config", std::nullopt, true), QByteArray(R"({"config":1})"));
        return;
    }
    EXPECT_EQ(paths(), (std::vector<std::string> { "GET /public", "GET /user/info" })) << "sent unconfirmed";
    for (const Pending* pending : { &config, &change }) {
        // The service never saw it: a caller knows that it changed nothing there.
        EXPECT_TRUE(failedUnsent(pending->error));
        if (end == HeldEnd::cancelled) {
            EXPECT_EQ(pending->failure(), URLError::Code::cancelled);
            continue;
        }
        try {
            std::rethrow_exception(pending->error);
        } catch (const SessionError& error) {
            EXPECT_EQ(error.statusCode(), 401);
            EXPECT_TRUE(error.isUnauthorized());
        } catch (...) {
            ADD_FAILURE() << "no SessionError";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, HeldSession,
    ::testing::Values(HeldEnd::named, HeldEnd::refused, HeldEnd::cleared, HeldEnd::replaced, HeldEnd::cancelled),
    [](const auto& info) {
        switch (info.param) {
        case HeldEnd::named:
            return std::string("Named");
        case HeldEnd::refused:
            return std::string("Refused");
        case HeldEnd::cleared:
            return std::string("Cleared");
        case HeldEnd::replaced:
            return std::string("Replaced");
        case HeldEnd::cancelled:
            return std::string("Cancelled");
        }
        return std::string();
    });

// Refused before its account was named, a session stays unnamed: a request of it made after the
// refusal, with its token still installed, fails unsent as the ones that waited did.
TEST_F(NetworkClientTest, AfterARefusalOfTheHeldSessionNoRequestOfItGoes)
{
    service.respond("GET", "/user/info", { 401, R"({"statusCode":401,"message":"Unauthorized"})" });
    service.respond("GET", "/config", { 200, "{}" });
    client.setAuthToken("tok-stored");
    client.holdSession(service.url("/user/info"));
    EXPECT_THROW(send("GET", "/user/info", std::nullopt, true), SessionError);
    test::drainEvents();

    for (const std::string method : { "GET", "PATCH" }) {
        SCOPED_TRACE(method);
        try {
            send(method, "/config", Json::object(), true);
            ADD_FAILURE() << "went with the refused session";
        } catch (const SessionError& error) {
            EXPECT_EQ(error.statusCode(), 401);
            EXPECT_TRUE(error.isUnauthorized());
        }
    }
    EXPECT_EQ(service.requests().size(), 1u)
        << service.requests().back().method << " " << service.requests().back().path << " went unnamed";
    // A new session (a sign-in) goes as usual.
    client.setAuthToken("tok-new");
    EXPECT_EQ(send("GET", "/config", std::nullopt, true), QByteArray("{}"));
}

// A request held for the session's account waits no longer than an answer is waited for: then it
// fails as one that got no answer (timed out), and is not sent when the account is named later.
TEST(NetworkClientHeldDeadline, AHeldRequestFailsUnsentOnceTheDeadlinePasses)
{
    FakeService service;
    service.respond("GET", "/config", { 200, "{}" });
    service.respond("PATCH", "/switch", { 200, "{}" });
    NetworkClient client(nullptr, std::chrono::milliseconds(1500));
    client.setAuthToken("tok-stored");
    const std::uint64_t session = client.authSession();
    // The question of whose session it is stays unanswered.
    client.holdSession(service.url("/user/info"));

    const auto asked = std::chrono::steady_clock::now();
    Pending change(client.patch(service.url("/switch"), Json::object(), true, false));
    Pending config(client.get(service.url("/config"), true, false));
    ASSERT_TRUE(test::waitUntil([&] { return change.done && config.done; }, std::chrono::seconds(30)))
        << "a held request waited past the client's deadline";
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1500));
    EXPECT_EQ(change.failure(), URLError::Code::timedOut);
    EXPECT_EQ(config.failure(), URLError::Code::timedOut);
    EXPECT_TRUE(failedUnsent(change.error));
    EXPECT_TRUE(failedUnsent(config.error));

    // The account is named: what gave up is never sent; a request made now goes at once.
    client.confirmSession(session);
    test::drainEvents();
    EXPECT_EQ(test::await(client.get(service.url("/config"), true, false)), QByteArray("{}"));
    std::vector<std::string> sent;
    for (const auto& request : service.requests()) {
        sent.push_back(request.method + " " + request.path);
    }
    EXPECT_EQ(sent, std::vector<std::string> { "GET /config" }) << "sent after it gave up";
}

URLError::Code urlFailure(QCoro::Task<QByteArray> task)
{
    try {
        test::await(std::move(task), std::chrono::seconds(60));
        ADD_FAILURE() << "the request succeeded";
    } catch (const URLError& error) {
        return error.code();
    }
    return URLError::Code::unknown;
}

// The bytes this process has read so far through read() and its kin, sockets included (the
// kernel's count); none where the kernel does not say.
std::optional<std::uint64_t> bytesReadByThisProcess()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:")) {
            return line.mid(6).trimmed().toULongLong();
        }
    }
    return std::nullopt;
}

// The most that a TCP socket's receive buffer holds here (the kernel grows it up to this).
std::optional<std::uint64_t> socketReceiveBufferMax()
{
    QFile sizes(QStringLiteral("/proc/sys/net/ipv4/tcp_rmem"));
    if (!sizes.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QList<QByteArray> fields = sizes.readAll().simplified().split(' ');
    return fields.size() == 3 ? std::optional(fields[2].toULongLong()) : std::nullopt;
}

TEST(NetworkClientFaultTest, AnEndlessAnswerStopsAtTheLimitInEveryRequest)
{
    using Behaviour = test::HostileServer::Behaviour;
    const std::uint64_t limit = std::uint64_t(NetworkClient::kMaxResponseBytes);
    const auto socketBuffer = socketReceiveBufferMax();
    ASSERT_TRUE(socketBuffer && bytesReadByThisProcess()) << "the kernel does not say what this process reads";
    for (const auto behaviour : { Behaviour::endlessChunked, Behaviour::endlessUntilClose }) {
        SCOPED_TRACE(behaviour == Behaviour::endlessChunked ? "chunked" : "until close");
        test::HostileServer server(behaviour);
        NetworkClient client;
        // The first request and the one that follows it (the start-up retry), on the same client.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            SCOPED_TRACE(attempt);
            const std::uint64_t readBefore = *bytesReadByThisProcess();
            // The server answers once the request is out, and so once the client has given Qt's
            // network thread its read limit: Qt takes the limit only after the request has reached
            // that thread, and reads an answer that comes before it without one (the README gives
            // figures).
            server.holdAnswers();
            QCoro::Task<QByteArray> request = client.get(server.url("/user/info"), false, false);
            ASSERT_TRUE(test::waitUntil([&] { return server.requests() == attempt; }));
            server.letAnswersGo();
            EXPECT_EQ(urlFailure(std::move(request)), URLError::Code::dataLengthExceedsMaximum);
            // The connection is given up: nothing more of the answer is taken in.
            ASSERT_TRUE(test::waitUntil([&] { return server.answering() == 0; }, std::chrono::seconds(30)));
            // The client read the limit's worth before it stopped, and no more than that and the
            // buffers on the way: Qt's read buffer, whose size the client sets, and what the socket
            // held when Qt last emptied it. (More crossed the loopback: the kernel's buffers on
            // both sides hold some, which the process never reads.)
            const std::uint64_t read = *bytesReadByThisProcess() - readBefore;
            EXPECT_GT(read, limit);
            EXPECT_LE(read, limit + std::uint64_t(NetworkClient::kReadBufferBytes) + *socketBuffer)
                << "the client read " << read << " bytes of an endless answer, past its limit of " << limit;
        }
    }
}

TEST(NetworkClientFaultTest, AnAnswerIsTakenInNoFasterThanItIsRead)
{
    // While the main thread is busy, the answer waits in the network instead of piling up in
    // memory: the server is soon held back, long before it has handed over several limits' worth.
    // Qt starts a request with a body later than a GET, and sends POST on a connection of its own.
    for (const char* method : { "GET", "POST", "PUT" }) {
        SCOPED_TRACE(method);
        test::HostileServer server(test::HostileServer::Behaviour::endlessChunked);
        NetworkClient client;
        const QUrl url = server.url("/user/info");
        const std::string_view verb(method);
        bool done = false;
        std::optional<QByteArray> body;
        std::exception_ptr error;
        QCoro::Task<void> runner = test::detail::runInto(verb == "GET" ? client.get(url, false, false)
                : verb == "POST"                                       ? client.post(url, Json::object(), false, false)
                                                                       : client.put(url, Json::object(), false, false),
            body, error, done);
        ASSERT_TRUE(test::waitUntil([&] { return server.bytesSent() > 0; }));

        // The main thread busy: no event is handled until the server is held back or has sent far too much.
        const std::uint64_t tooMuch = 4 * std::uint64_t(NetworkClient::kMaxResponseBytes);
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!server.heldBack() && server.bytesSent() < tooMuch && std::chrono::steady_clock::now() < bound) {
            std::this_thread::yield();
        }
        EXPECT_TRUE(server.heldBack());
        EXPECT_LT(server.bytesSent(), std::uint64_t(NetworkClient::kMaxResponseBytes));

        // Once the thread is free again, the answer goes on up to the limit.
        ASSERT_TRUE(test::waitUntil([&] { return done; }, std::chrono::seconds(60)));
        ASSERT_TRUE(error);
        EXPECT_THROW(std::rethrow_exception(error), URLError);
    }
}

TEST(NetworkClientFaultTest, TheWholeAnswerHasADeadlineNotOnlySilence)
{
    // One byte every 50 ms: never silent for long, never done.
    test::HostileServer server(test::HostileServer::Behaviour::drip, std::chrono::milliseconds(50));
    NetworkClient client(nullptr, std::chrono::milliseconds(500));
    EXPECT_EQ(urlFailure(client.get(server.url("/user/info"), false, false)), URLError::Code::timedOut);
    EXPECT_EQ(server.requests(), 1);
    EXPECT_EQ(NetworkClient::kAnswerDeadline, std::chrono::seconds(60));
    // It went: the service may have handled it, unlike a request that timed out unsent.
    try {
        test::await(client.post(server.url("/report"), Json::object(), false, false), std::chrono::seconds(60));
        ADD_FAILURE() << "the request succeeded";
    } catch (const URLError&) {
        EXPECT_FALSE(failedUnsent(std::current_exception()));
    }
}

TEST(NetworkClientFaultTest, ABodyRequestIsSentOnceWhenTheConnectionDropsAfterIt)
{
    for (const std::string method : { "POST", "PATCH", "DELETE" }) {
        SCOPED_TRACE(method);
        test::HostileServer server(test::HostileServer::Behaviour::closeAfterRequest);
        NetworkClient client;
        const QUrl url = server.url("/report");
        const Json body = JsonWriter().put("event", std::string("x")).take();
        QCoro::Task<QByteArray> task = method == "POST" ? client.post(url, body, true, true)
            : method == "PATCH"                         ? client.patch(url, body, true, true)
                                                        : client.del(url, body, true, true);
        // The caller hears of it as a lost connection, and the service saw the request once.
        EXPECT_EQ(urlFailure(std::move(task)), URLError::Code::networkConnectionLost);
        test::drainEvents();
        EXPECT_EQ(server.methods(), std::vector<std::string> { method });
    }
}

} // namespace
} // namespace qst
