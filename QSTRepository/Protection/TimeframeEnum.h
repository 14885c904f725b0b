#pragma once

#include "QSTShared/Json.h"

namespace qst {

// Whether a rule applies at all times or only inside its time windows.
enum class TimeframeEnum { anytime, duringCertainTime };

template <> struct JsonEnumTraits<TimeframeEnum> {
    static constexpr std::string_view name = "TimeframeEnum";
    static constexpr std::array cases { std::pair { TimeframeEnum::anytime, std::string_view("anytime") },
        std::pair { TimeframeEnum::duringCertainTime, std::string_view("duringCertainTime") } };
};

} // namespace qst
