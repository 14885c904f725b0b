#include "Quellstay/Common/SessionState.h"

#include "QSTNetwork/NetworkClientProtocol.h"
#include "QSTNetwork/UserUnauthorizedNotifier.h"
#include "QSTRepository/Account/PreferenceKey.h"
#include "QSTRepository/Account/PreferencesRepositoryProtocol.h"
#include "QSTShared/Log.h"

namespace qst {

void from_json(const Json& json, SessionAccount& value)
{
    auto id = required<std::string>(json, "id");
    auto email = required<std::string>(json, "email");
    value = SessionAccount { std::move(id), std::move(email) };
}

void to_json(Json& json, const SessionAccount& value)
{
    json = JsonWriter().put("id", value.id).put("email", value.email).take();
}

SessionState::SessionState(
    const NetworkClientProtocol& network, PreferencesRepositoryProtocol& preferences, QObject* parent)
    : QObject(parent), network_(network), preferences_(preferences)
{
    connect(&UserUnauthorizedNotifier::instance(), &UserUnauthorizedNotifier::userUnauthorized, this,
        [this](quint64 session) { unauthorized(session); });
    connect(&UserUnauthorizedNotifier::instance(), &UserUnauthorizedNotifier::sessionTaken, this,
        [this](quint64 session, quint64 request) { taken(session, request); });
}

bool SessionState::isRefused() const
{
    return refusedSession_ && *refusedSession_ == network_.authSession();
}

void SessionState::unauthorized(std::uint64_t session)
{
    // A request of an earlier session, or of none, says nothing of the session held now.
    if (session == 0 || session != network_.authSession() || isRefused()) {
        return;
    }
    refusedSession_ = session;
    refusedAfterRequest_ = UserUnauthorizedNotifier::lastRequestNumber();
    QST_LOG_ERROR("The service refuses the session: protection goes on with what Quellstay has, and nothing is sent "
                  "with the session by itself until the person signs in again");
    emit refusedChanged(true);
}

void SessionState::taken(std::uint64_t session, std::uint64_t request)
{
    // Only the refused session's own answer ends its refusal: a late answer of an earlier session
    // says nothing of the one held now, nor does a late answer to a request that was sent before
    // the refusal was heard.
    if (session == 0 || !isRefused() || *refusedSession_ != session || request <= refusedAfterRequest_) {
        return;
    }
    QST_LOG_INFO("The service takes the session again");
    clear();
}

void SessionState::refuseWithoutToken(std::string_view why)
{
    if (network_.authSession() != 0 || isRefused()) {
        return;
    }
    refusedSession_ = 0;
    QST_LOG_ERROR("No session of the kept account is held ({}): protection goes on with what Quellstay has, the "
                  "reports are kept, and only the same account may sign in again",
        why);
    emit refusedChanged(true);
}

void SessionState::clear()
{
    if (!refusedSession_) {
        return;
    }
    refusedSession_.reset();
    emit refusedChanged(false);
}

std::optional<SessionAccount> SessionState::account() const
{
    return preferences_.get<SessionAccount>(PreferenceKey::signedInAccount);
}

void SessionState::setAccount(SessionAccount account)
{
    preferences_.set(account, PreferenceKey::signedInAccount);
}

bool SessionState::confirmAccount(SessionAccount account, std::uint64_t session)
{
    if (session == 0 || session != network_.authSession()) {
        // Named for a session that another one replaced since (or for none): it says nothing of
        // the session held now.
        QST_LOG_WARNING("The account that the service named for an earlier session is not taken for the session held "
                        "now");
        return false;
    }
    confirmed_ = Confirmed { session, account.id };
    setAccount(std::move(account));
    emit accountConfirmed();
    return true;
}

std::optional<std::string> SessionState::confirmedAccountId() const
{
    if (!confirmed_ || confirmed_->session == 0 || confirmed_->session != network_.authSession()) {
        return std::nullopt;
    }
    return confirmed_->accountId;
}

std::optional<std::string> SessionState::keptAccountId() const
{
    if (const std::optional<SessionAccount> kept = account()) {
        return kept->id;
    }
    if (keptAccountSource_) {
        return keptAccountSource_();
    }
    return std::nullopt;
}

} // namespace qst
