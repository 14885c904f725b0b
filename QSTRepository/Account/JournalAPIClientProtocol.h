#pragma once

#include "QSTRepository/Account/IncidentEntryModel.h"
#include "QSTRepository/Account/JournalEntryModel.h"

#include <QCoro/QCoroTask>

#include <string>
#include <vector>

namespace qst {

// The service's endpoints of the journal and incident entries.
class JournalAPIClientProtocol {
public:
    virtual ~JournalAPIClientProtocol() = default;

    virtual QCoro::Task<void> createJournalEntry(JournalEntryModel entry) = 0;
    virtual QCoro::Task<void> createIncidentEntry(IncidentEntryModel entry) = 0;
    virtual QCoro::Task<JournalEntryModel> editJournalEntry(std::string id, std::string journal) = 0;
    virtual QCoro::Task<std::vector<JournalEntryModel>> fetchJournalEntries() = 0;
    virtual QCoro::Task<std::vector<IncidentEntryModel>> fetchIncidentEntries() = 0;
};

} // namespace qst
