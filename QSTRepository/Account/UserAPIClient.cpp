#include "QSTRepository/Account/UserAPIClient.h"

#include "QSTNetwork/EndpointUrl.h"
#include "QSTRepository/Account/OnboardingProgress.h"
#include "QSTRepository/Account/SegmentedEndpoint.h"
#include "QSTRepository/Account/UserURLs.h"
#include "QSTShared/SharedStrings.h"

namespace qst {

namespace {

Json partnerObject(const std::string& phone, const std::string& email, const std::string& fullName)
{
    return JsonWriter().put("phone", phone).put("email", email).put("fullName", fullName).take();
}

// {reason, recipient, confirmationText}: the caller's own confirmation text is never sent.
std::optional<Json> confirmedApprovalBody(const std::optional<SafeWallApprovalRequest>& request)
{
    if (!request) {
        return std::nullopt;
    }
    return JsonWriter()
        .put("reason", request->reason)
        .put("recipient", request->recipient)
        .put("confirmationText", SharedStrings::solemnAffirmation)
        .take();
}

} // namespace

UserAPIClient::UserAPIClient(NetworkClientProtocol& client) : client_(client)
{
}

QCoro::Task<User> UserAPIClient::patchUser(Json body)
{
    const QUrl url = requireEndpointUrl(UserURLs::user());
    const QByteArray answer = co_await client_.patch(url, body, true, false);
    co_return decodeJson<User>(answer);
}

QCoro::Task<User> UserAPIClient::updateWhy(std::string why)
{
    return patchUser(JsonWriter().put("why", why).take());
}

QCoro::Task<User> UserAPIClient::updateHowCanWeHelp(HowCanWeHelp howCanWeHelp)
{
    return patchUser(JsonWriter().put("howCanWeHelp", std::string(rawValue(howCanWeHelp))).take());
}

QCoro::Task<User> UserAPIClient::updateWhatToChange(WhatToChange whatToChange)
{
    return patchUser(JsonWriter().put("whatToChange", std::vector<std::string> { whatToChange.text() }).take());
}

QCoro::Task<void> UserAPIClient::addAccountabilityPartner(std::string email, std::string fullName, std::string phone)
{
    const QUrl url = requireEndpointUrl(UserURLs::partners());
    const Json body = JsonWriter().put("partner", partnerObject(phone, email, fullName)).take();
    co_await client_.post(url, body, true, false);
}

QCoro::Task<void> UserAPIClient::updateAccountabilityPartner(std::string partnerId, std::string email,
    std::string fullName, std::string phone, std::optional<SafeWallApprovalRequest> approvalRequest)
{
    const QUrl url = requireSegmentedUrl(UserURLs::partner(partnerId));
    JsonWriter body;
    if (approvalRequest) {
        // The partner's change carries no confirmation text.
        body.put("reason", approvalRequest->reason).put("recipient", approvalRequest->recipient);
    }
    body.put("partner", partnerObject(phone, email, fullName));
    const Json json = body.take();
    co_await client_.patch(url, json, true, false);
}

QCoro::Task<std::vector<AccountabilityPartnerNotification>> UserAPIClient::fetchPartnerNotifications()
{
    const QUrl url = requireEndpointUrl(UserURLs::partnerNotifications());
    const QByteArray answer = co_await client_.get(url, true, true);
    co_return decodeJson<std::vector<AccountabilityPartnerNotification>>(answer);
}

QCoro::Task<std::vector<AccountabilityPartner>> UserAPIClient::fetchAccountabilityPartners()
{
    const QUrl url = requireEndpointUrl(UserURLs::partnerList());
    const QByteArray answer = co_await client_.get(url, true, true);
    co_return decodeJson<std::vector<AccountabilityPartner>>(answer);
}

QCoro::Task<void> UserAPIClient::deleteAccountabilityPartner(
    std::string partnerId, std::optional<SafeWallApprovalRequest> approvalRequest)
{
    const QUrl url = requireSegmentedUrl(UserURLs::partner(partnerId));
    const std::optional<Json> body = confirmedApprovalBody(approvalRequest);
    co_await client_.del(url, body, true, true);
}

QCoro::Task<void> UserAPIClient::updatePrimaryPartner(std::string partnerId)
{
    const QUrl url = requireSegmentedUrl(UserURLs::primaryPartner(partnerId));
    co_await client_.patch(url, std::nullopt, true, true);
}

QCoro::Task<void> UserAPIClient::addPrimaryPartner(std::string partnerId)
{
    const QUrl url = requireSegmentedUrl(UserURLs::primaryPartner(partnerId));
    co_await client_.post(url, std::nullopt, true, true);
}

QCoro::Task<User> UserAPIClient::completeOnboarding()
{
    return updateOnboardingProgress(std::string(rawValue(OnboardingProgress::home)));
}

QCoro::Task<User> UserAPIClient::updateOnboardingProgress(std::string onboardingStep)
{
    return patchUser(JsonWriter().put("isOnBoardingDone", onboardingStep).take());
}

QCoro::Task<void> UserAPIClient::setPartnerSMSNotification(std::string partnerId, std::optional<std::string> sms)
{
    const QUrl url = requireSegmentedUrl(UserURLs::partnerSMSNotification(partnerId, sms.has_value()));
    co_await client_.patch(url, std::nullopt, true, true);
}

QCoro::Task<std::vector<RestrictRequest>> UserAPIClient::fetchRestrictRequests()
{
    const QUrl url = requireEndpointUrl(UserURLs::restrictRequests());
    const QByteArray answer = co_await client_.get(url, true, true);
    co_return decodeJson<std::vector<RestrictRequest>>(answer);
}

QCoro::Task<void> UserAPIClient::deleteRestrictRequest(std::string first, std::string second)
{
    const QUrl url = requireSegmentedUrl(UserURLs::restrictRequest(first, second));
    co_await client_.del(url, std::nullopt, true, true);
}

QCoro::Task<std::optional<std::string>> UserAPIClient::requestLogOutFromApp(
    std::optional<SafeWallApprovalRequest> approvalRequest)
{
    const QUrl url = requireEndpointUrl(UserURLs::logOutRequest());
    const std::optional<Json> body = confirmedApprovalBody(approvalRequest);
    const QByteArray answer = co_await client_.post(url, body, true, true);
    // The request the service made: its "requestId", where the answer can be read as one. The
    // request was taken all the same when it cannot.
    const Json record = Json::parse(answer.constData(), answer.constData() + answer.size(), nullptr, false);
    if (record.is_object()) {
        const auto id = record.find("requestId");
        if (id != record.end() && id->is_string() && !id->get<std::string>().empty()) {
            co_return id->get<std::string>();
        }
    }
    co_return std::nullopt;
}

QCoro::Task<PhoneNumberValidationModel> UserAPIClient::validatePhoneNumber(std::string phone)
{
    const QUrl url = requireEndpointUrl(UserURLs::validatePhoneNumber());
    const Json body = JsonWriter().put("phone", phone).take();
    const QByteArray answer = co_await client_.post(url, body, true, false);
    co_return decodeJson<PhoneNumberValidationModel>(answer);
}

} // namespace qst
