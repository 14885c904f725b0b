#pragma once

#include "QSTShared/Json.h"

#include <optional>
#include <string_view>

namespace qst {

// The onboarding steps, as the texts the service keeps in the user's "isOnBoardingDone". The text
// is "OnboardingProgress." + the case name, except `setup`, which travels as
// "OnboardingProgress.review". "OnboardingProgress.home" means onboarding is complete.
enum class OnboardingProgress {
    sign_up,
    change,
    howCanWeHelp,
    why_statement,
    permissions,
    add_partner,
    journey_type,
    alerts,
    dating_apps,
    social_media,
    known_triggers2,
    emotions,
    other,
    setup,
    home,
};

template <> struct JsonEnumTraits<OnboardingProgress> {
    static constexpr std::string_view name = "OnboardingProgress";
    static constexpr std::array cases {
        std::pair { OnboardingProgress::sign_up, std::string_view("OnboardingProgress.sign_up") },
        std::pair { OnboardingProgress::change, std::string_view("OnboardingProgress.change") },
        std::pair { OnboardingProgress::howCanWeHelp, std::string_view("OnboardingProgress.howCanWeHelp") },
        std::pair { OnboardingProgress::why_statement, std::string_view("OnboardingProgress.why_statement") },
        std::pair { OnboardingProgress::permissions, std::string_view("OnboardingProgress.permissions") },
        std::pair { OnboardingProgress::add_partner, std::string_view("OnboardingProgress.add_partner") },
        std::pair { OnboardingProgress::journey_type, std::string_view("OnboardingProgress.journey_type") },
        std::pair { OnboardingProgress::alerts, std::string_view("OnboardingProgress.alerts") },
        std::pair { OnboardingProgress::dating_apps, std::string_view("OnboardingProgress.dating_apps") },
        std::pair { OnboardingProgress::social_media, std::string_view("OnboardingProgress.social_media") },
        std::pair { OnboardingProgress::known_triggers2, std::string_view("OnboardingProgress.known_triggers2") },
        std::pair { OnboardingProgress::emotions, std::string_view("OnboardingProgress.emotions") },
        std::pair { OnboardingProgress::other, std::string_view("OnboardingProgress.other") },
        std::pair { OnboardingProgress::setup, std::string_view("OnboardingProgress.review") },
        std::pair { OnboardingProgress::home, std::string_view("OnboardingProgress.home") },
    };
};

inline std::string_view rawValue(OnboardingProgress value)
{
    return enumText(value);
}

// The step whose text is exactly `text`; no value for any other text.
inline std::optional<OnboardingProgress> onboardingProgressFromRawValue(std::string_view text)
{
    return enumFromText<OnboardingProgress>(text);
}

} // namespace qst
