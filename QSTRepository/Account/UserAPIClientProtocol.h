#pragma once

#include "QSTRepository/Account/AccountabilityPartner.h"
#include "QSTRepository/Account/AccountabilityPartnerNotification.h"
#include "QSTRepository/Account/HowCanWeHelp.h"
#include "QSTRepository/Account/PhoneNumberValidationModel.h"
#include "QSTRepository/Account/RestrictRequest.h"
#include "QSTRepository/Account/User.h"
#include "QSTRepository/Account/WhatToChange.h"
#include "QSTRepository/Protection/SafeWallApprovalRequest.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace qst {

// The service's endpoints of the user record, the accountability partners, the restrict requests
// and the log-out request.
class UserAPIClientProtocol {
public:
    virtual ~UserAPIClientProtocol() = default;

    virtual QCoro::Task<User> updateWhy(std::string why) = 0;
    virtual QCoro::Task<User> updateHowCanWeHelp(HowCanWeHelp howCanWeHelp) = 0;
    virtual QCoro::Task<User> updateWhatToChange(WhatToChange whatToChange) = 0;
    virtual QCoro::Task<void> addAccountabilityPartner(std::string email, std::string fullName, std::string phone) = 0;
    virtual QCoro::Task<void> updateAccountabilityPartner(std::string partnerId, std::string email,
        std::string fullName, std::string phone, std::optional<SafeWallApprovalRequest> approvalRequest)
        = 0;
    virtual QCoro::Task<std::vector<AccountabilityPartnerNotification>> fetchPartnerNotifications() = 0;
    virtual QCoro::Task<std::vector<AccountabilityPartner>> fetchAccountabilityPartners() = 0;
    virtual QCoro::Task<void> deleteAccountabilityPartner(
        std::string partnerId, std::optional<SafeWallApprovalRequest> approvalRequest)
        = 0;
    virtual QCoro::Task<void> updatePrimaryPartner(std::string partnerId) = 0;
    virtual QCoro::Task<void> addPrimaryPartner(std::string partnerId) = 0;
    virtual QCoro::Task<User> completeOnboarding() = 0;
    virtual QCoro::Task<User> updateOnboardingProgress(std::string onboardingStep) = 0;
    // Enables SMS notifications when `sms` is present (whatever its text), disables them otherwise.
    virtual QCoro::Task<void> setPartnerSMSNotification(std::string partnerId, std::optional<std::string> sms) = 0;
    virtual QCoro::Task<std::vector<RestrictRequest>> fetchRestrictRequests() = 0;
    virtual QCoro::Task<void> deleteRestrictRequest(std::string first, std::string second) = 0;
    // The id of the restrict request that the service made of it, where its answer names one.
    virtual QCoro::Task<std::optional<std::string>> requestLogOutFromApp(
        std::optional<SafeWallApprovalRequest> approvalRequest)
        = 0;
    virtual QCoro::Task<PhoneNumberValidationModel> validatePhoneNumber(std::string phone) = 0;
};

} // namespace qst
