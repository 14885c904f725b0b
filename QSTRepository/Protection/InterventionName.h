#pragma once

#include "QSTShared/Json.h"

namespace qst {

// The kind of an intervention: how a custom rule answers the user when it fires.
enum class InterventionName { blankScreen, inspireQuote, exercise, openAppOrWebsite, showPicture, callOrMessage };

template <> struct JsonEnumTraits<InterventionName> {
    static constexpr std::string_view name = "InterventionName";
    static constexpr std::array cases { std::pair { InterventionName::blankScreen, std::string_view("blankScreen") },
        std::pair { InterventionName::inspireQuote, std::string_view("inspireQuote") },
        std::pair { InterventionName::exercise, std::string_view("exercise") },
        std::pair { InterventionName::openAppOrWebsite, std::string_view("openAppOrWebsite") },
        std::pair { InterventionName::showPicture, std::string_view("showPicture") },
        std::pair { InterventionName::callOrMessage, std::string_view("callOrMessage") } };
};

} // namespace qst
