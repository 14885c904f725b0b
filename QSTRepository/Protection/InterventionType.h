#pragma once

#include "QSTShared/Json.h"

namespace qst {

// Tells an intervention the user made from one of the service's own. The second case travels as
// "default", which C++ keeps as a keyword.
enum class InterventionType { custom, default_ };

template <> struct JsonEnumTraits<InterventionType> {
    static constexpr std::string_view name = "InterventionType";
    static constexpr std::array cases { std::pair { InterventionType::custom, std::string_view("custom") },
        std::pair { InterventionType::default_, std::string_view("default") } };
};

} // namespace qst
