#pragma once

#include "QSTShared/Json.h"

namespace qst {

// What a restrict request concerns; travels as the case name.
enum class RestrictMeType {
    userTriggerBlock,
    customTriggerWords,
    accountabilityPartner,
    primaryPartner,
    restrictMe,
    safeWall,
    exclude,
    timeRequest,
};

template <> struct JsonEnumTraits<RestrictMeType> {
    static constexpr std::string_view name = "RestrictMeType";
    static constexpr std::array cases {
        std::pair { RestrictMeType::userTriggerBlock, std::string_view("userTriggerBlock") },
        std::pair { RestrictMeType::customTriggerWords, std::string_view("customTriggerWords") },
        std::pair { RestrictMeType::accountabilityPartner, std::string_view("accountabilityPartner") },
        std::pair { RestrictMeType::primaryPartner, std::string_view("primaryPartner") },
        std::pair { RestrictMeType::restrictMe, std::string_view("restrictMe") },
        std::pair { RestrictMeType::safeWall, std::string_view("safeWall") },
        std::pair { RestrictMeType::exclude, std::string_view("exclude") },
        std::pair { RestrictMeType::timeRequest, std::string_view("timeRequest") },
    };
};

} // namespace qst
