#pragma once

#include "QSTNetwork/ApiEnv.h"
#include "QSTNetwork/NetworkClientProtocol.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

class QNetworkAccessManager;

namespace qst {

// The one HTTP client through which the application speaks JSON to its service. It adds the fixed
// client headers, sends, and maps the answer: the body bytes on success, SessionError for error
// answers, URLError for transport failures, for answers larger than 16 MB (reading stops at the
// limit while the answer streams in) and for answers not whole within 60 s (silence or not). It
// logs nothing (the token and headers never reach a log), caches nothing and never retries: a
// POST, PATCH or DELETE goes out on a connection of its own with a body that can be sent only
// once, so that Qt's HTTP layer cannot send it again by itself when the connection drops before
// the answer (the service may have handled it); the caller gets the lost connection instead. The access token it holds
// and the device identifier are registered with the SecretRedactor, so that no log record or printed line shows them,
// until the token is cleared (log-out) or replaced. Requests still under way when it is destroyed are cancelled first,
// so that no task is left suspended on an answer that can no longer come. Requests are sent from the thread it lives
// on.
class NetworkClient : public NetworkClientProtocol {
public:
    // A request ready to send: the request with its headers, the method and the encoded body.
    struct PreparedRequest {
        QNetworkRequest request;
        QByteArray method;
        std::optional<QByteArray> body;
    };

    // The longest silence during a request.
    static constexpr int kTransferTimeoutMs = 60'000;
    // The longest time from sending a request to the end of its answer; for a request that waits
    // for the held session's account, from its start (the wait included) to the end of its answer.
    static constexpr std::chrono::milliseconds kAnswerDeadline { 60'000 };
    // The variable that, set to a whole number of milliseconds from 1 to kAnswerDeadline's, gives
    // the application's client a shorter deadline: the tests that wait on it set a short one.
    static constexpr std::string_view kAnswerDeadlineVariable = "QUELLSTAY_ANSWER_DEADLINE_MS";
    // The largest answer body that is read.
    static constexpr qint64 kMaxResponseBytes = 16 * 1024 * 1024;
    // How much of an answer Qt holds for the client before it stops reading from the network.
    static constexpr qint64 kReadBufferBytes = 1024 * 1024;

    // Sends through `manager` when given (not owned), otherwise through a manager of its own.
    // POST, PATCH and DELETE go through a manager of their own each (with the same proxy).
    explicit NetworkClient(
        QNetworkAccessManager* manager = nullptr, std::chrono::milliseconds answerDeadline = kAnswerDeadline);
    ~NetworkClient() override;

    // The deadline of the application's client: kAnswerDeadline, or what kAnswerDeadlineVariable
    // says when it is set to a usable value (another value is logged and left aside).
    static std::chrono::milliseconds configuredAnswerDeadline();

    NetworkClient(const NetworkClient&) = delete;
    NetworkClient& operator=(const NetworkClient&) = delete;

    // The process-wide current environment; prod from process start.
    static ApiEnv apiEnv();
    static void setApiEnv(ApiEnv env);

    std::string platform() const override;

    QCoro::Task<QByteArray> get(QUrl url, bool authorized, bool withDeviceId) override;
    QCoro::Task<QByteArray> post(QUrl url, std::optional<Json> body, bool authorized, bool withDeviceId) override;
    QCoro::Task<QByteArray> patch(QUrl url, std::optional<Json> body, bool authorized, bool withDeviceId) override;
    QCoro::Task<QByteArray> put(QUrl url, std::optional<Json> body, bool authorized, bool withDeviceId) override;
    QCoro::Task<QByteArray> del(QUrl url, std::optional<Json> body, bool authorized, bool withDeviceId) override;

    void setAuthToken(std::string token) override;
    void clearAuthToken() override;
    std::uint64_t authSession() const override;
    void holdSession(QUrl passes) override;
    void confirmSession(std::uint64_t session) override;
    bool isSessionHeld() const override;
    void setDeviceId(std::string deviceId) override;
    std::string getDeviceId() const override;
    void cancelAll() override;

    // The GET request for `url`, with its headers. Never fails.
    QNetworkRequest makeGetRequest(const QUrl& url, bool authorized, bool withDeviceId) const;
    // The request for a method with a body. Fails with JsonEncodeError when the body cannot be encoded.
    PreparedRequest makeBodyRequest(
        const QUrl& url, QByteArray method, const std::optional<Json>& body, bool authorized, bool withDeviceId) const;

    // Sends a prepared request and maps the answer.
    QCoro::Task<QByteArray> perform(PreparedRequest prepared);

private:
    // How a request's wait for the held session's account ended.
    enum class HeldEnd { letGo, cancelled, timedOut };
    // A request that waits: its coroutine, where it reads how its wait ended, and its number.
    struct Waiting {
        std::coroutine_handle<> request;
        HeldEnd* end;
        std::uint64_t number;
    };
    // Suspends the request that awaits it until the held session's waiting requests are let go,
    // cancelAll() ends it, or its deadline passes. It holds nothing of its own that the wait
    // depends on: a compiler may await a copy of it (g++ 12 copies an awaiter that is a named
    // variable), so the request is known by its number, and the end is kept by the request.
    struct HeldRequest {
        std::vector<Waiting>& waiting;
        HeldEnd* end;
        std::uint64_t number;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> request) { waiting.push_back({ request, end, number }); }
        HeldEnd await_resume() const noexcept { return *end; }
    };

    // Whether a request of `session` to `url` with `method` waits for the session's account.
    bool waitsForAccount(std::uint64_t session, const QByteArray& method, const QUrl& url) const;
    // The held session goes on (confirmed) or not (replaced, cleared, refused): its waiting
    // requests resume, from the event loop of the client's thread. Under mutex_.
    void letHeldGoLocked();
    void resumeHeld();
    // The deadline of the waiting request numbered `number` has passed: it ends, unsent.
    void giveUpHeld(std::uint64_t number);
    // Whether `session` was refused while it was held: its requests are never sent. Under mutex_.
    bool isRefusedLocked(std::uint64_t session) const;
    QNetworkRequest baseRequest(const QUrl& url, bool authorized, bool withDeviceId, bool isGet) const;
    QCoro::Task<QByteArray> sendWithBody(
        QUrl url, QByteArray method, std::optional<Json> body, bool authorized, bool withDeviceId);

    std::unique_ptr<QNetworkAccessManager> ownedManager_;
    QNetworkAccessManager* manager_;
    std::chrono::milliseconds answerDeadline_;

    // The replies still awaited, in the order sent.
    std::vector<QPointer<QNetworkReply>> inFlight_;

    mutable std::mutex mutex_;
    std::optional<std::string> authToken_;
    // The session of authToken_; 0 without one.
    std::uint64_t authSession_ = 0;
    std::string deviceId_;
    // The session whose requests wait for its account to be named (0: none), and the one request
    // that goes meanwhile.
    std::uint64_t heldSession_ = 0;
    QUrl heldPasses_;
    // The last held session whose account was named: its waiting requests go.
    std::uint64_t confirmedSession_ = 0;
    // The last held session that the service refused before naming its account: nothing of it goes.
    std::uint64_t refusedSession_ = 0;

    // On the client's thread: the requests that wait for the held session's account, in the order
    // they came, and the number of the last request that waited.
    std::vector<Waiting> heldRequests_;
    std::uint64_t lastHeldRequest_ = 0;
    // The context in which waiting requests are resumed: none resumes once the client is gone.
    std::unique_ptr<QObject> resumer_;
};

} // namespace qst
