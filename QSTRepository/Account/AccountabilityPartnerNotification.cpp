#include "QSTRepository/Account/AccountabilityPartnerNotification.h"

namespace qst {

void from_json(const Json& json, AccountabilityPartnerNotification& value)
{
    value.user = required<std::string>(json, "user");
    value.partner = required<AccountabilityPartner>(json, "partner");
    value.notificationsSetings = optional<NotificationsSetings>(json, "notificationsSetings");
}

void to_json(Json& json, const AccountabilityPartnerNotification& value)
{
    json = JsonWriter()
               .put("user", value.user)
               .put("partner", value.partner)
               .put("notificationsSetings", value.notificationsSetings)
               .take();
}

} // namespace qst
