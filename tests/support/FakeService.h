#pragma once

#include <QUrl>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qst::test {

// A real HTTP peer on 127.0.0.1 with a free port, standing in for the service. Tests script the
// answer per method and path and read back every request it received.
class FakeService {
public:
    struct Response {
        int status = 200;
        std::string body;
        std::chrono::milliseconds delay { 0 };
        std::vector<std::pair<std::string, std::string>> headers;
        std::string contentType = "application/json";
    };

    struct Request {
        std::string method;
        std::string path; // without the query
        std::string query; // without "?"
        // Names in lower case. The HTTP parser drops headers whose value is empty.
        std::multimap<std::string, std::string> headers;
        std::string body;

        bool hasHeader(const std::string& name) const;
        // The value of a header, absent when not sent. Fails the test when sent more than once.
        std::optional<std::string> header(const std::string& name) const;
        std::size_t headerCount(const std::string& name) const;
    };

    FakeService();
    ~FakeService();

    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    int port() const;
    // "http://127.0.0.1:<port>".
    std::string baseUrl() const;
    QUrl url(const std::string& path) const;

    // Every request to method and path gets `response` (replacing an earlier one).
    void respond(const std::string& method, const std::string& path, Response response);
    // The next request to method and path gets `response`; queued answers come before the fixed one.
    void respondOnce(const std::string& method, const std::string& path, Response response);
    // Requests without a scripted answer get `response` (404 with an empty body unless set).
    void respondToOthers(Response response);

    std::vector<Request> requests() const;
    std::size_t requestCount() const;
    // The last request received; fails the test when there was none.
    Request lastRequest() const;
    void clearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace qst::test
