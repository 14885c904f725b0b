#pragma once

#include "QSTShared/Json.h"

namespace qst {

// When a rule acts: on every opening, after more than howLong minutes in use, or after too many
// openings (the limit is in openedApp).
enum class SituationEnum { openApps, inAppsTooLong, openAppTooManyTimes };

template <> struct JsonEnumTraits<SituationEnum> {
    static constexpr std::string_view name = "SituationEnum";
    static constexpr std::array cases { std::pair { SituationEnum::openApps, std::string_view("openApps") },
        std::pair { SituationEnum::inAppsTooLong, std::string_view("inAppsTooLong") },
        std::pair { SituationEnum::openAppTooManyTimes, std::string_view("openAppTooManyTimes") } };
};

} // namespace qst
