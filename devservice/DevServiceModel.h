#pragma once

#include "devservice/DevAccount.h"
#include "devservice/DevIdSource.h"
#include "devservice/LoopbackService.h"
#include "QSTShared/Clock.h"
#include "QSTShared/Json.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qst::dev {

// The service as the application sees it, in memory: accounts with their user records,
// partners, protection configuration, Safe Wall, custom rules and words, devices and restrict
// requests. It answers every route the application calls with the records the service sends.
// Signing in checks the e-mail address and password and hands out an access token; every route
// but those of signing in and up needs "Authorization: Bearer <token>" and answers 401 without it.
// A change that carries a partner-approval request (a "reason" and a "recipient") is not made:
// it is kept as a restrict request that waits for the partner. Changes show in the next read.
class DevServiceModel {
public:
    using Request = LoopbackService::Request;
    using Response = LoopbackService::Response;
    // Receives one line for each event worth telling the person who runs the service.
    using NoteSink = std::function<void(const std::string&)>;

    // The most devices an account may have in use at once.
    static constexpr int kMaxDevices = 5;

    // Starts with the demo account under `email` and `password`.
    DevServiceModel(const std::string& email, const std::string& password, const Clock& clock = Clock::system());

    // Answers one request. Safe to call from several threads.
    Response handle(const Request& request);

    void setNoteSink(NoteSink sink);

    // The partner's decision on the restrict request `requestId` of any account: approved or
    // rejected. An approved change is made then, as its request asked, without the approval
    // (a log-out is left to the application, which signs out on the decision). False, and nothing
    // changes, when no request has that id or it is decided already.
    bool decideRestrictRequest(const std::string& requestId, bool approved);
    // The restrict requests that wait for a partner, of every account, one line each:
    // "<requestId> <method> <type> <e-mail address>".
    std::vector<std::string> waitingRestrictRequests() const;

    // A copy of what the account with this e-mail address holds now; no value for an unknown one.
    std::optional<DevAccount> account(std::string_view email) const;

private:
    // One request on its way to a route's action.
    struct Call {
        const Request& request;
        std::vector<std::string> params; // the values of the pattern's ":name" segments, decoded
        Json body; // null when the request has none
        DevAccount* account = nullptr; // the signed-in account on authorised routes
    };
    // A failure answered with a service error body.
    struct Failure {
        int status;
        std::string message;
    };
    using Action = Response (DevServiceModel::*)(Call&);
    struct Route {
        std::string method;
        std::vector<std::string> pattern;
        bool authorised;
        Action action;
    };

    [[noreturn]] static void fail(int status, std::string message);
    static Response answer(int status, const Json& body);
    // The request's body as an object; fails with 400 otherwise.
    static const Json& bodyObject(const Call& call);
    // The object under a required key; fails with 400 when it is missing or not an object.
    static const Json& objectAt(const Json& json, std::string_view key);
    // The text under a required key that must be one of `allowed`; fails with 400 otherwise.
    static std::string choiceAt(
        const Json& json, std::string_view key, std::initializer_list<std::string_view> allowed);
    // Sets a state text to the time when `on`, removes it otherwise.
    void setState(Json& holder, const std::string& key, bool on) const;

    Response dispatch(const Request& request);
    Response errorAnswer(const Request& request, int status, const std::string& message) const;
    std::string now() const;
    void note(const std::string& line) const;
    DevAccount* accountFor(const std::string& email);

    // The partner-approval request a body carries, checked against the account's partners.
    std::optional<Json> approvalOf(const Call& call) const;
    // Makes a change that a partner approved; a failure is noted, not raised.
    void makeApprovedChange(const Request& change);
    // Keeps a change as a restrict request waiting for the partner's decision.
    Response hold(Call& call, const Json& approval, const std::string& type, const std::string& method,
        const Json& request, const Json& origin);
    DevAccount::Partner* partnerById(DevAccount& account, const std::string& id);
    Json userRecord(const DevAccount& account) const;
    Json configDocument(const DevAccount& account) const;
    void registerDevice(DevAccount& account, const std::string& deviceId, const Json& platform);
    Json sessionFor(DevAccount& account, const std::string& deviceId);
    // Removes the account's device with this device id and signs it out; false when it has none.
    bool removeDevice(DevAccount& account, const std::string& deviceId);

    // Sign-in and sign-up.
    Response signIn(Call& call);
    Response signUp(Call& call);
    Response checkUniqueEmail(Call& call);
    Response sendResetPasswordEmail(Call& call);
    Response socialSignIn(Call& call);
    Response environment(Call& call);

    // The user record, partners, restrict requests and devices.
    Response userInfo(Call& call);
    Response updateUser(Call& call);
    Response addPartner(Call& call);
    Response updatePartner(Call& call);
    Response deletePartner(Call& call);
    Response partnerList(Call& call);
    Response partnerNotifications(Call& call);
    Response switchPartnerSms(Call& call);
    Response setPrimaryPartner(Call& call);
    Response validatePhoneNumber(Call& call);
    Response restrictRequests(Call& call);
    Response deleteRestrictRequest(Call& call);
    Response requestLogOut(Call& call);
    Response ownDevices(Call& call);
    Response deviceSettings(Call& call);
    Response setDeviceInactive(Call& call);
    Response deleteDevice(Call& call);
    Response setNotificationToken(Call& call);
    Response journalEntries(Call& call);
    Response addJournalEntry(Call& call);
    Response editJournalEntry(Call& call);
    Response incidentEntries(Call& call);
    Response addIncidentEntry(Call& call);

    // Protection: configuration, words, custom rules, Safe Wall and reports.
    Response protectionConfig(Call& call);
    Response saveSafeWall(Call& call);
    Response switchOffProtection(Call& call);
    Response switchDefaultTrigger(Call& call);
    Response attachDefaultIntervention(Call& call);
    Response interventions(Call& call);
    Response triggerWords(Call& call);
    Response safeWords(Call& call);
    Response customWords(Call& call);
    Response addCustomWords(Call& call);
    Response deleteCustomWords(Call& call);
    Response addRule(Call& call);
    Response editRule(Call& call);
    Response userRules(Call& call);
    Response deleteRule(Call& call);
    Response attachIntervention(Call& call);
    Response switchCustomTrigger(Call& call);
    Response serviceStatusEvent(Call& call);
    Response statistic(Call& call);
    Response partnerAlert(Call& call);

    const Clock& clock_;
    mutable std::mutex mutex_;
    DevIdSource ids_;
    std::vector<Json> triggerWords_;
    std::vector<Json> safeWords_;
    std::vector<Json> interventions_;
    std::map<std::string, DevAccount> accounts_; // by lower-case e-mail address
    struct Session {
        std::string email; // lower case
        std::string deviceId;
    };
    std::map<std::string, Session> sessions_; // by access token
    // The requests of the changes that wait for a partner, without their approval, by request id:
    // made when the partner approves.
    std::map<std::string, Request> heldChanges_;
    std::vector<Route> routes_;
    NoteSink note_;
};

} // namespace qst::dev
