#pragma once

#include "QSTNetwork/NetworkClientProtocol.h"
#include "QSTRepository/Account/UserAPIClientProtocol.h"

namespace qst {

// The HTTP client of the user record, partners, restrict requests and the log-out request: one
// authorised request per operation through the shared network client, no retry, no caching.
// Values in paths are percent-encoded path segments; one that cannot stand as a segment fails
// with badURL before anything is sent. Approval-request bodies carry the request's reason and
// recipient and, where they have one, the fixed affirmation sentence as confirmation text.
class UserAPIClient final : public UserAPIClientProtocol {
public:
    explicit UserAPIClient(NetworkClientProtocol& client);

    // PATCH "/user/" {why}.
    QCoro::Task<User> updateWhy(std::string why) override;
    // PATCH "/user/" {howCanWeHelp: the case's text}.
    QCoro::Task<User> updateHowCanWeHelp(HowCanWeHelp howCanWeHelp) override;
    // PATCH "/user/" {whatToChange: [its text]}.
    QCoro::Task<User> updateWhatToChange(WhatToChange whatToChange) override;
    // POST "/accountability-partner" {partner: {phone, email, fullName}}.
    QCoro::Task<void> addAccountabilityPartner(std::string email, std::string fullName, std::string phone) override;
    // PATCH "/accountability-partner/<id>" {partner}, or {reason, recipient, partner}.
    QCoro::Task<void> updateAccountabilityPartner(std::string partnerId, std::string email, std::string fullName,
        std::string phone, std::optional<SafeWallApprovalRequest> approvalRequest) override;
    // GET "/partner-notification" with the device id header.
    QCoro::Task<std::vector<AccountabilityPartnerNotification>> fetchPartnerNotifications() override;
    // GET "/user/partners" with the device id header.
    QCoro::Task<std::vector<AccountabilityPartner>> fetchAccountabilityPartners() override;
    // DELETE "/accountability-partner/<id>" with the device id header; no body, or {reason,
    // recipient, confirmationText}.
    QCoro::Task<void> deleteAccountabilityPartner(
        std::string partnerId, std::optional<SafeWallApprovalRequest> approvalRequest) override;
    // PATCH and POST "/trigger-blocker/primaryPartner/<id>" with the device id header.
    QCoro::Task<void> updatePrimaryPartner(std::string partnerId) override;
    QCoro::Task<void> addPrimaryPartner(std::string partnerId) override;
    // PATCH "/user/" {isOnBoardingDone: "OnboardingProgress.home"}.
    QCoro::Task<User> completeOnboarding() override;
    // PATCH "/user/" {isOnBoardingDone: the step, unchanged}.
    QCoro::Task<User> updateOnboardingProgress(std::string onboardingStep) override;
    // PATCH "/partner-notification/<id>/enable-sms-notification" or ".../disable-sms-notification".
    QCoro::Task<void> setPartnerSMSNotification(std::string partnerId, std::optional<std::string> sms) override;
    // GET "/requests" with the device id header.
    QCoro::Task<std::vector<RestrictRequest>> fetchRestrictRequests() override;
    // DELETE "/requests/<first>/<second>" with the device id header.
    QCoro::Task<void> deleteRestrictRequest(std::string first, std::string second) override;
    // POST "/requests/logOutFromApp" with the device id header; no body, or {reason, recipient,
    // confirmationText}.
    QCoro::Task<std::optional<std::string>> requestLogOutFromApp(
        std::optional<SafeWallApprovalRequest> approvalRequest) override;
    // POST "/accountability-partner/validate-phone-number" {phone}.
    QCoro::Task<PhoneNumberValidationModel> validatePhoneNumber(std::string phone) override;

private:
    QCoro::Task<User> patchUser(Json body);

    NetworkClientProtocol& client_;
};

} // namespace qst
