#pragma once

#include "QSTShared/Json.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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
// "userUnauthorized" notification, which names the session of the refused request). It ends in one
// place too: the network client's word that the service took a request of that same session that
// was sent after the refusal was heard (any 2xx answer, whichever road sent it): a request that
// went out before may have been answered before the refusal too. isRefused() is "the session held
// now is the one refused": the answer to a request of an earlier session, or of one made without a
// session (a wrong password), changes nothing; a new session installed is not refused from that
// moment; and clear() (a sign-in's end, a log-out) forgets the refusal. While refused, nothing is
// sent with the refused token by itself: polls, retries and Safe Wall waits hold until
// refusedChanged(false); what the person asks for may try once. What protects goes on protecting,
// and nobody is signed out.
//
// A launch that finds no token in the keyring while an account is kept (keptAccountId()) holds the
// same state (refuseWithoutToken()): the session ended without a log-out, so the kept protection
// goes on and the kept account is the only one that may sign in, until a log-out. So does a launch
// whose stored session the service names as another account's: it is not this data folder's.
//
// The account is the one the service names for the session (the user of the sign-in's answer
// that installed it, a user refreshed with it: confirmAccount()), by its id; the address only
// fills the sign-in form. It is kept in the preferences store, so that a launch whose session the
// service refuses still knows whose it was, and log-out forgets it with the rest of that store.
//
// Main thread only; the network client and the preferences must outlive it.
class SessionState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRefused READ isRefused NOTIFY refusedChanged)

public:
    // The account whose session is kept, by its id: none when not known.
    using KeptAccountSource = std::function<std::optional<std::string>()>;

    SessionState(
        const NetworkClientProtocol& network, PreferencesRepositoryProtocol& preferences, QObject* parent = nullptr);

    // Whether the session held now (none: the kept one whose token is gone) is the one refused.
    bool isRefused() const;

    // The service refused a request made with `session` (0: made without one).
    void unauthorized(std::uint64_t session);
    // The service took the request numbered `request` (UserUnauthorizedNotifier::numberRequest),
    // made with `session`: when it is the refused one and still held, and the request was sent
    // after the refusal was heard, the refusal ends.
    void taken(std::uint64_t session, std::uint64_t request);
    // No token is held where an account is kept: the kept session is refused. `why` says, for the
    // log, why no session of the kept account is held.
    void refuseWithoutToken(std::string_view why = "no session of the kept account is held");
    // A new session replaces the refused one, or none is left: nothing is refused.
    void clear();

    // The account of the session, or of the last one that log-out did not end; none before the
    // first account the service named, or after log-out.
    std::optional<SessionAccount> account() const;
    // Keeps `account` as the session's account (no confirmation of the session held now).
    void setAccount(SessionAccount account);
    // The service named `account` as the one of `session` (a sign-in's answer that installed it, a
    // refresh sent with it): when that session is the one held now, the account is kept and
    // confirmed for this session only, and true is returned. A confirmation for a session no
    // longer held (or for none) changes nothing: an account named for one session is never taken
    // for another.
    bool confirmAccount(SessionAccount account, std::uint64_t session);
    // The id of the account that the service named for the session held now; none before it has.
    std::optional<std::string> confirmedAccountId() const;

    // The id of the account whose session, reports and waits are kept: the kept account, else what
    // `source` names (the report queue's account).
    std::optional<std::string> keptAccountId() const;
    void setKeptAccountSource(KeptAccountSource source) { keptAccountSource_ = std::move(source); }

signals:
    void refusedChanged(bool refused);
    // confirmAccount() ran.
    void accountConfirmed();

private:
    struct Confirmed {
        std::uint64_t session = 0;
        std::string accountId;
    };

    const NetworkClientProtocol& network_;
    PreferencesRepositoryProtocol& preferences_;
    // The session that the service refused (0: the kept one, without a token); none while none is.
    std::optional<std::uint64_t> refusedSession_;
    // The last request sent when the refusal was heard: the answers to it and to those before it
    // say nothing of the session since.
    std::uint64_t refusedAfterRequest_ = 0;
    std::optional<Confirmed> confirmed_;
    KeptAccountSource keptAccountSource_;
};

} // namespace qst
