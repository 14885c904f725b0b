#include "QSTRepository/Protection/TriggerBlockModel.h"

#include <cstdio>

namespace qst {

namespace {

// The value under a key when it reads as T; no value when the key is missing, null or malformed.
template <typename T> std::optional<T> lenient(const Json& json, std::string_view key)
{
    try {
        return optional<T>(json, key);
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
}

// A moment's time of day in UTC on the 12-hour clock: "09:05PM", "12:30AM".
std::string clockText(const QDateTime& moment)
{
    const QTime time = moment.toUTC().time();
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d%s", hour, time.minute(), time.hour() < 12 ? "AM" : "PM");
    return text;
}

std::string windowTimeText(const TriggerBlockModel& rule, bool start)
{
    if (!rule.timeIntervals || rule.timeIntervals->empty()) {
        return "N/A";
    }
    const TriggerTimeInterval& window = rule.timeIntervals->front();
    const auto moment = start ? window.startDate() : window.endDate();
    return moment ? clockText(*moment) : "N/A";
}

} // namespace

TriggerBlockModel::TriggerBlockModel(std::string id, TriggerWrapperModel trigger, std::optional<std::string> triggerId,
    std::optional<std::string> triggerBlockId, std::optional<std::int64_t> howLong, SituationEnum situation,
    TimeframeEnum timeframe, std::optional<OpenedAppModel> openedApp,
    std::optional<std::vector<TriggerTimeInterval>> timeIntervals)
    : id(std::move(id)),
      trigger(std::move(trigger)),
      triggerId(std::move(triggerId)),
      triggerBlockId(std::move(triggerBlockId)),
      howLong(howLong.value_or(0)),
      situation(situation),
      timeframe(timeframe),
      openedApp(std::move(openedApp)),
      timeIntervals(std::move(timeIntervals))
{
}

std::string TriggerBlockModel::startTimeText() const
{
    return windowTimeText(*this, true);
}

std::string TriggerBlockModel::endTimeText() const
{
    return windowTimeText(*this, false);
}

std::string TriggerBlockModel::durationText(std::int64_t minutes)
{
    if (minutes % 60 != 0) {
        return std::to_string(minutes) + " minute" + (minutes == 1 ? "" : "s");
    }
    const std::int64_t hours = minutes / 60;
    return std::to_string(hours) + " hour" + (hours == 1 ? "" : "s");
}

std::string TriggerBlockModel::summaryText() const
{
    const bool allDay = timeframe == TimeframeEnum::anytime;
    switch (situation) {
    case SituationEnum::openApps:
        if (allDay) {
            return "All day";
        }
        return "Between " + startTimeText() + " to " + endTimeText();
    case SituationEnum::inAppsTooLong:
        if (allDay) {
            return "After " + durationText(howLong) + " a day";
        }
        return "After " + durationText(howLong) + " (" + startTimeText() + " - " + endTimeText() + ")";
    case SituationEnum::openAppTooManyTimes: {
        if (!openedApp) {
            return "";
        }
        const std::int64_t limit = openedApp->maxAttempts;
        const std::string count = std::to_string(limit) + (limit >= 2 ? " times" : " time");
        if (allDay) {
            return "After " + count + " a day";
        }
        return "After " + count + " (" + startTimeText() + " - " + endTimeText() + ")";
    }
    }
    return "";
}

void from_json(const Json& json, TriggerBlockModel& value)
{
    value.id = required<std::string>(json, "_id");
    value.trigger = required<TriggerWrapperModel>(json, "trigger");
    value.triggerId = optional<std::string>(json, "triggerId");
    value.triggerBlockId = optional<std::string>(json, "triggerBlockId");
    value.howLong = lenient<std::int64_t>(json, "howLong").value_or(0);
    value.situation = required<SituationEnum>(json, "situation");
    value.timeframe = required<TimeframeEnum>(json, "timeframe");
    value.openedApp = lenient<OpenedAppModel>(json, "openedApp");
    value.timeIntervals = lenient<std::vector<TriggerTimeInterval>>(json, "timeIntervals");
}

void to_json(Json& json, const TriggerBlockModel& value)
{
    json = JsonWriter()
               .put("_id", value.id)
               .put("trigger", value.trigger)
               .put("triggerId", value.triggerId)
               .put("triggerBlockId", value.triggerBlockId)
               .put("howLong", value.howLong)
               .put("situation", value.situation)
               .put("timeframe", value.timeframe)
               .put("openedApp", value.openedApp)
               .put("timeIntervals", value.timeIntervals)
               .take();
}

} // namespace qst
