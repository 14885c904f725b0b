#include "Quellstay/Main/RestrictRequestCardTexts.h"

namespace qst {

RestrictRequestCardTexts RestrictRequestCardTexts::forStatus(std::optional<RestrictMeStatus> status)
{
    if (status == RestrictMeStatus::approved) {
        return { QString::fromUtf8(kApprovedTitle), QString::fromUtf8(kApprovedMessage), QStringLiteral("purple5"),
            QStringLiteral("purple1") };
    }
    if (status == RestrictMeStatus::rejected) {
        return { QString::fromUtf8(kDeniedTitle), QString::fromUtf8(kDeniedMessage), QStringLiteral("red4"),
            QStringLiteral("red1") };
    }
    return { QString::fromUtf8(kDeniedTitle), QString::fromUtf8(kDeniedMessage), QStringLiteral("purple5"),
        QStringLiteral("purple1") };
}

} // namespace qst
