#pragma once

#include "QSTShared/Clock.h"
#include "QSTShared/Json.h"

#include <optional>
#include <string>
#include <vector>

namespace qst {

// One daily journal entry. "date" travels as the service's date-time text
// ("2024-03-05T10:20:30.123Z"). Reading keeps the service's date: when the text is missing, null
// or of another shape the entry has no date (it is never given the current time in its place);
// a value that is no text fails the entry.
struct JournalEntryModel {
    std::optional<std::string> id; // "_id"
    std::optional<Clock::TimePoint> date;
    std::optional<std::vector<std::string>> howWasToday;
    std::optional<std::string> howChallenging;
    std::optional<std::string> journal;
};

void from_json(const Json& json, JournalEntryModel& value);
void to_json(Json& json, const JournalEntryModel& value);

// The moment of a journal or incident date text; absent when the key is missing or null or the
// text does not have the service's shape. Fails when the value is no text.
std::optional<Clock::TimePoint> readJournalDate(const Json& json, std::string_view key);
std::optional<std::string> journalDateText(const std::optional<Clock::TimePoint>& moment);

} // namespace qst
