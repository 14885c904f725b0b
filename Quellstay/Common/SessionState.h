#pragma once

#include "QSTShared/Json.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <string>

namespace qst {

class NetworkClientProtocol;
class PreferencesRepositoryProtocol;

// The account of a signed-in session: the service's id of the user and the e-mail address.
struct SessionAccount {
    std::string id;
    std::string email;

    bool operator==(const SessionAccount&) const = default;
};

// Keys "id" and "email", both required.
void from_json(const Json& json, SessionAccount& value);
void to_json(Json& json, const SessionAccount& value);

// The signed-in session as the application knows it: whether the service refuses it, and whose it
// is.
//
// Refused is one state, set in one place: the first request made with the session that the service
// refuses for want of a valid session, whichever road sends it (the network client's
// "userUnauthorized" notification, which names the session of the refused request). The answer to a
// request of an earlier session, or of one made without a session (a wrong password), changes
// nothing. It holds until a new session is installed or none is left (clear(): a sign-in, a
// log-out), or until a request that the person asked for goes through with it after all
// (accepted()). While refused, nothing is sent with the refused token by itself: polls, retries and
// Safe Wall waits hold until refusedChanged(false); what the person asks for may try once. What
// protects goes on protecting, and nobody is signed out.
//
// The account is the one the service last confirmed for the session (a refreshed user); it is kept
// in the preferences store, so that a launch whose session the service refuses still knows whose
// it was, and log-out forgets it with the rest of that store.
//
// Main thread only; the network client and the preferences must outlive it.
class SessionState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRefused READ isRefused NOTIFY refusedChanged)

public:
    SessionState(
        const NetworkClientProtocol& network, PreferencesRepositoryProtocol& preferences, QObject* parent = nullptr);

    bool isRefused() const { return refusedSession_ != 0; }

    // The service refused a request made with `session` (0: made without one).
    void unauthorized(std::uint64_t session);
    // A new session replaces the refused one, or none is left: nothing is refused.
    void clear();
    // A request that the person asked for went through with the refused session: the service
    // takes it again.
    void accepted();

    // The account of the session, or of the last one that log-out did not end; none before the
    // first refresh of a user, or after log-out.
    std::optional<SessionAccount> account() const;
    // The service confirmed the session's account (a refreshed user).
    void setAccount(SessionAccount account);

signals:
    void refusedChanged(bool refused);

private:
    const NetworkClientProtocol& network_;
    PreferencesRepositoryProtocol& preferences_;
    // The session that the service refused; 0 while none is.
    std::uint64_t refusedSession_ = 0;
};

} // namespace qst
