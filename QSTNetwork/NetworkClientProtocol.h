#pragma once

#include "QSTNetwork/SessionError.h"
#include "QSTNetwork/URLError.h"
#include "QSTShared/Json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QUrl>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace qst {

// The one HTTP client of the service API, as API clients see it.
//
// `url` is absent when it is empty or not a valid absolute http(s) URL: the operation then fails
// with URLError::badURL and nothing is sent. `authorized` asks for the bearer token header,
// `withDeviceId` for the "device-id" header. The result is the response body; error answers fail
// with SessionError, transport failures with URLError.
// Whether `failure` is that of a request that was never sent (held for its session's account and
// given up, or refused unsent; without a usable address; a POST, PATCH or DELETE whose connection
// could not be made): the service never saw it, so it changed nothing there.
inline bool failedUnsent(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const URLError& error) {
        return !error.mayHaveBeenSent();
    } catch (const SessionError& error) {
        return !error.mayHaveBeenSent();
    } catch (...) {
        return false;
    }
}

class NetworkClientProtocol {
public:
    virtual ~NetworkClientProtocol() = default;

    // The client platform text that the service expects.
    virtual std::string platform() const = 0;

    virtual QCoro::Task<QByteArray> get(QUrl url, bool authorized, bool withDeviceId) = 0;
    virtual QCoro::Task<QByteArray> post(QUrl url, std::optional<Json> body, bool authorized, bool withDeviceId) = 0;
    virtual QCoro::Task<QByteArray> patch(QUrl url, std::optional<Json> body, bool authorized, bool withDeviceId) = 0;
    virtual QCoro::Task<QByteArray> put(QUrl url, std::optional<Json> body, bool authorized, bool withDeviceId) = 0;
    virtual QCoro::Task<QByteArray> del(QUrl url, std::optional<Json> body, bool authorized, bool withDeviceId) = 0;

    virtual void setAuthToken(std::string token) = 0;
    // Forgets the access token, so that later requests go out without one (log-out).
    virtual void clearAuthToken() = 0;
    // The session of the access token held now: a number that each setAuthToken makes anew, never
    // the same twice in the process; 0 without a token. The "userUnauthorized" notification names
    // the session of the request that the service refused.
    virtual std::uint64_t authSession() const { return 0; }
    // Holds the session of the token held now until the service has named its account: from now
    // on every request that carries it waits, but a GET of `passes` (the request that asks the
    // service whose session it is). confirmSession() lets the waiting ones go, in the order they
    // came. A waiting request fails unsent when its session does not go on: with SessionError
    // (401) when the service refuses it, or it is replaced or cleared; with URLError::cancelled on
    // cancelAll(). It waits no longer than the client waits for an answer: then it fails unsent
    // with URLError::timedOut, as a request that got no answer, and never goes later. Once the
    // service has refused the held session, every later request of it fails unsent (401) too.
    virtual void holdSession(QUrl passes) { (void)passes; }
    // The service named the account of `session` as the one expected: when it is the session held,
    // its waiting requests go, and later ones go at once.
    virtual void confirmSession(std::uint64_t session) { (void)session; }
    // Whether requests with the session held now wait for its account to be named.
    virtual bool isSessionHeld() const { return false; }
    virtual void setDeviceId(std::string deviceId) = 0;
    virtual std::string getDeviceId() const = 0;

    // Ends every request under way, and those that the failing callers send next: each one fails
    // at once with URLError::cancelled, so that no caller is left waiting for an answer. Owners
    // call it before they go away.
    virtual void cancelAll() = 0;
};

} // namespace qst
