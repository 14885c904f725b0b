#pragma once

#include "QSTRepository/Account/HowCanWeHelp.h"
#include "QSTRepository/Account/JSONAny.h"
#include "QSTShared/Clock.h"
#include "QSTShared/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qst {

// The signed-in account as the service keeps it, with the onboarding progress and the answers to
// the onboarding questions.
//
// Reading rewrites the onboarding text: older step texts ("change", "setup"...) become their
// current form, and eight later steps become "OnboardingProgress.howCanWeHelp" (see
// currentOnboardingText). "created" stays as received; createdDate is its parsed form, absent when
// it does not have the service's exact date-time shape.
struct User {
    User() = default;
    // Every field but createdDate, which is derived from `created` as reading derives it.
    User(std::optional<std::int64_t> v, std::string id, std::string created,
        std::optional<std::vector<std::string>> devices, std::string email, std::vector<JSONAny> emotions,
        std::string firstName, std::string isOnBoardingDone, std::string journey,
        std::optional<HowCanWeHelp> howCanWeHelp, std::vector<JSONAny> knownTriggers2, std::string lastName,
        std::string monitoringStatus, std::vector<JSONAny> otherTriggers, bool rapidUninstalled, std::string timeZone,
        std::optional<std::vector<std::string>> whatToChange, std::string why);

    std::optional<std::int64_t> v; // "__v"
    std::string id; // "_id": never empty; letters, digits, "-" and "_" (else the decode fails)
    std::string created;
    std::optional<std::vector<std::string>> devices; // lenient: anything but a list of texts is none
    std::string email;
    std::vector<JSONAny> emotions;
    std::string firstName;
    std::string isOnBoardingDone; // an OnboardingProgress text, not a Boolean
    std::string journey;
    std::optional<HowCanWeHelp> howCanWeHelp;
    std::vector<JSONAny> knownTriggers2;
    std::string lastName;
    std::string monitoringStatus;
    std::vector<JSONAny> otherTriggers;
    bool rapidUninstalled = false;
    std::string timeZone;
    std::optional<std::vector<std::string>> whatToChange;
    std::string why;
    std::optional<Clock::TimePoint> createdDate; // not coded

    // First and last name joined by one blank, as they are.
    std::string fullName() const;

    // The onboarding text that a stored one stands for today.
    static std::string currentOnboardingText(const std::string& stored);
};

void from_json(const Json& json, User& value);
void to_json(Json& json, const User& value);

} // namespace qst
