#include "QSTRepository/Account/User.h"

#include "QSTRepository/Account/LenientJson.h"
#include "QSTShared/Date.h"
#include "QSTShared/QSTDateFormatters.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qst {

namespace {

std::optional<Clock::TimePoint> parsedCreated(const std::string& created)
{
    if (const auto moment = QSTDateFormatters::utc().date(created)) {
        return toTimePoint(*moment);
    }
    return std::nullopt;
}

// Whether `id` can name an account: the service's record ids are words of letters and digits
// (24 hexadecimal digits), with "-" and "_" allowed. An empty or otherwise shaped id names none,
// and a record that carries one is not the user's.
bool namesAnAccount(const std::string& id)
{
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

} // namespace

User::User(std::optional<std::int64_t> v, std::string id, std::string created,
    std::optional<std::vector<std::string>> devices, std::string email, std::vector<JSONAny> emotions,
    std::string firstName, std::string isOnBoardingDone, std::string journey, std::optional<HowCanWeHelp> howCanWeHelp,
    std::vector<JSONAny> knownTriggers2, std::string lastName, std::string monitoringStatus,
    std::vector<JSONAny> otherTriggers, bool rapidUninstalled, std::string timeZone,
    std::optional<std::vector<std::string>> whatToChange, std::string why)
    : v(v),
      id(std::move(id)),
      created(std::move(created)),
      devices(std::move(devices)),
      email(std::move(email)),
      emotions(std::move(emotions)),
      firstName(std::move(firstName)),
      isOnBoardingDone(std::move(isOnBoardingDone)),
      journey(std::move(journey)),
      howCanWeHelp(howCanWeHelp),
      knownTriggers2(std::move(knownTriggers2)),
      lastName(std::move(lastName)),
      monitoringStatus(std::move(monitoringStatus)),
      otherTriggers(std::move(otherTriggers)),
      rapidUninstalled(rapidUninstalled),
      timeZone(std::move(timeZone)),
      whatToChange(std::move(whatToChange)),
      why(std::move(why)),
      createdDate(parsedCreated(this->created))
{
}

std::string User::fullName() const
{
    return firstName + " " + lastName;
}

std::string User::currentOnboardingText(const std::string& stored)
{
    static constexpr std::string_view kPrefix = "OnboardingProgress";
    if (stored.starts_with(kPrefix)) {
        // Steps the onboarding no longer shows on their own: the person goes on at howCanWeHelp.
        static constexpr std::array<std::string_view, 8> kFolded { "OnboardingProgress.permissions",
            "OnboardingProgress.journey_type", "OnboardingProgress.alerts", "OnboardingProgress.dating_apps",
            "OnboardingProgress.social_media", "OnboardingProgress.known_triggers2", "OnboardingProgress.emotions",
            "OnboardingProgress.other" };
        for (const auto folded : kFolded) {
            if (stored == folded) {
                return "OnboardingProgress.howCanWeHelp";
            }
        }
        return stored;
    }
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kOlder {
        std::pair { std::string_view("change"), std::string_view("OnboardingProgress.change") },
        std::pair { std::string_view("howCanWeHelp"), std::string_view("OnboardingProgress.howCanWeHelp") },
        std::pair { std::string_view("why_statement"), std::string_view("OnboardingProgress.why_statement") },
        std::pair { std::string_view("add_partner"), std::string_view("OnboardingProgress.add_partner") },
        std::pair { std::string_view("setup"), std::string_view("OnboardingProgress.review") },
    };
    for (const auto& [older, current] : kOlder) {
        if (stored == older) {
            return std::string(current);
        }
    }
    return stored;
}

void from_json(const Json& json, User& value)
{
    value.v = optional<std::int64_t>(json, "__v");
    value.id = required<std::string>(json, "_id");
    if (!namesAnAccount(value.id)) {
        throw JsonDecodeError("_id", "not an account's id");
    }
    value.created = required<std::string>(json, "created");
    value.createdDate = parsedCreated(value.created);
    value.devices = lenientOptional<std::vector<std::string>>(json, "devices");
    value.email = required<std::string>(json, "email");
    value.emotions = requiredJSONAnyList(json, "emotions");
    value.firstName = required<std::string>(json, "firstName");
    value.howCanWeHelp = optional<HowCanWeHelp>(json, "howCanWeHelp");
    value.isOnBoardingDone = User::currentOnboardingText(required<std::string>(json, "isOnBoardingDone"));
    value.journey = required<std::string>(json, "journey");
    value.knownTriggers2 = requiredJSONAnyList(json, "knownTriggers2");
    value.lastName = required<std::string>(json, "lastName");
    value.monitoringStatus = required<std::string>(json, "monitoringStatus");
    value.otherTriggers = requiredJSONAnyList(json, "otherTriggers");
    value.rapidUninstalled = required<bool>(json, "rapidUninstalled");
    value.timeZone = required<std::string>(json, "timeZone");
    value.whatToChange = optional<std::vector<std::string>>(json, "whatToChange");
    value.why = required<std::string>(json, "why");
}

void to_json(Json& json, const User& value)
{
    json = JsonWriter()
               .put("__v", value.v)
               .put("_id", value.id)
               .put("created", value.created)
               .put("devices", value.devices)
               .put("email", value.email)
               .put("emotions", value.emotions)
               .put("firstName", value.firstName)
               .put("howCanWeHelp", value.howCanWeHelp)
               .put("isOnBoardingDone", value.isOnBoardingDone)
               .put("journey", value.journey)
               .put("knownTriggers2", value.knownTriggers2)
               .put("lastName", value.lastName)
               .put("monitoringStatus", value.monitoringStatus)
               .put("otherTriggers", value.otherTriggers)
               .put("rapidUninstalled", value.rapidUninstalled)
               .put("timeZone", value.timeZone)
               .put("whatToChange", value.whatToChange)
               .put("why", value.why)
               .take();
}

} // namespace qst
