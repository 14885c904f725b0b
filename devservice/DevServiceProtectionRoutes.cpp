// The routes of the protection configuration, the Safe Wall, words, custom rules and reports.

#include "devservice/DevServiceModel.h"

#include <algorithm>

namespace qst::dev {

namespace {

const std::initializer_list<std::string_view> kSituations { "openApps", "inAppsTooLong", "openAppTooManyTimes" };
const std::initializer_list<std::string_view> kTimeframes { "anytime", "duringCertainTime" };
const std::initializer_list<std::string_view> kDefaultBlockers { "words", "appsAndWebsites", "uninstallProtection",
    "deviceRestartProtection" };

bool isOneOf(const std::string& value, std::initializer_list<std::string_view> allowed)
{
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// The trigger model of a rule from the wire form of a trigger; keeps `id`.
Json triggerModel(const Json& wire, const std::string& id)
{
    return Json {
        { "_id", id },
        { "name", required<std::string>(wire, "name") },
        { "appNames", required<std::vector<std::string>>(wire, "appNames") },
        { "siteUrls", required<std::vector<std::string>>(wire, "siteUrls") },
        { "siteUrlAliases", required<std::vector<std::string>>(wire, "siteUrlAliases") },
        { "appNameAliases", required<std::vector<std::string>>(wire, "appNameAliases") },
        { "type", "other" },
    };
}

// The time windows of a rule body: a list of {days, startingAtTime, untilTime} objects, or the
// empty list of texts that the rules with a fixed condition send.
Json timeWindows(const Json& body)
{
    const auto it = body.find("timeIntervals");
    if (it == body.end() || !it->is_array()) {
        throw JsonDecodeError("timeIntervals", "expected an array");
    }
    Json windows = Json::array();
    for (std::size_t i = 0; i < it->size(); ++i) {
        const Json& window = (*it)[i];
        try {
            windows.push_back(Json {
                { "days", required<std::vector<std::string>>(window, "days") },
                { "startingAtTime", required<std::string>(window, "startingAtTime") },
                { "untilTime", required<std::string>(window, "untilTime") },
            });
        } catch (const JsonDecodeError& error) {
            throw error.nested("timeIntervals[" + std::to_string(i) + "]");
        }
    }
    return windows;
}

// Copies the condition of a rule body into a rule: situation, timeframe, windows and limits.
void applyCondition(Json& rule, const Json& body, const std::string& openedAppId)
{
    rule["howLong"] = required<std::int64_t>(body, "howLong");
    rule["situation"] = required<std::string>(body, "situation");
    rule["timeframe"] = required<std::string>(body, "timeframe");
    rule["timeIntervals"] = timeWindows(body);
    // Only a rule that acts after too many openings keeps a count of them.
    const auto maxAttempts = optional<std::int64_t>(body, "openAppMaxAttempts");
    if (maxAttempts && rule["situation"] == "openAppTooManyTimes") {
        const std::int64_t current = rule.contains("openedApp") ? rule["openedApp"].value("currentAttempts", 0) : 0;
        rule["openedApp"]
            = Json { { "_id", openedAppId }, { "maxAttempts", *maxAttempts }, { "currentAttempts", current } };
    } else {
        rule.erase("openedApp");
    }
}

// The holder of a custom rule's states: an application or website rule's trigger wrapper, found
// by the rule's id and its trigger's id, or an entry of the custom-words document, found by the
// document's id and the entry's id.
Json* customTriggerHolder(
    DevAccount& account, const std::string& category, const std::string& ruleId, const std::string& triggerId)
{
    if (category == "appsAndWebsites") {
        for (Json& rule : account.rules) {
            if (rule["_id"] == ruleId && rule["trigger"]["trigger"]["_id"] == triggerId) {
                return &rule["trigger"];
            }
        }
    } else if (category == "words" && account.customWords["_id"] == ruleId) {
        for (Json& entry : account.customWords["words"]) {
            if (entry["_id"] == triggerId) {
                return &entry;
            }
        }
    }
    return nullptr;
}

} // namespace

DevServiceModel::Response DevServiceModel::protectionConfig(Call& call)
{
    return answer(200, configDocument(*call.account));
}

DevServiceModel::Response DevServiceModel::saveSafeWall(Call& call)
{
    const Json& safeWall = objectAt(bodyObject(call), "safeWall");
    const std::string unlockRule
        = choiceAt(safeWall, "unlockRule", { "timePassed", "partnerApprove", "selfAccountable" });
    const std::int64_t waitTime = optional<std::int64_t>(safeWall, "waitTime").value_or(0);
    if (waitTime < 0) {
        fail(400, "Invalid request: \"safeWall.waitTime\" cannot be negative");
    }
    if (unlockRule == "partnerApprove" && !call.account->primaryPartner) {
        fail(400, "Add an accountability partner before asking for a partner's approval");
    }
    DevAccount& account = *call.account;
    const std::string id = account.safeWall ? (*account.safeWall)["_id"].get<std::string>() : ids_.next();
    const Json changed { { "_id", id }, { "unlockRule", unlockRule }, { "waitTime", waitTime } };
    if (const auto approval = approvalOf(call)) {
        return hold(call, *approval, "safeWall", "update", changed, account.safeWall ? *account.safeWall : Json());
    }
    const bool created = !account.safeWall;
    account.safeWall = changed;
    return answer(created ? 201 : 200, configDocument(account));
}

DevServiceModel::Response DevServiceModel::switchOffProtection(Call& call)
{
    const std::string& protection = call.params[0];
    if (protection != "blocking" && protection != "monitoring") {
        fail(404, "Cannot " + call.request.method + " " + call.request.path);
    }
    if (const auto approval = approvalOf(call)) {
        return hold(call, *approval, "restrictMe", "deactivate", Json { { "_id", protection } }, Json());
    }
    // The same request switches the protection off and on again.
    Json& deactivated = call.account->config["deactivated"];
    if (!deactivated.is_object()) {
        deactivated = Json::object();
    }
    setState(deactivated, protection, !deactivated.contains(protection));
    note(protection + (deactivated.contains(protection) ? " switched off" : " switched on"));
    return answer(200, configDocument(*call.account));
}

DevServiceModel::Response DevServiceModel::switchDefaultTrigger(Call& call)
{
    const std::string& blocker = call.params[0];
    if (!isOneOf(blocker, kDefaultBlockers)) {
        fail(404, "Unknown default trigger \"" + blocker + "\"");
    }
    const Json& body = bodyObject(call);
    const auto blocking = optional<bool>(body, "blocking");
    const auto monitoring = optional<bool>(body, "monitoring");
    if (const auto approval = approvalOf(call)) {
        Json request { { "_id", blocker } };
        if (blocking) {
            request["blocking"] = *blocking;
        }
        if (monitoring) {
            request["monitoring"] = *monitoring;
        }
        return hold(call, *approval, "restrictMe", "configureTrigger", request, Json());
    }
    Json& entry = call.account->config["defaultBlockers"][blocker];
    if (!entry.is_object()) {
        entry = Json::object();
    }
    if (blocking) {
        setState(entry, "blocking", *blocking);
    }
    if (monitoring) {
        setState(entry, "monitoring", *monitoring);
    }
    return answer(200, configDocument(*call.account));
}

DevServiceModel::Response DevServiceModel::attachDefaultIntervention(Call& call)
{
    const std::string& blocker = call.params[0];
    if (!isOneOf(blocker, kDefaultBlockers)) {
        fail(404, "Unknown default blocker \"" + blocker + "\"");
    }
    const auto intervention = required<std::string>(bodyObject(call), "intervention");
    objectAt(call.body, "templateResources");
    if (std::none_of(interventions_.begin(), interventions_.end(),
            [&](const Json& each) { return each["_id"] == intervention; })) {
        fail(404, "Intervention not found");
    }
    Json& entry = call.account->config["defaultBlockers"][blocker];
    if (!entry.is_object()) {
        entry = Json::object();
    }
    entry["blockerData"] = intervention;
    return answer(200, configDocument(*call.account));
}

DevServiceModel::Response DevServiceModel::interventions(Call&)
{
    return answer(200, Json { { "custom", Json::array() }, { "default", Json(interventions_) } });
}

DevServiceModel::Response DevServiceModel::triggerWords(Call&)
{
    return answer(200, Json(triggerWords_));
}

DevServiceModel::Response DevServiceModel::safeWords(Call&)
{
    return answer(200, Json(safeWords_));
}

DevServiceModel::Response DevServiceModel::customWords(Call& call)
{
    return answer(200, call.account->customWords);
}

DevServiceModel::Response DevServiceModel::addCustomWords(Call& call)
{
    const auto found = bodyObject(call).find("words");
    if (found == call.body.end() || !found->is_array()) {
        fail(400, "Invalid request: \"words\" must be a list");
    }
    const Json& words = *found;
    Json& list = call.account->customWords["words"];
    for (std::size_t i = 0; i < words.size(); ++i) {
        try {
            const Json& word = words[i];
            const auto name = required<std::string>(word, "name");
            const std::string type = choiceAt(word, "type", { "basic", "inApp" });
            Json detectIn = Json::array();
            const auto entries = word.find("detectIn");
            if (entries != word.end() && !entries->is_null()) {
                if (!entries->is_array()) {
                    throw JsonDecodeError("detectIn", "expected an array");
                }
                for (const Json& entry : *entries) {
                    detectIn.push_back(Json { { "name", required<std::string>(entry, "name") },
                        { "type", choiceAt(entry, "type", { "app", "website" }) }, { "_id", ids_.next() } });
                }
            }
            const bool known = std::any_of(
                list.begin(), list.end(), [&](const Json& each) { return each["trigger"]["name"] == name; });
            if (!known) {
                list.push_back(Json {
                    { "trigger",
                        { { "name", name }, { "type", type }, { "detectIn", detectIn }, { "_id", ids_.next() } } },
                    { "_id", ids_.next() } });
            }
        } catch (const JsonDecodeError& error) {
            throw error.nested("words[" + std::to_string(i) + "]");
        }
    }
    return answer(201, call.account->customWords);
}

DevServiceModel::Response DevServiceModel::deleteCustomWords(Call& call)
{
    const auto words = required<std::vector<std::string>>(bodyObject(call), "words");
    Json& list = call.account->customWords["words"];
    if (const auto approval = approvalOf(call)) {
        Json request { { "_id", call.account->customWords["_id"] } };
        if (!words.empty()) {
            request["word"] = words.front();
        }
        return hold(call, *approval, "customTriggerWords", "delete", request, Json());
    }
    Json kept = Json::array();
    for (const Json& entry : list) {
        const std::string name = entry["trigger"]["name"];
        if (std::find(words.begin(), words.end(), name) == words.end()) {
            kept.push_back(entry);
        }
    }
    list = std::move(kept);
    return answer(200, call.account->customWords);
}

DevServiceModel::Response DevServiceModel::addRule(Call& call)
{
    const Json& body = bodyObject(call);
    choiceAt(body, "situation", kSituations);
    choiceAt(body, "timeframe", kTimeframes);
    const auto triggers = body.find("triggers");
    if (triggers == body.end() || !triggers->is_array() || triggers->empty()) {
        fail(400, "Invalid request: \"triggers\" must be a list of at least one trigger");
    }
    Json created = Json::array();
    for (std::size_t i = 0; i < triggers->size(); ++i) {
        Json rule;
        try {
            const Json model = triggerModel((*triggers)[i], ids_.next());
            rule = Json { { "_id", ids_.next() }, { "trigger", { { "_id", ids_.next() }, { "trigger", model } } },
                { "triggerId", model["_id"] } };
        } catch (const JsonDecodeError& error) {
            throw error.nested("triggers[" + std::to_string(i) + "]");
        }
        applyCondition(rule, body, ids_.next());
        created.push_back(rule);
    }
    for (const Json& rule : created) {
        call.account->rules.push_back(rule);
    }
    return answer(201, created);
}

DevServiceModel::Response DevServiceModel::editRule(Call& call)
{
    const Json& body = bodyObject(call);
    const auto id = required<std::string>(body, "_id");
    choiceAt(body, "situation", kSituations);
    choiceAt(body, "timeframe", kTimeframes);
    auto& rules = call.account->rules;
    const auto it = std::find_if(rules.begin(), rules.end(), [&](const Json& each) { return each["_id"] == id; });
    if (it == rules.end()) {
        fail(404, "Trigger block not found");
    }
    Json changed = *it;
    Json& model = changed["trigger"]["trigger"];
    model = triggerModel(objectAt(body, "trigger"), model["_id"]);
    const std::string openedAppId
        = changed.contains("openedApp") ? changed["openedApp"]["_id"].get<std::string>() : ids_.next();
    applyCondition(changed, body, openedAppId);
    if (const auto approval = approvalOf(call)) {
        return hold(call, *approval, "userTriggerBlock", "update", Json { { "_id", id } }, Json { { "_id", id } });
    }
    *it = changed;
    return answer(200, changed);
}

DevServiceModel::Response DevServiceModel::userRules(Call& call)
{
    return answer(200, Json(call.account->rules));
}

DevServiceModel::Response DevServiceModel::deleteRule(Call& call)
{
    auto& rules = call.account->rules;
    const auto it
        = std::find_if(rules.begin(), rules.end(), [&](const Json& each) { return each["_id"] == call.params[0]; });
    if (it == rules.end()) {
        fail(404, "Trigger block not found");
    }
    if (const auto approval = approvalOf(call)) {
        return hold(call, *approval, "userTriggerBlock", "delete", Json { { "_id", call.params[0] } },
            Json { { "_id", call.params[0] } });
    }
    const Json removed = *it;
    rules.erase(it);
    return answer(200, removed);
}

DevServiceModel::Response DevServiceModel::attachIntervention(Call& call)
{
    Json* holder = customTriggerHolder(*call.account, call.params[0], call.params[1], call.params[2]);
    if (!holder) {
        fail(404, "Custom trigger not found");
    }
    const auto intervention = required<std::string>(bodyObject(call), "intervention");
    objectAt(call.body, "templateResources");
    if (std::none_of(interventions_.begin(), interventions_.end(),
            [&](const Json& each) { return each["_id"] == intervention; })) {
        fail(404, "Intervention not found");
    }
    (*holder)["blockerData"] = intervention;
    return answer(200, *holder);
}

DevServiceModel::Response DevServiceModel::switchCustomTrigger(Call& call)
{
    Json* holder = customTriggerHolder(*call.account, call.params[0], call.params[1], call.params[2]);
    if (!holder) {
        fail(404, "Custom trigger not found");
    }
    const Json& body = bodyObject(call);
    const auto blocking = optional<bool>(body, "blocking");
    const auto monitoring = optional<bool>(body, "monitoring");
    if (const auto approval = approvalOf(call)) {
        Json request { { "_id", call.params[1] } };
        if (blocking) {
            request["blocking"] = *blocking;
        }
        if (monitoring) {
            request["monitoring"] = *monitoring;
        }
        const char* type = call.params[0] == "words" ? "customTriggerWords" : "userTriggerBlock";
        return hold(call, *approval, type, "configureTrigger", request, Json { { "_id", call.params[2] } });
    }
    if (blocking) {
        setState(*holder, "blocking", *blocking);
    }
    if (monitoring) {
        setState(*holder, "monitoring", *monitoring);
    }
    return answer(200, *holder);
}

DevServiceModel::Response DevServiceModel::serviceStatusEvent(Call& call)
{
    const Json& body = bodyObject(call);
    const Json event {
        { "application", required<std::string>(body, "application") },
        { "type", required<std::int64_t>(body, "type") },
        { "time", required<std::string>(body, "time") },
        { "description", required<std::string>(body, "description") },
        { "address", required<std::string>(body, "address") },
    };
    call.account->serviceStatusEvents.push_back(event);
    note("service-status event \"" + event["description"].get<std::string>() + "\" from " + call.account->email());
    return answer(201, event);
}

DevServiceModel::Response DevServiceModel::statistic(Call& call)
{
    const std::initializer_list<std::string_view> kinds { "OpenApps", "OpenAppTooManyTimes", "InAppsTooLong",
        "GlobalBadWords", "CustomBadWords" };
    const std::string kind = call.params.empty() ? std::string("activity") : call.params[0];
    if (!call.params.empty() && !isOneOf(kind, kinds)) {
        fail(404, "Cannot " + call.request.method + " " + call.request.path);
    }
    const auto models = bodyObject(call).find("models");
    if (models == call.body.end() || !models->is_array()) {
        fail(400, "Invalid request: \"models\" must be a list");
    }
    for (const Json& model : *models) {
        call.account->statistics.push_back(Json { { "kind", kind }, { "model", model } });
    }
    return answer(201, Json { { "received", models->size() } });
}

DevServiceModel::Response DevServiceModel::partnerAlert(Call& call)
{
    const Json& body = bodyObject(call);
    call.account->statistics.push_back(Json { { "kind", "partnerAlert" },
        { "model",
            { { "triggerType", required<std::string>(body, "triggerType") },
                { "triggerSituation", required<std::string>(body, "triggerSituation") } } } });
    return answer(201, Json { { "received", 1 } });
}

} // namespace qst::dev
