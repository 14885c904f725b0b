#pragma once

#include "QSTShared/Json.h"

#include <optional>
#include <string_view>

namespace qst {

// The older onboarding step texts, without the "OnboardingProgress." prefix (but for `home`).
// The user decoder turns them into their current form.
enum class OnboardingProgressDeprecated { change, howCanWeHelp, why_statement, add_partner, setup, home };

template <> struct JsonEnumTraits<OnboardingProgressDeprecated> {
    static constexpr std::string_view name = "OnboardingProgressDeprecated";
    static constexpr std::array cases {
        std::pair { OnboardingProgressDeprecated::change, std::string_view("change") },
        std::pair { OnboardingProgressDeprecated::howCanWeHelp, std::string_view("howCanWeHelp") },
        std::pair { OnboardingProgressDeprecated::why_statement, std::string_view("why_statement") },
        std::pair { OnboardingProgressDeprecated::add_partner, std::string_view("add_partner") },
        std::pair { OnboardingProgressDeprecated::setup, std::string_view("setup") },
        std::pair { OnboardingProgressDeprecated::home, std::string_view("OnboardingProgress.home") },
    };
};

inline std::string_view rawValue(OnboardingProgressDeprecated value)
{
    return enumText(value);
}

inline std::optional<OnboardingProgressDeprecated> onboardingProgressDeprecatedFromRawValue(std::string_view text)
{
    return enumFromText<OnboardingProgressDeprecated>(text);
}

} // namespace qst
