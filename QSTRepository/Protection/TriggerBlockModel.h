#pragma once

#include "QSTRepository/Protection/OpenedAppModel.h"
#include "QSTRepository/Protection/SituationEnum.h"
#include "QSTRepository/Protection/TimeframeEnum.h"
#include "QSTRepository/Protection/TriggerTimeInterval.h"
#include "QSTRepository/Protection/TriggerWrapperModel.h"
#include "QSTShared/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qst {

// One custom rule on applications and websites, as the service stores it.
//
// Reading is strict except for three fields that the service does not always fill well: a
// malformed "howLong" reads as 0, and a malformed "openedApp" or "timeIntervals" (any element
// included) reads as absent; none of them fails the rule.
struct TriggerBlockModel {
    TriggerBlockModel() = default;
    // An absent howLong is stored as 0.
    TriggerBlockModel(std::string id, TriggerWrapperModel trigger, std::optional<std::string> triggerId,
        std::optional<std::string> triggerBlockId, std::optional<std::int64_t> howLong, SituationEnum situation,
        TimeframeEnum timeframe, std::optional<OpenedAppModel> openedApp,
        std::optional<std::vector<TriggerTimeInterval>> timeIntervals);

    std::string id;
    TriggerWrapperModel trigger;
    std::optional<std::string> triggerId;
    std::optional<std::string> triggerBlockId;
    std::int64_t howLong = 0; // minutes
    SituationEnum situation = SituationEnum::openApps;
    TimeframeEnum timeframe = TimeframeEnum::anytime;
    std::optional<OpenedAppModel> openedApp;
    std::optional<std::vector<TriggerTimeInterval>> timeIntervals; // only the first window is used

    // The start and end of the first window as a time of day in UTC ("09:05PM"), or "N/A" when
    // there is no window or its time does not read.
    std::string startTimeText() const;
    std::string endTimeText() const;

    // "1 minute", "45 minutes", "1 hour", "2 hours"; whole hours (0 included) read in hours.
    static std::string durationText(std::int64_t minutes);

    // The line shown under the rule's title, e.g. "After 3 times (09:00AM - 05:00PM)"; empty for
    // a too-many-openings rule without its limit.
    std::string summaryText() const;

    bool operator==(const TriggerBlockModel&) const = default;
};

void from_json(const Json& json, TriggerBlockModel& value);
void to_json(Json& json, const TriggerBlockModel& value);

} // namespace qst
