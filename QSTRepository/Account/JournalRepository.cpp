#include "QSTRepository/Account/JournalRepository.h"

#include "QSTRepository/Account/JournalAPIClient.h"
#include "QSTShared/Date.h"

namespace qst {

JournalRepository::JournalRepository(NetworkClientProtocol& network, const Clock& clock)
    : JournalRepository(std::make_unique<JournalAPIClient>(network), clock)
{
}

JournalRepository::JournalRepository(std::unique_ptr<JournalAPIClientProtocol> client, const Clock& clock)
    : client_(std::move(client)), clock_(clock)
{
}

QCoro::Task<void> JournalRepository::createJournalEntry(JournalEntryModel entry)
{
    return client_->createJournalEntry(std::move(entry));
}

QCoro::Task<void> JournalRepository::createIncidentEntry(IncidentEntryModel entry)
{
    return client_->createIncidentEntry(std::move(entry));
}

QCoro::Task<JournalEntryModel> JournalRepository::editJournalEntry(std::string id, std::string journal)
{
    return client_->editJournalEntry(std::move(id), std::move(journal));
}

QCoro::Task<std::vector<JournalEntryModel>> JournalRepository::fetchJournalEntries()
{
    return client_->fetchJournalEntries();
}

QCoro::Task<std::vector<IncidentEntryModel>> JournalRepository::fetchIncidentEntries()
{
    return client_->fetchIncidentEntries();
}

QCoro::Task<bool> JournalRepository::todayJournalEntry()
{
    std::vector<JournalEntryModel> entries;
    try {
        entries = co_await client_->fetchJournalEntries();
    } catch (const std::exception&) {
        // A list that cannot be fetched counts as empty.
        entries.clear();
    }
    const QDateTime now = toDateTime(clock_.now());
    for (const auto& entry : entries) {
        if (entry.date && isSameDay(toDateTime(*entry.date), now)) {
            co_return true;
        }
    }
    co_return false;
}

} // namespace qst
