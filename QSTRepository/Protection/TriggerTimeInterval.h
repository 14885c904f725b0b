#pragma once

#include "QSTShared/Json.h"

#include <QDateTime>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qst {

// One day-and-time window of a rule. The two times are the service's date-time texts; only their
// time of day, read in UTC, matters: a window stored as 09:00Z means nine o'clock on the user's
// own clock.
struct TriggerTimeInterval {
    std::vector<std::string> days; // English weekday names, matched without regard to case
    std::string startingAtTime;
    std::string untilTime;

    // 1 for "sunday" up to 7 for "saturday", after lower-casing; no value for any other text
    // (no trimming, no abbreviations).
    static std::optional<int> weekdayNumber(std::string_view dayName);

    // The moments that startingAtTime and untilTime name, or no value when the text is not a
    // date-time with milliseconds and a zone ("Z" or an offset such as "+02:00").
    std::optional<QDateTime> startDate() const;
    std::optional<QDateTime> endDate() const;

    bool operator==(const TriggerTimeInterval&) const = default;
};

void from_json(const Json& json, TriggerTimeInterval& value);
void to_json(Json& json, const TriggerTimeInterval& value);

} // namespace qst
