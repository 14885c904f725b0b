#include "QSTNetwork/NetworkClient.h"

#include "QSTNetwork/Bundle.h"
#include "QSTNetwork/DeleteLater.h"
#include "QSTNetwork/QuellstayError.h"
#include "QSTNetwork/SessionError.h"
#include "QSTNetwork/URLError.h"
#include "QSTNetwork/UserUnauthorizedNotifier.h"
#include "QSTShared/SecretRedactor.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace qst {

namespace {

std::atomic<ApiEnv> currentApiEnv { ApiEnv::prod };

// The sessions of every client in the process: each token set starts a new one.
std::atomic<std::uint64_t> lastAuthSession { 0 };

// Where a request keeps the session of the token it carries, and its number among the requests
// sent with a session (UserUnauthorizedNotifier::numberRequest).
constexpr auto kSessionAttribute = static_cast<QNetworkRequest::Attribute>(QNetworkRequest::User + 1);
constexpr auto kRequestNumberAttribute = static_cast<QNetworkRequest::Attribute>(QNetworkRequest::User + 2);

// The body of a request that must reach the service at most once: it can be read once and never
// rewound. When a connection drops before the answer, Qt's HTTP layer rewinds the body to send the
// request again; this one refuses, and the request fails instead.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes) : bytes_(std::move(bytes)) { open(QIODevice::ReadOnly); }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return bytes_.size() - position_ + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = std::min(maxSize, bytes_.size() - position_);
        if (count > 0) {
            std::memcpy(data, bytes_.constData() + position_, static_cast<std::size_t>(count));
            position_ += count;
        }
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 position_ = 0;
};

// Requests that the service must not see twice.
bool isSentOnce(const QByteArray& method)
{
    return method == "POST" || method == "PATCH" || method == "DELETE";
}

// What an answer has brought so far, and why its reading was stopped.
struct Transfer {
    QByteArray body;
    bool tooLarge = false;
    bool pastDeadline = false;
};

// A deadline as the log reads it: "60 s", "1.5 s".
std::string secondsText(std::chrono::milliseconds span)
{
    return QString::number(static_cast<double>(span.count()) / 1000.0, 'g', 9).toStdString() + " s";
}

bool isUsable(const QUrl& url)
{
    return url.isValid() && !url.isRelative() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

URLError::Code urlErrorCode(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
        return URLError::Code::timedOut;
    case QNetworkReply::OperationCanceledError:
        return URLError::Code::cancelled;
    case QNetworkReply::HostNotFoundError:
        return URLError::Code::cannotFindHost;
    case QNetworkReply::ConnectionRefusedError:
        return URLError::Code::cannotConnectToHost;
    case QNetworkReply::RemoteHostClosedError:
    // The connection dropped before the answer and the request was not sent again.
    case QNetworkReply::ContentReSendError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return URLError::Code::networkConnectionLost;
    case QNetworkReply::SslHandshakeFailedError:
        return URLError::Code::secureConnectionFailed;
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        return URLError::Code::redirectRejected;
    default:
        return URLError::Code::unknown;
    }
}

// Failures below the HTTP layer: connection, time-out, TLS, proxy. Above it (content and server
// errors) the HTTP status and body decide.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    const int code = static_cast<int>(error);
    return (code >= 1 && code < 200) || error == QNetworkReply::ContentReSendError;
}

// Reads the members of a JSON object text whose values are texts, numbers, Booleans or null, and
// builds nothing below them: a member whose value is an array or object stands as an empty one.
// That is all an error body consists of, so deciding whether an answer is one builds no copy of
// a large answer; the caller's decoding is its one parse. A text that is not an object stops the
// scan at its first value.
class TopLevelMembers {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return value(Json()); }
    bool boolean(bool flag) { return value(Json(flag)); }
    bool number_integer(number_integer_t number) { return value(Json(number)); }
    bool number_unsigned(number_unsigned_t number) { return value(Json(number)); }
    bool number_float(number_float_t number, const string_t&) { return value(Json(number)); }
    bool string(string_t& text) { return value(Json(std::move(text))); }
    bool binary(binary_t&) { return value(Json()); }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(string_t& name)
    {
        if (depth_ == 1) {
            key_ = std::move(name);
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    Json& members() { return members_; }

private:
    bool value(Json scalar)
    {
        if (depth_ == 0) {
            return false; // not an object
        }
        if (depth_ == 1) {
            // A key that occurs twice takes the later value, as in a full parse.
            members_[key_] = std::move(scalar);
        }
        return true;
    }
    bool open(Json empty)
    {
        if (depth_ == 0 && !empty.is_object()) {
            return false; // not an object
        }
        if (depth_ == 1) {
            members_[key_] = std::move(empty);
        }
        ++depth_;
        return true;
    }
    bool close()
    {
        --depth_;
        return true;
    }

    int depth_ = 0;
    std::string key_;
    Json members_ = Json::object();
};

// The service's error body, when the answer is one.
std::optional<QuellstayError> errorBodyOf(const QByteArray& bytes)
{
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    try {
        checkJsonNesting(text);
        TopLevelMembers members;
        if (!Json::sax_parse(text.begin(), text.end(), &members)) {
            return std::nullopt;
        }
        return decodeJson<QuellstayError>(members.members());
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
}

} // namespace

NetworkClient::NetworkClient(QNetworkAccessManager* manager, std::chrono::milliseconds answerDeadline)
    : ownedManager_(manager ? nullptr : std::make_unique<QNetworkAccessManager>()),
      manager_(manager ? manager : ownedManager_.get()),
      answerDeadline_(answerDeadline),
      resumer_(std::make_unique<QObject>())
{
}

std::chrono::milliseconds NetworkClient::configuredAnswerDeadline()
{
    const QByteArray name(kAnswerDeadlineVariable.data(), static_cast<qsizetype>(kAnswerDeadlineVariable.size()));
    if (!qEnvironmentVariableIsSet(name.constData())) {
        return kAnswerDeadline;
    }
    bool whole = false;
    const qlonglong value = qEnvironmentVariable(name.constData()).trimmed().toLongLong(&whole);
    if (!whole || value < 1 || value > kAnswerDeadline.count()) {
        qWarning("%s is not a number of milliseconds from 1 to %lld; the deadline stays %lld ms", name.constData(),
            static_cast<long long>(kAnswerDeadline.count()), static_cast<long long>(kAnswerDeadline.count()));
        return kAnswerDeadline;
    }
    return std::chrono::milliseconds(value);
}

NetworkClient::~NetworkClient()
{
    // No cancelAll() here: a cancelled request resumes its caller at once, and at this point the
    // caller's owner may be gone already. Owners that outlive their requests cancel them first.
    const std::lock_guard lock(mutex_);
    if (authToken_) {
        SecretRedactor::forgetSecret(*authToken_);
    }
    SecretRedactor::forgetSecret(deviceId_);
}

void NetworkClient::cancelAll()
{
    // Each abort resumes its awaiting task at once, which takes its reply off the list; a caller
    // that goes on to its next request on the failure has that one ended too. A reply already
    // finished, or whose manager has gone, is only dropped. Requests that wait for the held
    // session's account end in the same way, unsent.
    while (!inFlight_.empty() || !heldRequests_.empty()) {
        if (!heldRequests_.empty()) {
            const Waiting waiting = heldRequests_.front();
            heldRequests_.erase(heldRequests_.begin());
            *waiting.end = HeldEnd::cancelled;
            waiting.request.resume();
            continue;
        }
        const QPointer<QNetworkReply> reply = inFlight_.front();
        inFlight_.erase(inFlight_.begin());
        if (reply && reply->isRunning()) {
            reply->abort();
        }
    }
}

ApiEnv NetworkClient::apiEnv()
{
    return currentApiEnv.load();
}

void NetworkClient::setApiEnv(ApiEnv env)
{
    currentApiEnv.store(env);
}

std::string NetworkClient::platform() const
{
    // The service knows this client by the platform text "macos", on every desktop.
    return "macos";
}

void NetworkClient::setAuthToken(std::string token)
{
    const std::lock_guard lock(mutex_);
    // The live token is masked in every log record and printed line, whatever form it appears in.
    SecretRedactor::registerSecret(token);
    if (authToken_) {
        SecretRedactor::forgetSecret(*authToken_);
    }
    authToken_ = std::move(token);
    authSession_ = ++lastAuthSession;
    if (heldSession_ != 0) {
        // Replaced before its account was named: what waited for it is not sent.
        letHeldGoLocked();
    }
}

void NetworkClient::clearAuthToken()
{
    const std::lock_guard lock(mutex_);
    if (authToken_) {
        SecretRedactor::forgetSecret(*authToken_);
    }
    authToken_.reset();
    authSession_ = 0;
    if (heldSession_ != 0) {
        letHeldGoLocked();
    }
}

std::uint64_t NetworkClient::authSession() const
{
    const std::lock_guard lock(mutex_);
    return authSession_;
}

void NetworkClient::holdSession(QUrl passes)
{
    const std::lock_guard lock(mutex_);
    if (heldSession_ != 0 && heldSession_ != authSession_) {
        letHeldGoLocked();
    }
    if (authSession_ == 0) {
        return;
    }
    heldSession_ = authSession_;
    heldPasses_ = passes.adjusted(QUrl::StripTrailingSlash);
}

void NetworkClient::confirmSession(std::uint64_t session)
{
    const std::lock_guard lock(mutex_);
    if (session == 0 || session != heldSession_) {
        return;
    }
    confirmedSession_ = session;
    letHeldGoLocked();
}

bool NetworkClient::isSessionHeld() const
{
    const std::lock_guard lock(mutex_);
    return heldSession_ != 0 && heldSession_ == authSession_;
}

bool NetworkClient::waitsForAccount(std::uint64_t session, const QByteArray& method, const QUrl& url) const
{
    const std::lock_guard lock(mutex_);
    if (heldSession_ == 0 || session != heldSession_) {
        return false;
    }
    return method != "GET" || url.adjusted(QUrl::StripTrailingSlash) != heldPasses_;
}

void NetworkClient::letHeldGoLocked()
{
    heldSession_ = 0;
    heldPasses_ = QUrl();
    // From the event loop: the caller that decided it (a refresh's answer, a new token) goes on
    // first, whatever the waiting requests' callers then do.
    QMetaObject::invokeMethod(
        resumer_.get(), [this] { resumeHeld(); }, Qt::QueuedConnection);
}

void NetworkClient::giveUpHeld(std::uint64_t number)
{
    const auto waiting = std::find_if(heldRequests_.begin(), heldRequests_.end(),
        [number](const Waiting& request) { return request.number == number; });
    if (waiting == heldRequests_.end()) {
        return;
    }
    const Waiting ended = *waiting;
    heldRequests_.erase(waiting);
    *ended.end = HeldEnd::timedOut;
    ended.request.resume();
}

bool NetworkClient::isRefusedLocked(std::uint64_t session) const
{
    return session != 0 && session == refusedSession_;
}

void NetworkClient::resumeHeld()
{
    // Each one looks again: a request of a session held since waits once more.
    std::vector<Waiting> waiting = std::exchange(heldRequests_, {});
    for (const Waiting& request : waiting) {
        request.request.resume();
    }
}

void NetworkClient::setDeviceId(std::string deviceId)
{
    const std::lock_guard lock(mutex_);
    // The device identifier goes with every request that asks for it, as a credential does.
    SecretRedactor::registerSecret(deviceId);
    SecretRedactor::forgetSecret(deviceId_);
    deviceId_ = std::move(deviceId);
}

std::string NetworkClient::getDeviceId() const
{
    const std::lock_guard lock(mutex_);
    return deviceId_;
}

QNetworkRequest NetworkClient::baseRequest(const QUrl& url, bool authorized, bool withDeviceId, bool isGet) const
{
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    // Redirects are followed only within the same origin, so the bearer token never travels to
    // another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    const QByteArray platformText = QByteArray::fromStdString(platform());
    const QByteArray version = QByteArray::fromStdString(Bundle::main().versionString());
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader(isGet ? "x-client-platform" : "client-platform", platformText);
    request.setRawHeader(isGet ? "x-client-version" : "client-version", version);

    std::optional<std::string> token;
    std::uint64_t session = 0;
    std::string deviceId;
    {
        const std::lock_guard lock(mutex_);
        token = authToken_;
        session = authSession_;
        deviceId = deviceId_;
    }
    if (authorized && token) {
        request.setRawHeader("Authorization", "Bearer " + QByteArray::fromStdString(*token));
        // A refusal of this request is a refusal of this session, whatever the client holds by then.
        request.setAttribute(kSessionAttribute, QVariant::fromValue<quint64>(session));
        request.setAttribute(
            kRequestNumberAttribute, QVariant::fromValue<quint64>(UserUnauthorizedNotifier::numberRequest()));
    }
    if (withDeviceId) {
        // Sent also when empty: a null QByteArray would remove the header instead.
        QByteArray value = QByteArray::fromStdString(deviceId);
        if (value.isNull()) {
            value = QByteArray("", 0);
        }
        request.setRawHeader("device-id", value);
    }
    return request;
}

QNetworkRequest NetworkClient::makeGetRequest(const QUrl& url, bool authorized, bool withDeviceId) const
{
    return baseRequest(url, authorized, withDeviceId, true);
}

NetworkClient::PreparedRequest NetworkClient::makeBodyRequest(
    const QUrl& url, QByteArray method, const std::optional<Json>& body, bool authorized, bool withDeviceId) const
{
    PreparedRequest prepared { baseRequest(url, authorized, withDeviceId, false), std::move(method), std::nullopt };
    if (body) {
        prepared.body = dumpJson(*body);
    }
    return prepared;
}

QCoro::Task<QByteArray> NetworkClient::get(QUrl url, bool authorized, bool withDeviceId)
{
    if (!isUsable(url)) {
        throw URLError::badURL();
    }
    PreparedRequest prepared { makeGetRequest(url, authorized, withDeviceId), QByteArrayLiteral("GET"), std::nullopt };
    co_return co_await perform(std::move(prepared));
}

QCoro::Task<QByteArray> NetworkClient::sendWithBody(
    QUrl url, QByteArray method, std::optional<Json> body, bool authorized, bool withDeviceId)
{
    if (!isUsable(url)) {
        throw URLError::badURL();
    }
    PreparedRequest prepared = makeBodyRequest(url, std::move(method), body, authorized, withDeviceId);
    co_return co_await perform(std::move(prepared));
}

QCoro::Task<QByteArray> NetworkClient::post(QUrl url, std::optional<Json> body, bool authorized, bool withDeviceId)
{
    return sendWithBody(std::move(url), QByteArrayLiteral("POST"), std::move(body), authorized, withDeviceId);
}

QCoro::Task<QByteArray> NetworkClient::patch(QUrl url, std::optional<Json> body, bool authorized, bool withDeviceId)
{
    return sendWithBody(std::move(url), QByteArrayLiteral("PATCH"), std::move(body), authorized, withDeviceId);
}

QCoro::Task<QByteArray> NetworkClient::put(QUrl url, std::optional<Json> body, bool authorized, bool withDeviceId)
{
    return sendWithBody(std::move(url), QByteArrayLiteral("PUT"), std::move(body), authorized, withDeviceId);
}

QCoro::Task<QByteArray> NetworkClient::del(QUrl url, std::optional<Json> body, bool authorized, bool withDeviceId)
{
    return sendWithBody(std::move(url), QByteArrayLiteral("DELETE"), std::move(body), authorized, withDeviceId);
}

QCoro::Task<QByteArray> NetworkClient::perform(PreparedRequest prepared)
{
    // The one place that decides whether a request goes with a session whose account the service
    // has not named yet: only the request that asks it does; the others wait for its answer, and go
    // once it has named the expected account.
    const quint64 sent = prepared.request.attribute(kSessionAttribute).value<quint64>();
    const auto notSent = [] {
        return SessionError::notSent("Not sent: the service did not name the session's account as the one expected");
    };
    {
        const std::lock_guard lock(mutex_);
        if (isRefusedLocked(sent)) {
            // Refused before its account was named: it stays unnamed, and nothing of it goes.
            throw notSent();
        }
    }
    // A request that waits for the account has one deadline, from now to the end of its answer:
    // a wait that outlasts it fails as a request that got no answer does, and is never sent.
    const auto started = std::chrono::steady_clock::now();
    const auto timedOut = [this] {
        return URLError::unsent(URLError::Code::timedOut,
            "the service did not name the session's account within " + secondsText(answerDeadline_) + "; not sent",
            static_cast<int>(QNetworkReply::TimeoutError));
    };
    std::chrono::milliseconds answerDeadline = answerDeadline_;
    if (sent != 0 && waitsForAccount(sent, prepared.method, prepared.request.url())) {
        bool goes = false;
        const std::uint64_t number = ++lastHeldRequest_;
        HeldEnd end = HeldEnd::letGo;
        const std::unique_ptr<QTimer, DeleteLater> giveUp(new QTimer);
        // Stopped before the timer goes, so that it never reaches this request once it has left.
        const auto stopGiveUp = qScopeGuard([&giveUp] { giveUp->stop(); });
        giveUp->setSingleShot(true);
        // Never before the deadline (a coarse timer may fire a little early).
        giveUp->setTimerType(Qt::PreciseTimer);
        QObject::connect(giveUp.get(), &QTimer::timeout, resumer_.get(), [this, number] { giveUpHeld(number); });
        giveUp->start(answerDeadline_);
        while (true) {
            end = HeldEnd::letGo;
            HeldRequest wait { heldRequests_, &end, number };
            co_await wait;
            if (end == HeldEnd::cancelled) {
                throw URLError::unsent(URLError::Code::cancelled, "cancelled while it waited for the session's account",
                    static_cast<int>(QNetworkReply::OperationCanceledError));
            }
            if (end == HeldEnd::timedOut) {
                throw timedOut();
            }
            if (waitsForAccount(sent, prepared.method, prepared.request.url())) {
                continue;
            }
            const std::lock_guard lock(mutex_);
            goes = confirmedSession_ == sent && authSession_ == sent;
            break;
        }
        if (!goes) {
            // Refused, replaced or cleared before the service named its account.
            throw notSent();
        }
        answerDeadline = std::chrono::duration_cast<std::chrono::milliseconds>(
            answerDeadline_ - (std::chrono::steady_clock::now() - started));
        if (answerDeadline <= std::chrono::milliseconds::zero()) {
            throw timedOut();
        }
    }
    // Declared before the reply, so that the reply goes first.
    std::unique_ptr<QNetworkAccessManager, DeleteLater> ownConnection;
    std::unique_ptr<QNetworkReply, DeleteLater> reply;
    if (isSentOnce(prepared.method)) {
        // A connection of its own: never one that the server may have closed meanwhile, which
        // would fail the request for nothing now that it is not sent again.
        ownConnection.reset(new QNetworkAccessManager);
        ownConnection->setProxy(manager_->proxy());
        ownConnection->setRedirectPolicy(manager_->redirectPolicy());
        ownConnection->setStrictTransportSecurityEnabled(manager_->isStrictTransportSecurityEnabled());
        // Also without a body: an explicit empty one, so that the request says
        // "Content-Length: 0" and the server does not wait for a body that never comes.
        QByteArray bytes = prepared.body.value_or(QByteArray());
        prepared.request.setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
        // Sent straight from the one-shot body, not from a rewindable copy of it.
        prepared.request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto* body = new OneShotBody(std::move(bytes));
        reply.reset(ownConnection->sendCustomRequest(prepared.request, prepared.method, body));
        body->setParent(reply.get());
    } else if (prepared.body) {
        reply.reset(manager_->sendCustomRequest(prepared.request, prepared.method, *prepared.body));
    } else if (prepared.method == "GET") {
        reply.reset(manager_->get(prepared.request));
    } else {
        reply.reset(manager_->sendCustomRequest(prepared.request, prepared.method, QByteArray()));
    }
    QNetworkReply* const watched = reply.get();
    const auto transfer = std::make_shared<Transfer>();

    // The answer is read as it streams in, and Qt holds back no more than a small buffer of it,
    // so an answer that does not end stops at the limit whatever its transfer or content
    // encoding, and no more of it is taken in than the limit, that buffer and what the socket
    // holds.
    // Qt hands the buffer's size to its network thread only once the request has been posted
    // there, and drops it when it comes earlier: a GET is posted inside get(), a request with a
    // body only in the next turn of the event loop. The size is therefore given now and once
    // more right after that turn's start; until it arrives, Qt reads without a bound, so a
    // thread held up right after posting (a busy machine) takes in all that the server sends
    // meanwhile (the README gives figures).
    watched->setReadBufferSize(kReadBufferBytes);
    QMetaObject::invokeMethod(
        watched, [watched] { watched->setReadBufferSize(kReadBufferBytes); }, Qt::QueuedConnection);
    QObject::connect(watched, &QNetworkReply::readyRead, watched, [watched, transfer] {
        if (transfer->tooLarge || transfer->pastDeadline) {
            return;
        }
        if (transfer->body.size() + watched->bytesAvailable() > kMaxResponseBytes) {
            transfer->tooLarge = true;
            watched->abort();
            return;
        }
        transfer->body += watched->readAll();
    });
    // An answer that announces a larger length is not read at all.
    QObject::connect(watched, &QNetworkReply::downloadProgress, watched, [watched, transfer](qint64, qint64 total) {
        if (!transfer->tooLarge && !transfer->pastDeadline && total > kMaxResponseBytes) {
            transfer->tooLarge = true;
            watched->abort();
        }
    });
    // The whole answer has a deadline; the transfer time-out only measures silence.
    auto* deadline = new QTimer(watched);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, watched, [watched, transfer] {
        if (!transfer->tooLarge && watched->isRunning()) {
            transfer->pastDeadline = true;
            watched->abort();
        }
    });
    deadline->start(answerDeadline);

    inFlight_.emplace_back(watched);
    co_await reply.get();
    deadline->stop();
    std::erase_if(inFlight_, [watched](const QPointer<QNetworkReply>& item) { return !item || item == watched; });
    if (transfer->tooLarge) {
        throw URLError::tooLarge(kMaxResponseBytes);
    }
    if (transfer->pastDeadline) {
        throw URLError(URLError::Code::timedOut,
            "the answer did not arrive whole within " + secondsText(answerDeadline_),
            static_cast<int>(QNetworkReply::TimeoutError));
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError networkError = reply->error();
    if (!status.isValid() || isTransportFailure(networkError)) {
        const bool connected
            = networkError != QNetworkReply::HostNotFoundError && networkError != QNetworkReply::ConnectionRefusedError;
        if (ownConnection && !connected) {
            // Its one connection was never made: the request never reached the service.
            throw URLError::unsent(
                urlErrorCode(networkError), reply->errorString().toStdString(), static_cast<int>(networkError));
        }
        throw URLError(urlErrorCode(networkError), reply->errorString().toStdString(), static_cast<int>(networkError));
    }
    const int statusCode = status.toInt();
    if (transfer->body.size() + reply->bytesAvailable() > kMaxResponseBytes) {
        throw URLError::tooLarge(kMaxResponseBytes);
    }
    QByteArray bytes = std::move(transfer->body);
    bytes += reply->readAll();

    const std::optional<QuellstayError> errorBody = errorBodyOf(bytes);
    const quint64 session = prepared.request.attribute(kSessionAttribute).value<quint64>();

    // The one place that decides whether the service refused a request for want of a valid
    // session: an error body that says 401, or a 401 without one to a request that carried the
    // token. It is announced (before the caller hears the error), and the error says so.
    const bool unauthorized = errorBody ? errorBody->statusCode == 401 : statusCode == 401 && session != 0;
    if (unauthorized) {
        UserUnauthorizedNotifier::instance().post(session);
        const std::lock_guard lock(mutex_);
        if (session != 0 && session == heldSession_) {
            // Refused before its account was named: what waited for it is not sent, and nothing
            // of it is sent later.
            refusedSession_ = session;
            letHeldGoLocked();
        }
    }
    if (!errorBody) {
        if (statusCode >= 200 && statusCode <= 299) {
            // And the one place that says that the service took a request of the session.
            if (session != 0) {
                UserUnauthorizedNotifier::instance().postTaken(
                    session, prepared.request.attribute(kRequestNumberAttribute).value<quint64>());
            }
            co_return bytes;
        }
        throw SessionError::serverError(
            "Oops something happened(status code: " + std::to_string(statusCode) + ")", statusCode, unauthorized);
    }
    // An error body in a 2xx answer: the status it names, where it names one, says what went wrong.
    const bool namesItsOwn = statusCode >= 200 && statusCode <= 299 && errorBody->statusCode
        && *errorBody->statusCode >= 100 && *errorBody->statusCode <= 599;
    throw SessionError::serverError(errorBody->message.value_or("Oops something happened"),
        namesItsOwn ? static_cast<int>(*errorBody->statusCode) : statusCode, unauthorized);
}

} // namespace qst
