#include "QSTRepository/Account/JournalURLs.h"

#include "QSTNetwork/LazyURL.h"

namespace qst {

std::string JournalURLs::journalEntries()
{
    static const LazyURL entry("/journal-entity");
    return entry.text();
}

std::string JournalURLs::journalEntryEdit()
{
    static const LazyURL entry("/journal-entity/edit");
    return entry.text();
}

std::string JournalURLs::incidentEntries()
{
    static const LazyURL entry("/incident-entity");
    return entry.text();
}

} // namespace qst
