#include "QSTRepository/Account/JournalAPIClient.h"

#include "QSTNetwork/EndpointUrl.h"
#include "QSTRepository/Account/JournalURLs.h"

namespace qst {

JournalAPIClient::JournalAPIClient(NetworkClientProtocol& client) : client_(client)
{
}

QCoro::Task<void> JournalAPIClient::createJournalEntry(JournalEntryModel entry)
{
    const QUrl url = requireEndpointUrl(JournalURLs::journalEntries());
    const Json body = encodeJson(entry);
    co_await client_.post(url, body, true, true);
}

QCoro::Task<void> JournalAPIClient::createIncidentEntry(IncidentEntryModel entry)
{
    const QUrl url = requireEndpointUrl(JournalURLs::incidentEntries());
    const Json body = encodeJson(entry);
    co_await client_.post(url, body, true, true);
}

QCoro::Task<JournalEntryModel> JournalAPIClient::editJournalEntry(std::string id, std::string journal)
{
    const QUrl url = requireEndpointUrl(JournalURLs::journalEntryEdit());
    const Json body = JsonWriter().put("_id", id).put("journal", journal).take();
    const QByteArray answer = co_await client_.post(url, body, true, true);
    co_return decodeJson<JournalEntryModel>(answer);
}

QCoro::Task<std::vector<JournalEntryModel>> JournalAPIClient::fetchJournalEntries()
{
    const QUrl url = requireEndpointUrl(JournalURLs::journalEntries());
    const QByteArray answer = co_await client_.get(url, true, true);
    co_return decodeJson<std::vector<JournalEntryModel>>(answer);
}

QCoro::Task<std::vector<IncidentEntryModel>> JournalAPIClient::fetchIncidentEntries()
{
    const QUrl url = requireEndpointUrl(JournalURLs::incidentEntries());
    const QByteArray answer = co_await client_.get(url, true, true);
    co_return decodeJson<std::vector<IncidentEntryModel>>(answer);
}

} // namespace qst
