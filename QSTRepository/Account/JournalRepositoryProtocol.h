#pragma once

#include "QSTRepository/Account/IncidentEntryModel.h"
#include "QSTRepository/Account/JournalEntryModel.h"

#include <QCoro/QCoroTask>

#include <string>
#include <vector>

namespace qst {

// The journal as the rest of the system sees it.
class JournalRepositoryProtocol {
public:
    virtual ~JournalRepositoryProtocol() = default;

    virtual QCoro::Task<void> createJournalEntry(JournalEntryModel entry) = 0;
    virtual QCoro::Task<void> createIncidentEntry(IncidentEntryModel entry) = 0;
    virtual QCoro::Task<JournalEntryModel> editJournalEntry(std::string id, std::string journal) = 0;
    virtual QCoro::Task<std::vector<JournalEntryModel>> fetchJournalEntries() = 0;
    virtual QCoro::Task<std::vector<IncidentEntryModel>> fetchIncidentEntries() = 0;
    // Whether a journal entry dated today exists; false when the list cannot be fetched. Never fails.
    virtual QCoro::Task<bool> todayJournalEntry() = 0;
};

} // namespace qst
