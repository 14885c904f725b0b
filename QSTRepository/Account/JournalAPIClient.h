#pragma once

#include "QSTNetwork/NetworkClientProtocol.h"
#include "QSTRepository/Account/JournalAPIClientProtocol.h"

namespace qst {

// The HTTP client of the journal: every request authorised and with the device id header, no
// retry. Entries are read with the service's own dates.
class JournalAPIClient final : public JournalAPIClientProtocol {
public:
    explicit JournalAPIClient(NetworkClientProtocol& client);

    // POST "/journal-entity" with the entry.
    QCoro::Task<void> createJournalEntry(JournalEntryModel entry) override;
    // POST "/incident-entity" with the entry.
    QCoro::Task<void> createIncidentEntry(IncidentEntryModel entry) override;
    // POST "/journal-entity/edit" {_id, journal}; the entry the service answers.
    QCoro::Task<JournalEntryModel> editJournalEntry(std::string id, std::string journal) override;
    // GET "/journal-entity".
    QCoro::Task<std::vector<JournalEntryModel>> fetchJournalEntries() override;
    // GET "/incident-entity".
    QCoro::Task<std::vector<IncidentEntryModel>> fetchIncidentEntries() override;

private:
    NetworkClientProtocol& client_;
};

} // namespace qst
