// The routes of the user record, partners, restrict requests, devices and journal.

#include "devservice/DevServiceModel.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>

namespace qst::dev {

namespace {

const char* const kPhoneAdvice = "Enter the number in international format, for example +14155550123";

// A phone number counts when it is "+" and 8 to 15 digits, the first not 0; blanks, dashes, dots
// and brackets between them are allowed.
bool isPhoneNumber(const std::string& phone)
{
    static const QRegularExpression kSeparators(QStringLiteral("[\\s\\-.()]"));
    static const QRegularExpression kNumber(QStringLiteral("^\\+[1-9][0-9]{7,14}$"));
    QString digits = QString::fromStdString(phone);
    digits.remove(kSeparators);
    return kNumber.match(digits).hasMatch();
}

// The partner object of a body: "phone", "email" and "fullName" texts.
struct PartnerFields {
    std::string phone;
    std::string email;
    std::string fullName;
};

PartnerFields partnerFields(const Json& partner)
{
    PartnerFields fields { required<std::string>(partner, "phone"), required<std::string>(partner, "email"),
        required<std::string>(partner, "fullName") };
    return fields;
}

void applyPartnerFields(Json& record, const PartnerFields& fields)
{
    record["email"] = fields.email;
    record["fullName"] = fields.fullName;
    if (fields.phone.empty()) {
        record.erase("phoneModel");
    } else if (isPhoneNumber(fields.phone)) {
        record["phoneModel"] = Json { { "number", fields.phone }, { "isValid", true } };
    } else {
        record["phoneModel"]
            = Json { { "number", fields.phone }, { "invalidationCodeOrReason", kPhoneAdvice }, { "isValid", false } };
    }
}

template <typename Predicate> std::vector<Json>::iterator findIn(std::vector<Json>& list, Predicate predicate)
{
    return std::find_if(list.begin(), list.end(), predicate);
}

} // namespace

DevServiceModel::Response DevServiceModel::userInfo(Call& call)
{
    return answer(200, userRecord(*call.account));
}

DevServiceModel::Response DevServiceModel::updateUser(Call& call)
{
    const Json& body = bodyObject(call);
    Json& user = call.account->user;
    if (const auto why = optional<std::string>(body, "why")) {
        user["why"] = *why;
    }
    if (body.contains("howCanWeHelp")) {
        user["howCanWeHelp"] = choiceAt(body, "howCanWeHelp", { "blockingAndFiltering", "monitoring", "both" });
    }
    if (const auto whatToChange = optional<std::vector<std::string>>(body, "whatToChange")) {
        user["whatToChange"] = *whatToChange;
    }
    if (const auto onboarding = optional<std::string>(body, "isOnBoardingDone")) {
        user["isOnBoardingDone"] = *onboarding;
    }
    return answer(200, userRecord(*call.account));
}

DevServiceModel::Response DevServiceModel::addPartner(Call& call)
{
    const PartnerFields fields = partnerFields(objectAt(bodyObject(call), "partner"));
    if (fields.email.find('@') == std::string::npos) {
        fail(400, "The partner needs an e-mail address");
    }
    DevAccount::Partner partner { Json { { "_id", ids_.next() } }, Json { { "email", now() } } };
    applyPartnerFields(partner.record, fields);
    if (!fields.phone.empty()) {
        partner.notificationsSetings["sms"] = now();
    }
    call.account->partners.push_back(partner);
    // The first partner becomes the one who decides approval requests.
    if (!call.account->primaryPartner) {
        call.account->primaryPartner = partner.record["_id"].get<std::string>();
    }
    return answer(201, partner.record);
}

DevServiceModel::Response DevServiceModel::updatePartner(Call& call)
{
    DevAccount::Partner* partner = partnerById(*call.account, call.params[0]);
    if (!partner) {
        fail(404, "Accountability partner not found");
    }
    const PartnerFields fields = partnerFields(objectAt(bodyObject(call), "partner"));
    if (const auto approval = approvalOf(call)) {
        Json changed = partner->record;
        applyPartnerFields(changed, fields);
        return hold(call, *approval, "accountabilityPartner", "update",
            Json { { "_id", call.params[0] }, { "partner", changed } },
            Json { { "_id", call.params[0] }, { "partner", partner->record } });
    }
    applyPartnerFields(partner->record, fields);
    return answer(200, partner->record);
}

DevServiceModel::Response DevServiceModel::deletePartner(Call& call)
{
    DevAccount::Partner* partner = partnerById(*call.account, call.params[0]);
    if (!partner) {
        fail(404, "Accountability partner not found");
    }
    if (const auto approval = approvalOf(call)) {
        return hold(call, *approval, "accountabilityPartner", "delete",
            Json { { "_id", call.params[0] }, { "partner", partner->record } },
            Json { { "_id", call.params[0] }, { "partner", partner->record } });
    }
    const Json removed = partner->record;
    auto& partners = call.account->partners;
    partners.erase(std::remove_if(partners.begin(), partners.end(),
                       [&](const DevAccount::Partner& each) { return each.record["_id"] == call.params[0]; }),
        partners.end());
    if (call.account->primaryPartner == call.params[0]) {
        call.account->primaryPartner.reset();
        if (!partners.empty()) {
            call.account->primaryPartner = partners.front().record["_id"].get<std::string>();
        }
    }
    return answer(200, removed);
}

DevServiceModel::Response DevServiceModel::partnerList(Call& call)
{
    Json list = Json::array();
    for (const auto& partner : call.account->partners) {
        list.push_back(partner.record);
    }
    return answer(200, list);
}

DevServiceModel::Response DevServiceModel::partnerNotifications(Call& call)
{
    Json list = Json::array();
    for (const auto& partner : call.account->partners) {
        list.push_back(Json { { "user", call.account->id() }, { "partner", partner.record },
            { "notificationsSetings", partner.notificationsSetings } });
    }
    return answer(200, list);
}

DevServiceModel::Response DevServiceModel::switchPartnerSms(Call& call)
{
    const std::string& which = call.params[1];
    if (which != "enable-sms-notification" && which != "disable-sms-notification") {
        fail(404, "Cannot " + call.request.method + " " + call.request.path);
    }
    DevAccount::Partner* partner = partnerById(*call.account, call.params[0]);
    if (!partner) {
        fail(404, "Accountability partner not found");
    }
    setState(partner->notificationsSetings, "sms", which == "enable-sms-notification");
    return answer(200,
        Json { { "user", call.account->id() }, { "partner", partner->record },
            { "notificationsSetings", partner->notificationsSetings } });
}

DevServiceModel::Response DevServiceModel::setPrimaryPartner(Call& call)
{
    if (!partnerById(*call.account, call.params[0])) {
        fail(404, "Accountability partner not found");
    }
    call.account->primaryPartner = call.params[0];
    return answer(200, configDocument(*call.account));
}

DevServiceModel::Response DevServiceModel::validatePhoneNumber(Call& call)
{
    const auto phone = required<std::string>(bodyObject(call), "phone");
    const bool valid = isPhoneNumber(phone);
    return answer(201,
        Json { { "valid", valid }, { "validationErrors", valid ? Json::array() : Json::array({ kPhoneAdvice }) } });
}

DevServiceModel::Response DevServiceModel::restrictRequests(Call& call)
{
    return answer(200, Json(call.account->restrictRequests));
}

DevServiceModel::Response DevServiceModel::deleteRestrictRequest(Call& call)
{
    auto& requests = call.account->restrictRequests;
    const auto it = findIn(requests,
        [&](const Json& each) { return each["type"] == call.params[0] && each["requestId"] == call.params[1]; });
    if (it == requests.end()) {
        fail(404, "Restrict request not found");
    }
    const Json removed = *it;
    requests.erase(it);
    return answer(200, removed);
}

bool DevServiceModel::decideRestrictRequest(const std::string& requestId, bool approved)
{
    const std::lock_guard lock(mutex_);
    for (auto& [email, account] : accounts_) {
        for (Json& record : account.restrictRequests) {
            if (record.value("requestId", std::string()) != requestId) {
                continue;
            }
            if (record.contains("status")) {
                return false;
            }
            record["status"] = approved ? "approved" : "rejected";
            record["processed"] = now();
            if (approved) {
                record["approveAt"] = now();
            }
            note("restrict request " + requestId + (approved ? " approved" : " rejected") + " by the partner");
            const auto held = heldChanges_.find(requestId);
            if (held != heldChanges_.end()) {
                const Request change = std::move(held->second);
                heldChanges_.erase(held);
                if (approved) {
                    makeApprovedChange(change);
                }
            }
            return true;
        }
    }
    return false;
}

void DevServiceModel::makeApprovedChange(const Request& change)
{
    try {
        const Response response = dispatch(change);
        note("the approved change " + change.method + " " + change.path + " was made ("
            + std::to_string(response.status) + ")");
    } catch (const Failure& failure) {
        note("the approved change " + change.method + " " + change.path + " failed: " + failure.message);
    } catch (const std::exception& error) {
        note("the approved change " + change.method + " " + change.path + " failed: " + error.what());
    }
}

std::vector<std::string> DevServiceModel::waitingRestrictRequests() const
{
    const std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    for (const auto& [email, account] : accounts_) {
        for (const Json& record : account.restrictRequests) {
            if (record.contains("status")) {
                continue;
            }
            lines.push_back(record.value("requestId", std::string()) + " " + record.value("method", std::string()) + " "
                + record.value("type", std::string()) + " " + email);
        }
    }
    return lines;
}

DevServiceModel::Response DevServiceModel::requestLogOut(Call& call)
{
    const std::string deviceId = call.request.header("device-id").value_or(std::string());
    const Json request = deviceId.empty() ? Json() : Json { { "_id", deviceId } };
    if (const auto approval = approvalOf(call)) {
        return hold(call, *approval, "restrictMe", "logOut", request, Json());
    }
    // Without an approval request the wait has passed on the device: the service approves at once.
    Json record { { "requestId", ids_.next() }, { "created", now() }, { "approveAt", now() } };
    if (!request.is_null()) {
        record["request"] = request;
    }
    record["type"] = "restrictMe";
    record["method"] = "logOut";
    record["processed"] = now();
    record["status"] = "approved";
    call.account->restrictRequests.push_back(record);
    note("log-out request " + record["requestId"].get<std::string>() + " approved");
    return answer(201, record);
}

DevServiceModel::Response DevServiceModel::ownDevices(Call& call)
{
    return answer(200, Json(call.account->devices));
}

// The account's device limit: no extra devices are ever granted here.
DevServiceModel::Response DevServiceModel::deviceSettings(Call&)
{
    return answer(200,
        Json {
            { "maxDevices", kMaxDevices }, { "adminGrantedExtraDevices", 0 }, { "totalAllowedDevices", kMaxDevices } });
}

DevServiceModel::Response DevServiceModel::setDeviceInactive(Call& call)
{
    auto& devices = call.account->devices;
    const auto it = findIn(devices, [&](const Json& each) { return each["deviceId"] == call.params[0]; });
    if (it == devices.end()) {
        fail(404, "Device not found");
    }
    (*it)["appStatus"] = "inactive";
    (*it)["lastSeen"] = now();
    return answer(200, *it);
}

DevServiceModel::Response DevServiceModel::deleteDevice(Call& call)
{
    auto& devices = call.account->devices;
    const auto it = findIn(devices, [&](const Json& each) { return each["deviceId"] == call.params[0]; });
    if (it == devices.end()) {
        fail(404, "Device not found");
    }
    if (const auto approval = approvalOf(call)) {
        return hold(call, *approval, "restrictMe", "deleteDevice", Json { { "_id", call.params[0] } }, Json());
    }
    const Json removed = *it;
    removeDevice(*call.account, call.params[0]);
    return answer(200, removed);
}

bool DevServiceModel::removeDevice(DevAccount& account, const std::string& deviceId)
{
    auto& devices = account.devices;
    const auto it = findIn(devices, [&](const Json& each) { return each["deviceId"] == deviceId; });
    if (it == devices.end()) {
        return false;
    }
    devices.erase(it);
    // A deleted device is signed out.
    for (auto session = sessions_.begin(); session != sessions_.end();) {
        if (session->second.deviceId == deviceId) {
            session = sessions_.erase(session);
        } else {
            ++session;
        }
    }
    return true;
}

DevServiceModel::Response DevServiceModel::setNotificationToken(Call& call)
{
    const auto token = required<std::string>(bodyObject(call), "notificationToken");
    auto& devices = call.account->devices;
    const auto it = findIn(devices, [&](const Json& each) { return each["deviceId"] == call.params[0]; });
    if (it == devices.end()) {
        fail(404, "Device not found");
    }
    (*it)["notificationToken"] = token;
    return answer(200, *it);
}

DevServiceModel::Response DevServiceModel::journalEntries(Call& call)
{
    return answer(200, Json(call.account->journalEntries));
}

DevServiceModel::Response DevServiceModel::addJournalEntry(Call& call)
{
    const Json& body = bodyObject(call);
    Json entry { { "_id", ids_.next() }, { "date", optional<std::string>(body, "date").value_or(now()) } };
    if (const auto howWasToday = optional<std::vector<std::string>>(body, "howWasToday")) {
        entry["howWasToday"] = *howWasToday;
    }
    if (const auto howChallenging = optional<std::string>(body, "howChallenging")) {
        entry["howChallenging"] = *howChallenging;
    }
    if (const auto journal = optional<std::string>(body, "journal")) {
        entry["journal"] = *journal;
    }
    call.account->journalEntries.push_back(entry);
    return answer(201, entry);
}

DevServiceModel::Response DevServiceModel::editJournalEntry(Call& call)
{
    const Json& body = bodyObject(call);
    const auto id = required<std::string>(body, "_id");
    const auto journal = required<std::string>(body, "journal");
    auto& entries = call.account->journalEntries;
    const auto it = findIn(entries, [&](const Json& each) { return each["_id"] == id; });
    if (it == entries.end()) {
        fail(404, "Journal entry not found");
    }
    (*it)["journal"] = journal;
    return answer(201, *it);
}

DevServiceModel::Response DevServiceModel::incidentEntries(Call& call)
{
    return answer(200, Json(call.account->incidentEntries));
}

DevServiceModel::Response DevServiceModel::addIncidentEntry(Call& call)
{
    const Json& body = bodyObject(call);
    Json entry { { "_id", ids_.next() }, { "time", optional<std::string>(body, "time").value_or(now()) } };
    if (const auto triggers = optional<std::vector<std::string>>(body, "triggers")) {
        entry["triggers"] = *triggers;
    }
    if (const auto registration = optional<bool>(body, "registrationForAPartner")) {
        entry["registrationForAPartner"] = *registration;
    }
    if (const auto reflection = optional<std::string>(body, "reflection")) {
        entry["reflection"] = *reflection;
    }
    call.account->incidentEntries.push_back(entry);
    return answer(201, entry);
}

} // namespace qst::dev
