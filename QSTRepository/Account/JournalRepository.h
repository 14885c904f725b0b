#pragma once

#include "QSTNetwork/NetworkClientProtocol.h"
#include "QSTRepository/Account/JournalAPIClientProtocol.h"
#include "QSTRepository/Account/JournalRepositoryProtocol.h"
#include "QSTShared/Clock.h"

#include <memory>

namespace qst {

// Forwards to the journal client and adds the check for today's entry, which reads "today" in
// the user's current calendar and time zone.
class JournalRepository final : public JournalRepositoryProtocol {
public:
    // A repository over a journal client of its own on `network`.
    explicit JournalRepository(NetworkClientProtocol& network, const Clock& clock = Clock::system());
    JournalRepository(std::unique_ptr<JournalAPIClientProtocol> client, const Clock& clock = Clock::system());

    QCoro::Task<void> createJournalEntry(JournalEntryModel entry) override;
    QCoro::Task<void> createIncidentEntry(IncidentEntryModel entry) override;
    QCoro::Task<JournalEntryModel> editJournalEntry(std::string id, std::string journal) override;
    QCoro::Task<std::vector<JournalEntryModel>> fetchJournalEntries() override;
    QCoro::Task<std::vector<IncidentEntryModel>> fetchIncidentEntries() override;
    // Entries without a date never count as today's.
    QCoro::Task<bool> todayJournalEntry() override;

private:
    std::unique_ptr<JournalAPIClientProtocol> client_;
    const Clock& clock_;
};

} // namespace qst
