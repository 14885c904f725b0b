#pragma once

#include <QUrl>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qst::dev {

// A real HTTP server on 127.0.0.1 standing in for the service. It records every request it
// receives and answers each with, in this order: the next answer queued for its method and path,
// the fixed answer scripted for them, the handler's answer, or the answer to others. Tests script
// answers and read back the requests; the development service puts its stateful model behind the
// handler.
class LoopbackService {
public:
    // JSON with its character set named. The HTTP library compresses a body whose type is exactly
    // "application/json" with brotli at its slowest setting for any client that accepts it, and on
    // a busy machine that costs the tests more than everything else the service does.
    static constexpr const char* jsonContentType = "application/json; charset=utf-8";

    struct Response {
        int status = 200;
        std::string body;
        std::chrono::milliseconds delay { 0 };
        std::vector<std::pair<std::string, std::string>> headers;
        std::string contentType = jsonContentType;
        // Above zero: the body (its length announced) goes out one byte at a time, one each
        // `trickle`, as over a link that all but stalls: never silent for long, never done soon.
        // It ends early when the client goes away or the service stops.
        std::chrono::milliseconds trickle { 0 };
    };

    struct Request {
        std::string method;
        std::string path; // as sent, still percent-encoded, without the query
        std::string query; // without "?"
        // Names in lower case. The HTTP parser drops headers whose value is empty.
        std::multimap<std::string, std::string> headers;
        std::string body;

        bool hasHeader(const std::string& name) const;
        // The value of a header, absent when not sent. Sending it more than once is reported as a
        // misuse (a test failure in the test programs); the first value is returned.
        std::optional<std::string> header(const std::string& name) const;
        std::size_t headerCount(const std::string& name) const;
    };

    // Answers a request that has no scripted answer. Runs on the server's worker threads, several
    // at a time.
    using Handler = std::function<Response(const Request&)>;
    using MisuseReporter = std::function<void(const std::string&)>;

    // Listens on 127.0.0.1 at `port`, or at a free port when it is 0. Fails with
    // std::runtime_error when the port cannot be bound.
    explicit LoopbackService(int port = 0);
    ~LoopbackService();

    LoopbackService(const LoopbackService&) = delete;
    LoopbackService& operator=(const LoopbackService&) = delete;

    int port() const;
    // "http://127.0.0.1:<port>".
    std::string baseUrl() const;
    QUrl url(const std::string& path) const;

    // Every request to method and path gets `response` (replacing an earlier one).
    void respond(const std::string& method, const std::string& path, Response response);
    // The next request to method and path gets `response`; queued answers come before the fixed one.
    void respondOnce(const std::string& method, const std::string& path, Response response);
    // Requests without a scripted answer get the handler's answer when there is a handler.
    void setHandler(Handler handler);
    // Requests without a scripted answer or handler get `response` (404 with an empty body unless set).
    void respondToOthers(Response response);

    // Whether requests are kept for requests() (on from the start). A long-running service turns
    // it off so that memory does not grow with every request.
    void setRecording(bool recording);
    std::vector<Request> requests() const;
    std::size_t requestCount() const;
    // The last request received; a misuse when there was none.
    Request lastRequest() const;
    void clearRequests();

    // Trickled answers that have begun, and those that have ended (whole, or cut short by the
    // client or by stop()).
    int tricklesStarted() const;
    int tricklesEnded() const;

    // Stops listening and waits for the requests in progress; the destructor does it too.
    void stop();

    // Where misuses go: standard error unless set. The test programs make them test failures.
    static void setMisuseReporter(MisuseReporter reporter);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace qst::dev
