#pragma once

#include <QObject>

namespace qst {

// The process-wide "userUnauthorized" notification: posted when the service answers a request
// with status code 401 (see NetworkClient), on the main thread. It names the session of the access
// token that the request carried (NetworkClientProtocol::authSession), 0 when it carried none, so
// that an observer can tell a refusal of the current session from the answer to a request of an
// earlier one, or to one made without a session (a sign-in with a wrong password). It also says
// when the service took a request of a session (a 2xx answer that is no error body), naming that
// session in the same way, and the request by its number: the session's word, both ways, comes
// from this one place.
class UserUnauthorizedNotifier : public QObject {
    Q_OBJECT

public:
    static UserUnauthorizedNotifier& instance();

    // Emits userUnauthorized(session): at once when called on the notifier's thread (the main
    // thread), so that the state it sets is there when the failing call's caller handles the error;
    // later, from the main thread's event loop, when called on another thread.
    void post(quint64 session);
    // Emits sessionTaken(session, request), on the main thread in the same way.
    void postTaken(quint64 session, quint64 request);

    // A new number for a request sent with a session: the numbers grow in the order the requests
    // are sent, across every client of the process (from any thread).
    static quint64 numberRequest();
    // The number of the last request numbered so far; 0 before the first.
    static quint64 lastRequestNumber();

signals:
    void userUnauthorized(quint64 session);
    // The service took the request numbered `request`, which carried the token of `session`
    // (never 0).
    void sessionTaken(quint64 session, quint64 request);

private:
    UserUnauthorizedNotifier() = default;
};

} // namespace qst
