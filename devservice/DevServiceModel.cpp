#include "devservice/DevServiceModel.h"

#include "devservice/DemoData.h"

#include <QString>
#include <QUrl>

#include <algorithm>
#include <cctype>

namespace qst::dev {

namespace {

std::string lowerCase(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// The segments of a path after its leading "/", split at every "/" (so "/user/" has an empty last
// segment) and then percent-decoded one by one, so that an encoded "/" stays inside its segment.
std::optional<std::vector<std::string>> decodedSegments(const std::string& path)
{
    if (path.empty() || path.front() != '/') {
        return std::nullopt;
    }
    std::vector<std::string> segments;
    std::size_t start = 1;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::string raw = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        segments.push_back(QUrl::fromPercentEncoding(QByteArray::fromStdString(raw)).toStdString());
        if (slash == std::string::npos) {
            return segments;
        }
        start = slash + 1;
    }
}

std::vector<std::string> patternSegments(std::string_view pattern)
{
    return *decodedSegments(std::string(pattern));
}

const char* reasonCode(int status)
{
    switch (status) {
    case 400:
        return "BAD_REQUEST";
    case 401:
        return "UNAUTHORIZED";
    case 403:
        return "FORBIDDEN";
    case 404:
        return "NOT_FOUND";
    case 409:
        return "CONFLICT";
    case 501:
        return "NOT_IMPLEMENTED";
    default:
        return "INTERNAL_SERVER_ERROR";
    }
}

} // namespace

DevServiceModel::DevServiceModel(const std::string& email, const std::string& password, const Clock& clock)
    : clock_(clock)
{
    const auto start = clock_.now();
    triggerWords_ = DemoData::triggerWords(ids_);
    safeWords_ = DemoData::safeWords(ids_);
    interventions_ = DemoData::interventions(ids_, start);
    accounts_.emplace(lowerCase(email), DemoData::demoAccount(email, password, interventions_, ids_, start));

    struct Entry {
        const char* method;
        const char* pattern;
        bool authorised;
        Action action;
    };
    constexpr bool open = false;
    constexpr bool signedIn = true;
    const Entry entries[] = {
        // Sign-in and sign-up.
        { "POST", "/user/sign-in", open, &DevServiceModel::signIn },
        { "POST", "/user/sing-up", open, &DevServiceModel::signUp },
        { "POST", "/user/uniq-email", open, &DevServiceModel::checkUniqueEmail },
        { "POST", "/user/sendResetPasswordEmail/:email", open, &DevServiceModel::sendResetPasswordEmail },
        { "POST", "/v1/auth/social-media", open, &DevServiceModel::socialSignIn },
        { "GET", "/versions/environment", open, &DevServiceModel::environment },
        // The user record.
        { "GET", "/user/info", signedIn, &DevServiceModel::userInfo },
        { "PATCH", "/user/", signedIn, &DevServiceModel::updateUser },
        // Partners.
        { "POST", "/accountability-partner", signedIn, &DevServiceModel::addPartner },
        { "POST", "/accountability-partner/validate-phone-number", signedIn, &DevServiceModel::validatePhoneNumber },
        { "PATCH", "/accountability-partner/:id", signedIn, &DevServiceModel::updatePartner },
        { "DELETE", "/accountability-partner/:id", signedIn, &DevServiceModel::deletePartner },
        { "GET", "/user/partners", signedIn, &DevServiceModel::partnerList },
        { "GET", "/partner-notification", signedIn, &DevServiceModel::partnerNotifications },
        { "PATCH", "/partner-notification/:id/:switch", signedIn, &DevServiceModel::switchPartnerSms },
        { "PATCH", "/trigger-blocker/primaryPartner/:id", signedIn, &DevServiceModel::setPrimaryPartner },
        { "POST", "/trigger-blocker/primaryPartner/:id", signedIn, &DevServiceModel::setPrimaryPartner },
        // Restrict requests.
        { "GET", "/requests", signedIn, &DevServiceModel::restrictRequests },
        { "POST", "/requests/logOutFromApp", signedIn, &DevServiceModel::requestLogOut },
        { "DELETE", "/requests/:type/:id", signedIn, &DevServiceModel::deleteRestrictRequest },
        // Devices.
        { "GET", "/v1/devices/list/own", signedIn, &DevServiceModel::ownDevices },
        { "GET", "/v1/devices/settings", signedIn, &DevServiceModel::deviceSettings },
        { "PUT", "/v1/devices/:id/inactive", signedIn, &DevServiceModel::setDeviceInactive },
        { "PUT", "/v1/devices/:id/notification-token", signedIn, &DevServiceModel::setNotificationToken },
        { "DELETE", "/v1/devices/:id", signedIn, &DevServiceModel::deleteDevice },
        // Protection configuration and the Safe Wall.
        { "GET", "/trigger-blocker/configs", signedIn, &DevServiceModel::protectionConfig },
        { "POST", "/trigger-blocker/configs", signedIn, &DevServiceModel::saveSafeWall },
        { "PATCH", "/trigger-blocker/configs", signedIn, &DevServiceModel::saveSafeWall },
        { "PATCH", "/trigger-blocker/deactivate/:protection", signedIn, &DevServiceModel::switchOffProtection },
        { "PATCH", "/trigger-blocker/default/trigger/:blocker", signedIn, &DevServiceModel::switchDefaultTrigger },
        { "PATCH", "/trigger-blocker/default/:blocker", signedIn, &DevServiceModel::attachDefaultIntervention },
        { "GET", "/intervention", signedIn, &DevServiceModel::interventions },
        // Words.
        { "GET", "/triggerWords/blocking", signedIn, &DevServiceModel::triggerWords },
        { "GET", "/safeWords/nonBlockingWords", signedIn, &DevServiceModel::safeWords },
        { "GET", "/triggerWords/custom/new", signedIn, &DevServiceModel::customWords },
        { "POST", "/triggerWords/custom/new", signedIn, &DevServiceModel::addCustomWords },
        { "DELETE", "/triggerWords/custom/new", signedIn, &DevServiceModel::deleteCustomWords },
        // Custom rules.
        { "POST", "/trigger-blocks/add-trigger-block", signedIn, &DevServiceModel::addRule },
        { "POST", "/trigger-blocks/edit-trigger-block", signedIn, &DevServiceModel::editRule },
        { "GET", "/trigger-blocks/user-trigger-blocks", signedIn, &DevServiceModel::userRules },
        { "DELETE", "/trigger-blocks/:id", signedIn, &DevServiceModel::deleteRule },
        { "PATCH", "/trigger-blocker/custom/trigger/:category/:rule/:trigger", signedIn,
            &DevServiceModel::switchCustomTrigger },
        { "PATCH", "/trigger-blocker/custom/:category/:rule/:trigger", signedIn, &DevServiceModel::attachIntervention },
        // Reports.
        { "POST", "/activity/changeServiceStatus/new", signedIn, &DevServiceModel::serviceStatusEvent },
        { "POST", "/activity/activity/new", signedIn, &DevServiceModel::statistic },
        { "POST", "/v1/trigger-statistics/:kind", signedIn, &DevServiceModel::statistic },
        { "POST", "/partner-alert", signedIn, &DevServiceModel::partnerAlert },
        // Journal.
        { "GET", "/journal-entity", signedIn, &DevServiceModel::journalEntries },
        { "POST", "/journal-entity", signedIn, &DevServiceModel::addJournalEntry },
        { "POST", "/journal-entity/edit", signedIn, &DevServiceModel::editJournalEntry },
        { "GET", "/incident-entity", signedIn, &DevServiceModel::incidentEntries },
        { "POST", "/incident-entity", signedIn, &DevServiceModel::addIncidentEntry },
    };
    for (const auto& entry : entries) {
        routes_.push_back({ entry.method, patternSegments(entry.pattern), entry.authorised, entry.action });
    }
}

void DevServiceModel::setNoteSink(NoteSink sink)
{
    const std::lock_guard lock(mutex_);
    note_ = std::move(sink);
}

std::optional<DevAccount> DevServiceModel::account(std::string_view email) const
{
    const std::lock_guard lock(mutex_);
    const auto it = accounts_.find(lowerCase(email));
    if (it == accounts_.end()) {
        return std::nullopt;
    }
    return it->second;
}

DevServiceModel::Response DevServiceModel::handle(const Request& request)
{
    const std::lock_guard lock(mutex_);
    try {
        return dispatch(request);
    } catch (const Failure& failure) {
        return errorAnswer(request, failure.status, failure.message);
    } catch (const JsonDecodeError& error) {
        const std::string where = error.path().empty() ? std::string("the body") : "\"" + error.path() + "\"";
        return errorAnswer(request, 400, "Invalid request: " + where + ": " + error.reason());
    } catch (const std::exception& error) {
        note("error while answering " + request.method + " " + request.path + ": " + error.what());
        return errorAnswer(request, 500, "Internal server error");
    }
}

DevServiceModel::Response DevServiceModel::dispatch(const Request& request)
{
    const auto segments = decodedSegments(request.path);
    if (!segments) {
        fail(404, "Cannot " + request.method + " " + request.path);
    }
    for (const auto& route : routes_) {
        if (route.method != request.method || route.pattern.size() != segments->size()) {
            continue;
        }
        std::vector<std::string> params;
        bool matches = true;
        for (std::size_t i = 0; i < segments->size() && matches; ++i) {
            const std::string& expected = route.pattern[i];
            if (!expected.empty() && expected.front() == ':') {
                params.push_back((*segments)[i]);
            } else {
                matches = expected == (*segments)[i];
            }
        }
        if (!matches) {
            continue;
        }

        Call call { request, std::move(params), Json(), nullptr };
        if (route.authorised) {
            const std::string authorization = request.header("authorization").value_or(std::string());
            constexpr std::string_view kBearer = "Bearer ";
            const auto session = authorization.starts_with(kBearer)
                ? sessions_.find(authorization.substr(kBearer.size()))
                : sessions_.end();
            if (session == sessions_.end()) {
                fail(401, "Unauthorized");
            }
            call.account = accountFor(session->second.email);
            if (!call.account) {
                fail(401, "Unauthorized");
            }
        }
        if (!request.body.empty()) {
            try {
                call.body = parseJson(request.body);
            } catch (const JsonDecodeError&) {
                fail(400, "The request body is not valid JSON");
            }
        }
        return (this->*route.action)(call);
    }
    fail(404, "Cannot " + request.method + " " + request.path);
}

void DevServiceModel::fail(int status, std::string message)
{
    throw Failure { status, std::move(message) };
}

DevServiceModel::Response DevServiceModel::answer(int status, const Json& body)
{
    return Response { status, body.dump(), std::chrono::milliseconds(0), {}, LoopbackService::jsonContentType };
}

DevServiceModel::Response DevServiceModel::errorAnswer(
    const Request& request, int status, const std::string& message) const
{
    return answer(status,
        Json {
            { "statusCode", status },
            { "code", reasonCode(status) },
            { "message", message },
            { "path", request.path },
            { "method", request.method },
            { "timestamp", now() },
        });
}

std::string DevServiceModel::now() const
{
    return DemoData::timeText(clock_.now());
}

void DevServiceModel::note(const std::string& line) const
{
    if (note_) {
        note_(line);
    }
}

DevAccount* DevServiceModel::accountFor(const std::string& email)
{
    const auto it = accounts_.find(lowerCase(email));
    return it == accounts_.end() ? nullptr : &it->second;
}

const Json& DevServiceModel::bodyObject(const Call& call)
{
    if (!call.body.is_object()) {
        fail(400, "The request needs a JSON object as its body");
    }
    return call.body;
}

const Json& DevServiceModel::objectAt(const Json& json, std::string_view key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_object()) {
        fail(400, "Invalid request: \"" + std::string(key) + "\" must be an object");
    }
    return *it;
}

std::string DevServiceModel::choiceAt(
    const Json& json, std::string_view key, std::initializer_list<std::string_view> allowed)
{
    const auto value = required<std::string>(json, key);
    if (std::find(allowed.begin(), allowed.end(), value) == allowed.end()) {
        fail(400, "Invalid request: \"" + std::string(key) + "\" cannot be \"" + value + "\"");
    }
    return value;
}

void DevServiceModel::setState(Json& holder, const std::string& key, bool on) const
{
    if (!on) {
        holder.erase(key);
    } else if (!holder.contains(key)) {
        holder[key] = now();
    }
}

std::optional<Json> DevServiceModel::approvalOf(const Call& call) const
{
    if (!call.body.is_object() || (!call.body.contains("reason") && !call.body.contains("recipient"))) {
        return std::nullopt;
    }
    const auto reason = required<std::string>(call.body, "reason");
    const Json& recipient = objectAt(call.body, "recipient");
    const Json checked {
        { "email", required<std::string>(recipient, "email") },
        { "fullName", required<std::string>(recipient, "fullName") },
        { "phone", required<std::string>(recipient, "phone") },
        { "id", required<std::string>(recipient, "id") },
    };
    const auto& partners = call.account->partners;
    const bool known = std::any_of(partners.begin(), partners.end(),
        [&](const DevAccount::Partner& partner) { return partner.record["_id"] == checked["id"]; });
    if (!known) {
        fail(400, "The recipient is not one of your accountability partners");
    }
    return Json { { "reason", reason }, { "recipient", checked } };
}

DevServiceModel::Response DevServiceModel::hold(Call& call, const Json& approval, const std::string& type,
    const std::string& method, const Json& request, const Json& origin)
{
    Json record { { "reason", approval["reason"] }, { "requestId", ids_.next() }, { "created", now() } };
    if (!origin.is_null()) {
        record["origin"] = origin;
    }
    if (!request.is_null()) {
        record["request"] = request;
    }
    record["type"] = type;
    record["method"] = method;
    if (method != "logOut") {
        Request change = call.request;
        Json body = call.body;
        for (const char* key : { "reason", "recipient", "confirmationText" }) {
            body.erase(key);
        }
        change.body = body.dump();
        heldChanges_[record["requestId"].get<std::string>()] = std::move(change);
    }
    call.account->restrictRequests.push_back(record);
    note("restrict request " + record["requestId"].get<std::string>() + " (" + method + " " + type + ") waits for "
        + approval["recipient"]["fullName"].get<std::string>());
    return answer(201, record);
}

DevAccount::Partner* DevServiceModel::partnerById(DevAccount& account, const std::string& id)
{
    for (auto& partner : account.partners) {
        if (partner.record["_id"] == id) {
            return &partner;
        }
    }
    return nullptr;
}

Json DevServiceModel::userRecord(const DevAccount& account) const
{
    Json user = account.user;
    Json devices = Json::array();
    for (const auto& device : account.devices) {
        devices.push_back(device["_id"]);
    }
    user["devices"] = std::move(devices);
    return user;
}

Json DevServiceModel::configDocument(const DevAccount& account) const
{
    Json config = account.config;
    if (account.safeWall) {
        Json safeWall = *account.safeWall;
        if (account.primaryPartner) {
            safeWall["primaryPartner"] = *account.primaryPartner;
        }
        config["safeWall"] = std::move(safeWall);
    }
    return config;
}

void DevServiceModel::registerDevice(DevAccount& account, const std::string& deviceId, const Json& platform)
{
    if (deviceId.empty()) {
        return;
    }
    Json described = platform;
    if (described.is_object() && described.contains("deviceSpecs") && described["deviceSpecs"].is_object()
        && !described["deviceSpecs"].contains("_id")) {
        described["deviceSpecs"]["_id"] = ids_.next();
    }
    for (auto& device : account.devices) {
        if (device["deviceId"] == deviceId) {
            device["appStatus"] = "active";
            device["lastSeen"] = now();
            if (described.is_object()) {
                device["platform"] = described;
            }
            return;
        }
    }
    const auto active = std::count_if(account.devices.begin(), account.devices.end(),
        [](const Json& device) { return device["appStatus"] == "active"; });
    if (active >= kMaxDevices) {
        fail(403,
            "You have reached the maximum limit of " + std::to_string(kMaxDevices)
                + " devices. Remove a device from your account to sign in on this one.");
    }
    account.devices.push_back(Json {
        { "_id", ids_.next() },
        { "appStatus", "active" },
        { "deviceId", deviceId },
        { "lastSeen", now() },
        { "platform", described },
    });
}

Json DevServiceModel::sessionFor(DevAccount& account, const std::string& deviceId)
{
    const std::string token = DevIdSource::token();
    sessions_[token] = Session { lowerCase(account.email()), deviceId };
    Json record {
        { "_id", token },
        { "created", now() },
        { "isActive", true },
        { "user", account.id() },
        { "validToDate", DemoData::timeText(clock_.now() + std::chrono::hours(24 * 30)) },
    };
    if (!deviceId.empty()) {
        record["deviceId"] = deviceId;
    }
    return Json { { "token", std::move(record) }, { "user", userRecord(account) } };
}

DevServiceModel::Response DevServiceModel::signIn(Call& call)
{
    const Json& body = bodyObject(call);
    const auto email = required<std::string>(body, "email");
    const auto password = required<std::string>(body, "password");
    required<bool>(body, "isGoogle");
    const Json& platform = objectAt(body, "platform");
    DevAccount* account = accountFor(email);
    if (!account || !account->checkPassword(password)) {
        note("refused a sign-in as " + email + ": wrong e-mail address or password");
        fail(401, "Wrong e-mail address or password");
    }
    const std::string deviceId = call.request.header("device-id").value_or(std::string());
    registerDevice(*account, deviceId, platform);
    note("signed in as " + account->email() + (deviceId.empty() ? std::string() : " on device " + deviceId));
    return answer(201, sessionFor(*account, deviceId));
}

DevServiceModel::Response DevServiceModel::signUp(Call& call)
{
    const Json& body = bodyObject(call);
    const auto email = required<std::string>(body, "email");
    const auto firstName = required<std::string>(body, "firstName");
    const auto lastName = required<std::string>(body, "lastName");
    const auto timeZone = required<std::string>(body, "timeZone");
    const auto password = required<std::string>(body, "password");
    required<bool>(body, "isGoogle");
    const Json& device = objectAt(body, "device");
    const auto deviceId = required<std::string>(device, "deviceId");
    const Json& platform = objectAt(device, "platform");
    if (email.find('@') == std::string::npos || password.empty()) {
        fail(400, "An e-mail address and a password are needed");
    }
    if (accountFor(email)) {
        fail(409, "The user already exists!");
    }
    DevAccount& account
        = accounts_
              .emplace(lowerCase(email),
                  DemoData::newAccount(email, password, firstName, lastName, timeZone, ids_, clock_.now()))
              .first->second;
    registerDevice(account, deviceId, platform);
    note("signed up " + email);
    return answer(201, sessionFor(account, deviceId));
}

DevServiceModel::Response DevServiceModel::checkUniqueEmail(Call& call)
{
    const auto email = required<std::string>(bodyObject(call), "email");
    if (accountFor(email)) {
        fail(409, "The user already exists!");
    }
    return answer(201, Json { { "email", email }, { "unique", true } });
}

DevServiceModel::Response DevServiceModel::sendResetPasswordEmail(Call& call)
{
    // Nothing is mailed from here, and the answer is the same for every address so that it tells
    // nobody which addresses have an account.
    note("a password-reset mail was asked for; the development service sends no mail");
    return answer(201, Json { { "email", call.params[0] } });
}

DevServiceModel::Response DevServiceModel::socialSignIn(Call&)
{
    fail(501, "Social sign-in is not available on the development service");
}

DevServiceModel::Response DevServiceModel::environment(Call&)
{
    return answer(200, Json { { "env", "dev" } });
}

} // namespace qst::dev
