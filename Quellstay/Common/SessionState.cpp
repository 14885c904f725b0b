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
}

void SessionState::unauthorized(std::uint64_t session)
{
    // A request of an earlier session, or of none, says nothing of the session held now.
    if (session == 0 || session != network_.authSession() || refusedSession_ == session) {
        return;
    }
    refusedSession_ = session;
    QST_LOG_ERROR("The service refuses the session: protection goes on with what Quellstay has, and nothing is sent "
                  "with the session by itself until the person signs in again");
    emit refusedChanged(true);
}

void SessionState::clear()
{
    if (refusedSession_ == 0) {
        return;
    }
    refusedSession_ = 0;
    emit refusedChanged(false);
}

void SessionState::accepted()
{
    if (refusedSession_ == 0 || refusedSession_ != network_.authSession()) {
        return;
    }
    QST_LOG_INFO("The service takes the session again");
    clear();
}

std::optional<SessionAccount> SessionState::account() const
{
    return preferences_.get<SessionAccount>(PreferenceKey::signedInAccount);
}

void SessionState::setAccount(SessionAccount account)
{
    preferences_.set(account, PreferenceKey::signedInAccount);
}

} // namespace qst
