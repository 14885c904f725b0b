#pragma once

#include "QSTShared/Clock.h"
#include "QSTShared/Json.h"

#include <optional>
#include <string>
#include <vector>

namespace qst {

// One incident entry. "time" is read and written as a journal entry's "date" is: the service's
// moment is kept, and an unreadable text leaves the entry without a time.
struct IncidentEntryModel {
    std::optional<std::string> id; // "_id"
    std::optional<Clock::TimePoint> time;
    std::optional<std::vector<std::string>> triggers;
    std::optional<bool> registrationForAPartner;
    std::optional<std::string> reflection;
};

void from_json(const Json& json, IncidentEntryModel& value);
void to_json(Json& json, const IncidentEntryModel& value);

} // namespace qst
