#pragma once

#include "QSTRepository/Account/RestrictMeStatus.h"

#include <QString>

#include <optional>

namespace qst {

// What the decision card shows for a partner's decision: chosen by the decision alone (the
// request's method and type play no part). Colours are names of the colour catalogue.
struct RestrictRequestCardTexts {
    static constexpr const char* kApprovedTitle = "Partner approved your request";
    static constexpr const char* kApprovedMessage = "Your request has been approved by your partner.";
    static constexpr const char* kDeniedTitle = "Partner denied your request";
    static constexpr const char* kDeniedMessage = "Reach out to your partner to communicate your intentions.";

    QString title;
    QString message;
    QString titleColor;
    QString background;

    static RestrictRequestCardTexts forStatus(std::optional<RestrictMeStatus> status);
};

} // namespace qst
