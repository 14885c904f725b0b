#pragma once

#include "QSTRepository/Account/AccountabilityPartner.h"
#include "QSTRepository/Account/NotificationsSetings.h"
#include "QSTShared/Json.h"

#include <optional>
#include <string>

namespace qst {

// A partner with the partner's notification settings. Two records are equal when their partners'
// ids are.
struct AccountabilityPartnerNotification {
    std::string user;
    AccountabilityPartner partner;
    std::optional<NotificationsSetings> notificationsSetings;

    bool operator==(const AccountabilityPartnerNotification& other) const { return partner.id == other.partner.id; }
};

void from_json(const Json& json, AccountabilityPartnerNotification& value);
void to_json(Json& json, const AccountabilityPartnerNotification& value);

} // namespace qst
