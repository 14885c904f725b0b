#include "devservice/LoopbackService.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace qst::dev {

namespace {

std::string lower(std::string text)
{
    std::transform(
        text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::mutex& reporterMutex()
{
    static std::mutex mutex;
    return mutex;
}

LoopbackService::MisuseReporter& reporter()
{
    static LoopbackService::MisuseReporter instance;
    return instance;
}

void reportMisuse(const std::string& message)
{
    LoopbackService::MisuseReporter report;
    {
        const std::lock_guard lock(reporterMutex());
        report = reporter();
    }
    if (report) {
        report(message);
    } else {
        std::cerr << "LoopbackService: " << message << std::endl;
    }
}

} // namespace

struct LoopbackService::Impl {
    httplib::Server server;
    std::thread thread;
    int port = -1;

    mutable std::mutex mutex;
    std::map<std::pair<std::string, std::string>, Response> fixed;
    std::map<std::pair<std::string, std::string>, std::deque<Response>> queued;
    Handler handler;
    Response other { 404, "", std::chrono::milliseconds(0), {}, "text/plain" };
    bool recording = true;
    std::vector<Request> received;

    // Trickled answers wait between their bytes until stop() wakes them.
    std::mutex trickleMutex;
    std::condition_variable trickleWake;
    bool stopping = false;
    std::atomic<int> tricklesStarted { 0 };
    std::atomic<int> tricklesEnded { 0 };

    // Sends `body` one byte each `interval`.
    void trickle(httplib::Response& res, const std::string& body, std::chrono::milliseconds interval,
        const std::string& contentType)
    {
        ++tricklesStarted;
        auto bytes = std::make_shared<const std::string>(body);
        res.set_content_provider(
            bytes->size(), contentType,
            [this, bytes, interval](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (!sink.write(bytes->data() + offset, 1)) {
                    return false;
                }
                if (offset + 1 == bytes->size()) {
                    return true;
                }
                std::unique_lock lock(trickleMutex);
                return !trickleWake.wait_for(lock, interval, [this] { return stopping; });
            },
            [this](bool) { ++tricklesEnded; });
    }

    void handle(const httplib::Request& req, httplib::Response& res)
    {
        Request recorded;
        recorded.method = req.method;
        const auto question = req.target.find('?');
        if (question != std::string::npos) {
            recorded.query = req.target.substr(question + 1);
        }
        // The path as sent, still percent-encoded, so that callers see exactly what went on the wire.
        recorded.path = req.target.substr(0, question);
        for (const auto& [name, value] : req.headers) {
            recorded.headers.emplace(lower(name), value);
        }
        recorded.body = req.body;

        std::optional<Response> response;
        Handler answer;
        {
            const std::lock_guard lock(mutex);
            if (recording) {
                received.push_back(recorded);
            }
            const auto key = std::make_pair(recorded.method, recorded.path);
            if (auto it = queued.find(key); it != queued.end() && !it->second.empty()) {
                response = it->second.front();
                it->second.pop_front();
            } else if (auto fixedIt = fixed.find(key); fixedIt != fixed.end()) {
                response = fixedIt->second;
            } else if (handler) {
                answer = handler;
            } else {
                response = other;
            }
        }
        if (!response) {
            response = answer(recorded);
        }
        if (response->delay.count() > 0) {
            std::this_thread::sleep_for(response->delay);
        }
        res.status = response->status;
        for (const auto& [name, value] : response->headers) {
            res.set_header(name, value);
        }
        if (!response->body.empty() && response->trickle.count() > 0) {
            trickle(res, response->body, response->trickle, response->contentType);
        } else if (!response->body.empty()) {
            res.set_content(response->body, response->contentType);
        }
    }
};

LoopbackService::LoopbackService(int port) : impl_(std::make_unique<Impl>())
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
    if (port == 0) {
        impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    } else if (port > 0 && port <= 65535 && impl_->server.bind_to_port("127.0.0.1", port)) {
        impl_->port = port;
    }
    if (impl_->port <= 0) {
        throw std::runtime_error(port == 0 ? std::string("could not bind a free port on 127.0.0.1")
                                           : "could not bind 127.0.0.1:" + std::to_string(port));
    }
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    while (!impl_->server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

LoopbackService::~LoopbackService()
{
    stop();
}

void LoopbackService::stop()
{
    {
        const std::lock_guard lock(impl_->trickleMutex);
        impl_->stopping = true;
    }
    impl_->trickleWake.notify_all();
    impl_->server.stop();
    if (impl_->thread.joinable()) {
        impl_->thread.join();
    }
}

int LoopbackService::port() const
{
    return impl_->port;
}

std::string LoopbackService::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}

QUrl LoopbackService::url(const std::string& path) const
{
    return QUrl(QString::fromStdString(baseUrl() + path));
}

void LoopbackService::respond(const std::string& method, const std::string& path, Response response)
{
    const std::lock_guard lock(impl_->mutex);
    impl_->fixed[{ method, path }] = std::move(response);
}

void LoopbackService::respondOnce(const std::string& method, const std::string& path, Response response)
{
    const std::lock_guard lock(impl_->mutex);
    impl_->queued[{ method, path }].push_back(std::move(response));
}

void LoopbackService::setHandler(Handler handler)
{
    const std::lock_guard lock(impl_->mutex);
    impl_->handler = std::move(handler);
}

void LoopbackService::respondToOthers(Response response)
{
    const std::lock_guard lock(impl_->mutex);
    impl_->other = std::move(response);
}

void LoopbackService::setRecording(bool recording)
{
    const std::lock_guard lock(impl_->mutex);
    impl_->recording = recording;
}

int LoopbackService::tricklesStarted() const
{
    return impl_->tricklesStarted.load();
}

int LoopbackService::tricklesEnded() const
{
    return impl_->tricklesEnded.load();
}

std::vector<LoopbackService::Request> LoopbackService::requests() const
{
    const std::lock_guard lock(impl_->mutex);
    return impl_->received;
}

std::size_t LoopbackService::requestCount() const
{
    const std::lock_guard lock(impl_->mutex);
    return impl_->received.size();
}

LoopbackService::Request LoopbackService::lastRequest() const
{
    {
        const std::lock_guard lock(impl_->mutex);
        if (!impl_->received.empty()) {
            return impl_->received.back();
        }
    }
    reportMisuse("the service received no request");
    return {};
}

void LoopbackService::clearRequests()
{
    const std::lock_guard lock(impl_->mutex);
    impl_->received.clear();
}

void LoopbackService::setMisuseReporter(MisuseReporter report)
{
    const std::lock_guard lock(reporterMutex());
    reporter() = std::move(report);
}

bool LoopbackService::Request::hasHeader(const std::string& name) const
{
    return headers.count(lower(name)) > 0;
}

std::size_t LoopbackService::Request::headerCount(const std::string& name) const
{
    return headers.count(lower(name));
}

std::optional<std::string> LoopbackService::Request::header(const std::string& name) const
{
    const auto range = headers.equal_range(lower(name));
    if (range.first == range.second) {
        return std::nullopt;
    }
    if (std::next(range.first) != range.second) {
        reportMisuse("header " + name + " sent more than once");
    }
    return range.first->second;
}

} // namespace qst::dev
