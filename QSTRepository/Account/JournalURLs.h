#pragma once

#include <string>

namespace qst {

// Endpoints of the journal, each made once, on first read.
struct JournalURLs {
    static std::string journalEntries(); // "/journal-entity"
    static std::string journalEntryEdit(); // "/journal-entity/edit"
    static std::string incidentEntries(); // "/incident-entity"
};

} // namespace qst
