#include "devservice/DemoData.h"

#include "QSTShared/Date.h"
#include "QSTShared/QSTDateFormatters.h"

#include <QTimeZone>

namespace qst::dev {

namespace {

using namespace std::chrono_literals;

std::vector<Json> wordList(DevIdSource& ids, std::initializer_list<const char*> words)
{
    std::vector<Json> list;
    for (const char* word : words) {
        list.push_back(Json { { "_id", ids.next() }, { "word", word } });
    }
    return list;
}

Json userRecord(DevIdSource& ids, const std::string& email, const std::string& firstName, const std::string& lastName,
    const std::string& timeZone, const std::string& onboarding, Clock::TimePoint created)
{
    return Json {
        { "__v", 0 },
        { "_id", ids.next() },
        { "created", DemoData::timeText(created) },
        { "email", email },
        { "emotions", Json::array() },
        { "firstName", firstName },
        { "isOnBoardingDone", onboarding },
        { "journey", "selfGuided" },
        { "knownTriggers2", Json::array() },
        { "lastName", lastName },
        { "monitoringStatus", "active" },
        { "otherTriggers", Json::array() },
        { "rapidUninstalled", false },
        { "timeZone", timeZone },
        { "why", "" },
    };
}

// The protection configuration of an account whose blocker and monitor are on with the standard
// rule, and no Safe Wall yet.
Json protectionConfig(DevIdSource& ids, const std::string& userId, const std::string& since)
{
    return Json {
        { "_id", ids.next() },
        { "user", userId },
        { "defaultBlockers",
            {
                { "words", { { "monitoring", since }, { "blocking", since } } },
                { "appsAndWebsites", { { "monitoring", since }, { "blocking", since } } },
                { "uninstallProtection", { { "blocking", since } } },
                { "deviceRestartProtection", Json::object() },
            } },
        { "deactivated", Json::object() },
        { "pause", { { "blocking", { { "pausedTimes", 0 } } }, { "monitoring", { { "pausedTimes", 0 } } } } },
        { "__v", 0 },
    };
}

Json trigger(DevIdSource& ids, const std::string& name, Json appNames, Json siteUrls)
{
    return Json {
        { "_id", ids.next() },
        { "name", name },
        { "appNames", std::move(appNames) },
        { "siteUrls", std::move(siteUrls) },
        { "siteUrlAliases", Json::array() },
        { "appNameAliases", Json::array() },
        { "type", "other" },
    };
}

Json rule(DevIdSource& ids, Json triggerModel, const std::string& situation, const std::string& timeframe,
    std::int64_t howLong, Json states)
{
    Json wrapper { { "_id", ids.next() }, { "trigger", std::move(triggerModel) } };
    wrapper.update(states);
    const std::string triggerId = wrapper["trigger"]["_id"];
    return Json {
        { "_id", ids.next() },
        { "trigger", std::move(wrapper) },
        { "triggerId", triggerId },
        { "howLong", howLong },
        { "situation", situation },
        { "timeframe", timeframe },
        { "timeIntervals", Json::array() },
    };
}

} // namespace

std::string DemoData::timeText(Clock::TimePoint moment)
{
    return QSTDateFormatters::utc().string(toDateTime(moment));
}

std::vector<Json> DemoData::triggerWords(DevIdSource& ids)
{
    return wordList(ids, { "nsfw", "xxx", "explicit content", "adult video", "camgirl" });
}

std::vector<Json> DemoData::safeWords(DevIdSource& ids)
{
    return wordList(ids, { "nsfw filter", "explicit content warning", "xxx large" });
}

std::vector<Json> DemoData::interventions(DevIdSource& ids, Clock::TimePoint now)
{
    const std::string created = timeText(now - 24h * 90);
    const auto intervention = [&](const char* name, const char* description, bool blankScreen, bool inspireQuote) {
        return Json {
            { "_id", ids.next() },
            { "name", name },
            { "dataTemplate",
                {
                    { "_id", ids.next() },
                    { "restrictTime", true },
                    { "blankScreen", blankScreen },
                    { "inspireQuote", inspireQuote },
                    { "excercise", false },
                    { "openAppOrWebsite", false },
                    { "showPicture", false },
                    { "callOrMessage", false },
                } },
            { "description", description },
            { "createdAt", created },
            { "updatedAt", created },
            { "type", "default" },
        };
    };
    return {
        intervention("blankScreen", "Covers the window with a blank screen.", true, false),
        intervention("inspireQuote", "Shows an inspiring quote.", false, true),
    };
}

DevAccount DemoData::demoAccount(const std::string& email, const std::string& password,
    const std::vector<Json>& interventions, DevIdSource& ids, Clock::TimePoint now)
{
    DevAccount account;
    account.setPassword(password);
    const std::string since = timeText(now - 24h * 30);
    account.user = userRecord(ids, email, "Demo", "User", QTimeZone::systemTimeZoneId().toStdString(),
        "OnboardingProgress.home", now - 24h * 30);
    account.user["howCanWeHelp"] = "both";
    account.user["whatToChange"] = Json::array({ "Unhealthy Digital Usage" });
    account.user["why"] = "I want my evenings back for my family.";
    const std::string& userId = account.id();

    account.config = protectionConfig(ids, userId, since);
    const std::string blankScreen
        = interventions.empty() ? std::string() : interventions.front()["_id"].get<std::string>();
    account.config["defaultBlockers"]["words"]["blockerData"] = blankScreen;

    const std::string partnerId = ids.next();
    account.partners.push_back({
        Json { { "_id", partnerId }, { "email", "pat.partner@quellstay.test" }, { "fullName", "Pat Partner" },
            { "phoneModel", { { "number", "+15555550123" }, { "isValid", true } } } },
        Json { { "email", since }, { "sms", since } },
    });
    account.primaryPartner = partnerId;
    account.safeWall = Json { { "_id", ids.next() }, { "unlockRule", "timePassed" }, { "waitTime", 60 } };

    const Json bothOn { { "monitoring", since }, { "blocking", since }, { "blockerData", blankScreen } };
    const Json monitorOnly { { "monitoring", since }, { "blockerData", blankScreen } };
    account.rules.push_back(rule(
        ids, trigger(ids, "Reddit", Json::array(), Json::array({ "reddit.com" })), "openApps", "anytime", 0, bothOn));
    account.rules.push_back(rule(ids, trigger(ids, "Steam", Json::array({ "Steam" }), Json::array()), "inAppsTooLong",
        "anytime", 30, monitorOnly));
    Json youTube = rule(ids, trigger(ids, "YouTube", Json::array(), Json::array({ "youtube.com" })),
        "openAppTooManyTimes", "duringCertainTime", 0, bothOn);
    youTube["openedApp"] = { { "_id", ids.next() }, { "maxAttempts", 3 }, { "currentAttempts", 0 } };
    youTube["timeIntervals"] = Json::array({ Json {
        { "days", Json::array({ "Monday", "Tuesday", "Wednesday", "Thursday", "Friday" }) },
        { "startingAtTime", "2024-01-01T09:00:00.000Z" },
        { "untilTime", "2024-01-01T17:00:00.000Z" },
    } });
    account.rules.push_back(std::move(youTube));

    const auto word = [&](const char* name, Json detectIn, const Json& states) {
        const char* type = detectIn.empty() ? "basic" : "inApp";
        Json entry { { "trigger",
            { { "name", name }, { "type", type }, { "detectIn", std::move(detectIn) }, { "_id", ids.next() } } } };
        entry.update(states);
        entry["_id"] = ids.next();
        return entry;
    };
    account.customWords = Json {
        { "_id", ids.next() },
        { "user", userId },
        { "words",
            Json::array({
                word("casino", Json::array(), bothOn),
                word("loot box",
                    Json::array({ Json { { "name", "Steam" }, { "type", "app" }, { "_id", ids.next() } } }),
                    monitorOnly),
            }) },
    };

    account.devices.push_back(Json {
        { "_id", ids.next() },
        { "appStatus", "active" },
        { "deviceId", "5f0c7e36-5b0e-4d49-9a43-2d1c1f6f9e01" },
        { "lastSeen", timeText(now - 3h) },
        { "platform",
            {
                { "deviceModelName", "iPhone15,2" },
                { "deviceSpecs", { { "Memory", "6 GB" }, { "RAM", "6 GB" }, { "_id", ids.next() } } },
                { "os", "ios" },
                { "version", 17 },
                { "client", "ios" },
            } },
    });

    const Json partnerRecord = account.partners.front().record;
    const auto decided = [&](const char* type, const char* method, const char* status, const char* reason, Json request,
                             Clock::TimePoint created) {
        return Json {
            { "origin", { { "_id", request.value("_id", std::string()) }, { "partner", partnerRecord } } },
            { "reason", reason },
            { "requestId", ids.next() },
            { "created", timeText(created) },
            { "approveAt", timeText(created + 2h) },
            { "request", std::move(request) },
            { "type", type },
            { "method", method },
            { "processed", timeText(created + 2h) },
            { "status", status },
        };
    };
    account.restrictRequests.push_back(decided("userTriggerBlock", "update", "approved",
        "Weekend gaming with my brother.", Json { { "_id", account.rules[1]["_id"] } }, now - 24h * 6));
    account.restrictRequests.push_back(
        decided("customTriggerWords", "delete", "rejected", "I only want to read the news.",
            Json { { "_id", account.customWords["_id"] }, { "word", "casino" } }, now - 24h * 2));
    return account;
}

DevAccount DemoData::newAccount(const std::string& email, const std::string& password, const std::string& firstName,
    const std::string& lastName, const std::string& timeZone, DevIdSource& ids, Clock::TimePoint now)
{
    DevAccount account;
    account.setPassword(password);
    account.user = userRecord(ids, email, firstName, lastName, timeZone, "OnboardingProgress.sign_up", now);
    account.config = protectionConfig(ids, account.id(), timeText(now));
    account.customWords = Json { { "_id", ids.next() }, { "user", account.id() }, { "words", Json::array() } };
    return account;
}

} // namespace qst::dev
