#include "QSTRepository/Protection/SafeWallApprovalRequest.h"

#include "QSTRepository/Protection/HashCombine.h"
#include "QSTShared/SharedStrings.h"

namespace qst {

SafeWallApprovalRequest::SafeWallApprovalRequest(std::string reason, Recipient recipient)
    : SafeWallApprovalRequest(std::move(reason), std::move(recipient), std::string(SharedStrings::solemnAffirmation))
{
}

SafeWallApprovalRequest::SafeWallApprovalRequest(std::string reason, Recipient recipient, std::string confirmationText)
    : reason(std::move(reason)), recipient(std::move(recipient)), confirmationText(std::move(confirmationText))
{
}

void from_json(const Json& json, SafeWallApprovalRequest& value)
{
    value.reason = required<std::string>(json, "reason");
    value.recipient = required<Recipient>(json, "recipient");
    value.confirmationText = required<std::string>(json, "confirmationText");
}

void to_json(Json& json, const SafeWallApprovalRequest& value)
{
    json = JsonWriter()
               .put("reason", value.reason)
               .put("recipient", value.recipient)
               .put("confirmationText", value.confirmationText)
               .take();
}

} // namespace qst

std::size_t std::hash<qst::SafeWallApprovalRequest>::operator()(
    const qst::SafeWallApprovalRequest& value) const noexcept
{
    std::size_t seed = 0;
    qst::hashCombine(seed, value.reason);
    qst::hashCombine(seed, value.recipient.email);
    qst::hashCombine(seed, value.recipient.fullName);
    qst::hashCombine(seed, value.recipient.phone);
    qst::hashCombine(seed, value.recipient.id);
    qst::hashCombine(seed, value.confirmationText);
    return seed;
}
