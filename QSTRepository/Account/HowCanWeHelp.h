#pragma once

#include "QSTShared/Json.h"

#include <optional>
#include <string_view>

namespace qst {

// The person's answer to the onboarding question how the product should help; travels as the
// case name.
enum class HowCanWeHelp { blockingAndFiltering, monitoring, both };

template <> struct JsonEnumTraits<HowCanWeHelp> {
    static constexpr std::string_view name = "HowCanWeHelp";
    static constexpr std::array cases {
        std::pair { HowCanWeHelp::blockingAndFiltering, std::string_view("blockingAndFiltering") },
        std::pair { HowCanWeHelp::monitoring, std::string_view("monitoring") },
        std::pair { HowCanWeHelp::both, std::string_view("both") },
    };
};

inline std::string_view rawValue(HowCanWeHelp value)
{
    return enumText(value);
}

inline std::optional<HowCanWeHelp> howCanWeHelpFromRawValue(std::string_view text)
{
    return enumFromText<HowCanWeHelp>(text);
}

} // namespace qst
