#include "FakeService.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <thread>

namespace qst::test {

namespace {

std::string lower(std::string text)
{
    std::transform(
        text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

struct FakeService::Impl {
    httplib::Server server;
    std::thread thread;
    int port = -1;

    mutable std::mutex mutex;
    std::map<std::pair<std::string, std::string>, Response> fixed;
    std::map<std::pair<std::string, std::string>, std::deque<Response>> queued;
    Response other { 404, "", std::chrono::milliseconds(0), {}, "text/plain" };
    std::vector<Request> received;

    void handle(const httplib::Request& req, httplib::Response& res)
    {
        Request recorded;
        recorded.method = req.method;
        recorded.path = req.path;
        const auto question = req.target.find('?');
        if (question != std::string::npos) {
            recorded.query = req.target.substr(question + 1);
        }
        // The path as sent, still percent-encoded, so tests see exactly what went on the wire.
        recorded.path = req.target.substr(0, question);
        for (const auto& [name, value] : req.headers) {
            recorded.headers.emplace(lower(name), value);
        }
        recorded.body = req.body;

        Response response;
        {
            const std::lock_guard lock(mutex);
            received.push_back(recorded);
            const auto key = std::make_pair(recorded.method, recorded.path);
            if (auto it = queued.find(key); it != queued.end() && !it->second.empty()) {
                response = it->second.front();
                it->second.pop_front();
            } else if (auto fixedIt = fixed.find(key); fixedIt != fixed.end()) {
                response = fixedIt->second;
            } else {
                response = other;
            }
        }
        if (response.delay.count() > 0) {
            std::this_thread::sleep_for(response.delay);
        }
        res.status = response.status;
        for (const auto& [name, value] : response.headers) {
            res.set_header(name, value);
        }
        if (!response.body.empty()) {
            res.set_content(response.body, response.contentType);
        }
    }
};

FakeService::FakeService() : impl_(std::make_unique<Impl>())
{
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { impl_->handle(req, res); };
    const std::string any = R"(/.*)";
    impl_->server.Get(any, handler);
    impl_->server.Post(any, handler);
    impl_->server.Put(any, handler);
    impl_->server.Patch(any, handler);
    impl_->server.Delete(any, handler);
    impl_->server.Options(any, handler);
    // One request per connection, so that stopping never waits for an idle keep-alive connection.
    impl_->server.set_keep_alive_max_count(1);
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0) {
        throw std::runtime_error("the fake service could not bind a port on 127.0.0.1");
    }
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    while (!impl_->server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

FakeService::~FakeService()
{
    impl_->server.stop();
    if (impl_->thread.joinable()) {
        impl_->thread.join();
    }
}

int FakeService::port() const
{
    return impl_->port;
}

std::string FakeService::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}

QUrl FakeService::url(const std::string& path) const
{
    return QUrl(QString::fromStdString(baseUrl() + path));
}

void FakeService::respond(const std::string& method, const std::string& path, Response response)
{
    const std::lock_guard lock(impl_->mutex);
    impl_->fixed[{ method, path }] = std::move(response);
}

void FakeService::respondOnce(const std::string& method, const std::string& path, Response response)
{
    const std::lock_guard lock(impl_->mutex);
    impl_->queued[{ method, path }].push_back(std::move(response));
}

void FakeService::respondToOthers(Response response)
{
    const std::lock_guard lock(impl_->mutex);
    impl_->other = std::move(response);
}

std::vector<FakeService::Request> FakeService::requests() const
{
    const std::lock_guard lock(impl_->mutex);
    return impl_->received;
}

std::size_t FakeService::requestCount() const
{
    const std::lock_guard lock(impl_->mutex);
    return impl_->received.size();
}

FakeService::Request FakeService::lastRequest() const
{
    const std::lock_guard lock(impl_->mutex);
    if (impl_->received.empty()) {
        ADD_FAILURE() << "the fake service received no request";
        return {};
    }
    return impl_->received.back();
}

void FakeService::clearRequests()
{
    const std::lock_guard lock(impl_->mutex);
    impl_->received.clear();
}

bool FakeService::Request::hasHeader(const std::string& name) const
{
    return headers.count(lower(name)) > 0;
}

std::size_t FakeService::Request::headerCount(const std::string& name) const
{
    return headers.count(lower(name));
}

std::optional<std::string> FakeService::Request::header(const std::string& name) const
{
    const auto range = headers.equal_range(lower(name));
    if (range.first == range.second) {
        return std::nullopt;
    }
    EXPECT_EQ(std::distance(range.first, range.second), 1) << "header " << name << " sent more than once";
    return range.first->second;
}

} // namespace qst::test
