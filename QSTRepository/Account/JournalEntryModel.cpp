#include "QSTRepository/Account/JournalEntryModel.h"

#include "QSTShared/Date.h"
#include "QSTShared/Log.h"
#include "QSTShared/QSTDateFormatters.h"

namespace qst {

std::optional<Clock::TimePoint> readJournalDate(const Json& json, std::string_view key)
{
    const auto text = optional<std::string>(json, key);
    if (!text) {
        return std::nullopt;
    }
    if (const auto moment = QSTDateFormatters::utc().date(*text)) {
        return toTimePoint(*moment);
    }
    QST_LOG_WARNING("Journal: unreadable \"{}\" text \"{}\", entry kept without it", key, *text);
    return std::nullopt;
}

std::optional<std::string> journalDateText(const std::optional<Clock::TimePoint>& moment)
{
    if (!moment) {
        return std::nullopt;
    }
    return QSTDateFormatters::utc().string(toDateTime(*moment));
}

void from_json(const Json& json, JournalEntryModel& value)
{
    value.id = optional<std::string>(json, "_id");
    value.date = readJournalDate(json, "date");
    value.howWasToday = optional<std::vector<std::string>>(json, "howWasToday");
    value.howChallenging = optional<std::string>(json, "howChallenging");
    value.journal = optional<std::string>(json, "journal");
}

void to_json(Json& json, const JournalEntryModel& value)
{
    json = JsonWriter()
               .put("_id", value.id)
               .put("date", journalDateText(value.date))
               .put("howWasToday", value.howWasToday)
               .put("howChallenging", value.howChallenging)
               .put("journal", value.journal)
               .take();
}

} // namespace qst
