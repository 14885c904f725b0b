#pragma once

#include "QSTShared/Clock.h"
#include "QSTShared/Json.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qst {

// A service-status event: the user signed in or out. Every key equals its field name and is
// always written.
struct EventModel {
    static constexpr std::int64_t kLogInType = 1000000002;
    static constexpr std::int64_t kLogOutType = 1000000003;
    static constexpr std::string_view kApplication = "QUELLSTAY";

    std::string application;
    std::int64_t type = 0;
    // The moment of the event as seconds since 1970: the shortest decimal text that reads back to
    // the same double, in plain notation, with at least one digit after the point ("1700000000.0").
    std::string time;
    std::string description;
    std::string address;

    // An event of this product with the given code and description, at the clock's current time.
    static EventModel make(std::int64_t type, std::string description, const Clock& clock = Clock::system());
    static EventModel logIn(const Clock& clock = Clock::system());
    static EventModel logOut(const Clock& clock = Clock::system());

    // The text of `seconds` as `time` holds it.
    static std::string secondsText(double seconds);
};

void from_json(const Json& json, EventModel& value);
void to_json(Json& json, const EventModel& value);

} // namespace qst
