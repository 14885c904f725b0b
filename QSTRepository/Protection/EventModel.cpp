#include "QSTRepository/Protection/EventModel.h"

#include <charconv>
#include <chrono>
#include <cmath>

namespace qst {

namespace {

// Seconds since 1970 with their fraction, as near the moment as a double can be.
double secondsSince1970(Clock::TimePoint moment)
{
    const auto sinceEpoch = moment.time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    const auto fraction = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds);
    return static_cast<double>(seconds.count()) + static_cast<double>(fraction.count()) / 1e9;
}

} // namespace

EventModel EventModel::make(std::int64_t type, std::string description, const Clock& clock)
{
    EventModel event;
    event.application = std::string(kApplication);
    event.type = type;
    event.time = secondsText(secondsSince1970(clock.now()));
    event.description = std::move(description);
    event.address = std::string();
    return event;
}

EventModel EventModel::logIn(const Clock& clock)
{
    return make(kLogInType, "log in", clock);
}

EventModel EventModel::logOut(const Clock& clock)
{
    return make(kLogOutType, "log out", clock);
}

std::string EventModel::secondsText(double seconds)
{
    if (!std::isfinite(seconds)) {
        return "0.0";
    }
    // Fixed notation without a precision gives the shortest text that reads back exactly.
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), seconds, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text;
}

void from_json(const Json& json, EventModel& value)
{
    value.application = required<std::string>(json, "application");
    value.type = required<std::int64_t>(json, "type");
    value.time = required<std::string>(json, "time");
    value.description = required<std::string>(json, "description");
    value.address = required<std::string>(json, "address");
}

void to_json(Json& json, const EventModel& value)
{
    json = JsonWriter()
               .put("application", value.application)
               .put("type", value.type)
               .put("time", value.time)
               .put("description", value.description)
               .put("address", value.address)
               .take();
}

} // namespace qst
